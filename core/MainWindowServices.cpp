// The main window's control and procedures as the core reaches them (MainWindowServices.h).
#include "core/MainWindowServices.h"

#include <utility>

#include "platform/runtime/VbError.h"

namespace lantrix {
namespace {

MainWindowServices& installed() {
    static MainWindowServices services;
    return services;
}

}  // namespace

MainWindowServices setMainWindowServices(MainWindowServices services) {
    return std::exchange(installed(), std::move(services));
}

const MainWindowServices& mainWindowServices() { return installed(); }

platform::SnmpC& frmMainSnmpC() {
    platform::SnmpC* control = installed().SnmpC;
    if (control == nullptr) platform::raiseError(platform::vberr::ObjectVariableNotSet);
    return *control;
}

}  // namespace lantrix
