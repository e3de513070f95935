// The library Tessary: loading it makes its classes creatable by their names, the text box
// "Tessary.BVtext", the label "Tessary.BVlabel" and the functions object "Tessary.BVfunctions".
#include "platform/com/ComModule.h"
#include "unicodecontrols/BVfunctions.h"
#include "unicodecontrols/BVlabel.h"
#include "unicodecontrols/BVtext.h"
#include "unicodecontrols/TessaryTypeLibrary.h"

namespace tessary {
namespace {

platform::ComModule module({{kBVtextClsid, std::string(kBVtextProgId), "BVtext Control", "Apartment",
                             [] { return platform::unknownOf(platform::makeObject<BVtext>()); }},
                            {kBVlabelClsid, std::string(kBVlabelProgId), "BVlabel Control", "Apartment",
                             [] { return platform::unknownOf(platform::makeObject<BVlabel>()); }},
                            {kBVfunctionsClsid, std::string(kBVfunctionsProgId), "BVfunctions Object", "Apartment",
                             [] { return platform::unknownOf(platform::makeObject<BVfunctions>()); }}},
                           "1.0", kTypeLibraryId.toString(), &typeLibrary);

}  // namespace
}  // namespace tessary
