// The themed button class for the tests of the error dialog: the program registers the library
// that serves "Plexor.Plexel" at start-up; these tests serve the class from the linked code for
// the whole run.
#include "buttoncontrol/Plexel.h"
#include "platform/com/ClassRegistry.h"

namespace lantrix::testing {
namespace {

const platform::ClassRegistry::Registration themedButton = platform::ClassRegistry::process().registerClass(
    {plexor::kPlexelClsid, std::string(plexor::kPlexelProgId), "Plexel Control", "Apartment",
     [] { return platform::unknownOf(platform::makeObject<plexor::Plexel>()); }});

}  // namespace
}  // namespace lantrix::testing
