// The program's component registrations (see ProgramComponents.h).
#include "mainwindow/ProgramComponents.h"

#include "buttoncontrol/PlexelInterface.h"
#include "devicecontrol/HwDevice.h"
#include "httpclient/BQsockInterface.h"
#include "imaging/control/P_BVAlphaImage.h"
#include "lansetup/UdpsInterface.h"
#include "platform/com/ClassRegistry.h"
#include "platform/runtime/App.h"
#include "unicodecontrols/BVtext.h"

namespace lantrix {

void registerProgramComponents() {
    // The libraries lie beside the program's file, also when LANTRIX_APP_PATH moves the
    // settings and the log to another folder.
    platform::ClassRegistry& registry = platform::ClassRegistry::process();
    registry.setLibraryFolder(platform::App::LibraryPath());
    registry.registerServer({.clsid = nerith::clsidBQsock, .progId = nerith::progIdBQsock, .description = "BQsock",
                             .file = NERITH_LIBRARY_FILE});
    registry.registerServer({.clsid = dravik::kHwDeviceClsid, .progId = std::string(dravik::kHwDeviceProgId),
                             .description = "hwDevice Control", .file = DRAVIK_LIBRARY_FILE,
                             .typeLib = std::string(dravik::kTypeLibraryId)});
    registry.registerServer({.clsid = plexor::kPlexelClsid, .progId = std::string(plexor::kPlexelProgId),
                             .description = "Plexel Control", .file = PLEXOR_LIBRARY_FILE,
                             .typeLib = std::string(plexor::kTypeLibraryId)});
    registry.registerServer({.clsid = tessary::kBVtextClsid, .progId = std::string(tessary::kBVtextProgId),
                             .description = "BVtext Control", .file = TESSARY_LIBRARY_FILE});
    registry.registerServer({.clsid = lorvik::clsidUdps, .progId = lorvik::progIdUdps,
                             .description = "UDP Setup COM object", .file = LORVIK_LIBRARY_FILE});
    // The program's own controls are served by the program itself.
    registerAlphaImageControl();
}

}  // namespace lantrix
