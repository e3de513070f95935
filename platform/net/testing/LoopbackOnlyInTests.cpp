// Compiled into every test program (lantrix_add_test): the program switches the loopback-only
// guard of the socket layer on for itself (platform/net/LoopbackGuard.h) before anything else
// runs, whatever the environment it was started in. A test program run by hand, outside ctest,
// can then no more reach the real network (a search broadcast to 255.255.255.255, a host name
// sent to the name server) than under ctest; the programs it starts (devsim, helpers) inherit
// the setting.
#include <cstdlib>

namespace {

// Before the program's own static objects, so none of them sees the guard off.
__attribute__((constructor(101))) void switchLoopbackGuardOn() { ::setenv("LANTRIX_TESTING", "1", 1); }

}  // namespace
