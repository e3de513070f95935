// The program's component registrations (see ProgramComponents.h).
#include "mainwindow/ProgramComponents.h"

#include "httpclient/BQsockInterface.h"
#include "platform/com/ClassRegistry.h"

namespace lantrix {

void registerProgramComponents() {
    platform::ClassRegistry::process().registerServer(
        {.clsid = nerith::clsidBQsock, .progId = nerith::progIdBQsock, .description = "BQsock",
         .file = NERITH_LIBRARY_FILE});
}

}  // namespace lantrix
