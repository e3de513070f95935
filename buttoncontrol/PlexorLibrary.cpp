// The library Plexor: loading it makes the themed button "Plexor.Plexel" creatable by its name.
#include "buttoncontrol/Plexel.h"
#include "platform/com/ComModule.h"

namespace plexor {
namespace {

platform::ComModule module({{kPlexelClsid, std::string(kPlexelProgId), "Plexel Control", "Apartment",
                             [] { return platform::unknownOf(platform::makeObject<Plexel>()); }}},
                           std::string(kTypeLibraryVersion), std::string(kTypeLibraryId), &typeLibrary);

}  // namespace
}  // namespace plexor
