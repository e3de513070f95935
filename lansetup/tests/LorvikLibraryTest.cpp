// The shared library as the program meets it: "Lorvik.Udps" created by name from the program's
// folder, its engine configured by Lorvik.ini in the program's folder, called late-bound, and
// the entry points of an in-process server.
#include "lansetup/UdpsInterface.h"

#include "platform/base/Clock.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComModule.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/tests/ServerEntryPoints.h"
#include "platform/win/MessageLoop.h"
#include "tools/devsim/testing/DevsimProcess.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace lorvik {
namespace {

using platform::Variant;

class LorvikLibrary : public ::testing::Test {
protected:
    LorvikLibrary() {
        // The program's folder holds the library and its settings file.
        char folder[] = "/tmp/lorvik-library-XXXXXX";
        folder_ = ::mkdtemp(folder);
        std::filesystem::copy_file(libraryPath(), folder_ / LORVIK_LIBRARY_FILE);
        std::ofstream(folder_ / "Lorvik.ini") << "[Udps]\nBroadcastAddress=127.255.255.255\nBindAddress=127.0.0.1\n"
                                              << "Port=" << devsim_.device(1).udpPort << "\n"
                                              << "SearchKey=4C414E545249582D544553542D4B4559\n"
                                              << "QueryMarker=LANTRIX-TEST-Q01\n";
        ::setenv("LANTRIX_APP_PATH", folder_.c_str(), 1);
    }
    ~LorvikLibrary() override {
        platform::ClassRegistry::process().unregisterServer(clsidUdps);
        // The library's engine runs on when its last object goes: stop it before the test ends.
        if (void* library = ::dlopen(libraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD)) {
            if (auto uninit = reinterpret_cast<int (*)()>(::dlsym(library, "qvudps_uninit"))) uninit();
            ::dlclose(library);
        }
        ::unsetenv("LANTRIX_APP_PATH");
        std::filesystem::remove_all(folder_);
    }
    static std::string libraryPath() {
        return (platform::ClassRegistry::process().libraryFolder() / LORVIK_LIBRARY_FILE).string();
    }

    platform::VirtualClock clock_;
    devsim::testing::DevsimProcess devsim_;
    std::filesystem::path folder_;
};

TEST_F(LorvikLibrary, TheProgramCreatesItByNameAndSearches) {
    platform::ClassRegistry::process().registerServer(
        {.clsid = clsidUdps, .progId = progIdUdps, .description = "UDP Setup COM object", .file = LORVIK_LIBRARY_FILE});
    const auto udps = platform::CreateObject(progIdUdps);

    std::vector<std::string> events;
    const auto sink = platform::makeObject<platform::EventSink>(iidIUdpsEvents);
    sink->on(dispid::OnSearching, [&](auto) { events.push_back("OnSearching"); });
    sink->on(dispid::OnSearch, [&](auto) { events.push_back("OnSearch"); });
    sink->on(dispid::OnError, [&](auto) { events.push_back("OnError"); });
    platform::EventConnection connection(udps.get(), iidIUdpsEvents, sink->identity());
    ASSERT_TRUE(connection.connected());

    Variant retVal[] = {Variant(std::int32_t{99})};
    platform::invoke(*udps, dispid::Search, DISPATCH_METHOD, retVal);
    ASSERT_EQ(retVal[0].toLong(), 0);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (events.size() < 2 && std::chrono::steady_clock::now() < giveUp) {
        if (platform::MessageLoop::doEvents() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(events, (std::vector<std::string>{"OnSearching", "OnSearch"}));

    platform::invoke(*udps, dispid::GetCount, DISPATCH_METHOD, retVal);
    EXPECT_EQ(retVal[0].toLong(), 3);
    Variant index[] = {Variant(std::int32_t{2}), Variant(std::int32_t{99})};
    platform::invoke(*udps, dispid::GetDevice, DISPATCH_METHOD, index);
    EXPECT_EQ(index[1].toLong(), 0);
    EXPECT_EQ(platform::getProperty(*udps, dispid::MAC).toString(), devsim_.device(3).mac);
    EXPECT_EQ(platform::getProperty(*udps, dispid::Name).toString(), "Greenhouse");
    EXPECT_EQ(platform::CallByName(*udps, "ip", DISPATCH_PROPERTYGET).toString(), devsim_.device(3).address)
        << "names are found whatever their letter case";
}

TEST_F(LorvikLibrary, ExportsTheEntryPointsOfAnInProcessServer) {
    void* library = ::dlopen(libraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    const platform::testing::ServerEntryPoints server(library);
    ASSERT_TRUE(server.complete());

    EXPECT_EQ(server.registerServer(), S_OK);
    const auto entry = platform::ClassRegistry::process().findServer(progIdUdps);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->clsid, clsidUdps);
    EXPECT_EQ(entry->description, "UDP Setup COM object");

    platform::testing::expectALiveObjectHoldsTheLibrary(server, clsidUdps);
    EXPECT_EQ(server.unregisterServer(), S_OK);
    EXPECT_FALSE(platform::ClassRegistry::process().findServer(progIdUdps).has_value());
    ::dlclose(library);
}

}  // namespace
}  // namespace lorvik
