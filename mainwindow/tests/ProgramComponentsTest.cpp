// The program creates the objects of its component libraries by class name.
#include <gtest/gtest.h>

#include "httpclient/BQsockInterface.h"
#include "mainwindow/ProgramComponents.h"
#include "platform/com/ClassRegistry.h"

namespace lantrix {
namespace {

TEST(ProgramComponents, HttpObjectIsCreatedByClassNameFromTheProgramsFolder) {
    registerProgramComponents();
    const auto http = platform::CreateObject("Nerith.BQsock");
    EXPECT_EQ(platform::getProperty(*http, nerith::dispid::State).toLong(), nerith::CLOSED);
    platform::ClassRegistry::process().unregisterServer(nerith::clsidBQsock);
}

}  // namespace
}  // namespace lantrix
