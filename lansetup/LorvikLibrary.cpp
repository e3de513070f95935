// The shared library Lorvik: its exported qvudps_ functions (in lorvik_core), its component
// module, which makes "Lorvik.Udps" creatable by name as soon as the library is loaded, and the
// four entry points of an in-process server.
#include "lansetup/TUdpsImpl.h"
#include "platform/base/Export.h"
#include "platform/com/ComModule.h"

namespace lorvik {
namespace {

platform::ComModule& module() {
    static platform::ComModule instance(
        {{clsidUdps, progIdUdps, "UDP Setup COM object", "Apartment",
          [] { return platform::unknownOf(platform::makeObject<TUdpsImpl>(&module())); }}},
        "1.0", libidLorvik.toString(), &typeLibrary);
    return instance;
}

// Loading the library registers its class.
[[maybe_unused]] const bool registered = (module(), true);

}  // namespace
}  // namespace lorvik

extern "C" {

LANTRIX_EXPORT HRESULT DllCanUnloadNow() { return lorvik::module().DllCanUnloadNow(); }

LANTRIX_EXPORT HRESULT DllGetClassObject(const platform::CLSID& clsid, const platform::IID& riid, void** object) {
    return lorvik::module().DllGetClassObject(clsid, riid, object);
}

LANTRIX_EXPORT HRESULT DllRegisterServer() {
    return lorvik::module().DllRegisterServer(platform::modulePathOf(reinterpret_cast<const void*>(&DllRegisterServer)));
}

LANTRIX_EXPORT HRESULT DllUnregisterServer() { return lorvik::module().DllUnregisterServer(); }

}  // extern "C"
