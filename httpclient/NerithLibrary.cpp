// The shared library Nerith: its component module, which makes "Nerith.BQsock" creatable by
// name as soon as the library is loaded, and the four entry points of an in-process server.
#include "httpclient/BQsock.h"
#include "httpclient/NerithTypeLibrary.h"
#include "platform/base/Export.h"
#include "platform/com/ComModule.h"

namespace nerith {
namespace {

platform::ComModule& module() {
    static platform::ComModule instance(
        {{clsidBQsock, progIdBQsock, "BQsock", "Apartment",
          [] { return platform::unknownOf(platform::makeObject<BQsock>(&module())); }}},
        "1.3", libidNerith.toString(), &typeLibrary);
    return instance;
}

// Loading the library registers its class.
[[maybe_unused]] const bool registered = (module(), true);

}  // namespace
}  // namespace nerith

extern "C" {

LANTRIX_EXPORT HRESULT DllCanUnloadNow() { return nerith::module().DllCanUnloadNow(); }

LANTRIX_EXPORT HRESULT DllGetClassObject(const platform::CLSID& clsid, const platform::IID& riid, void** object) {
    return nerith::module().DllGetClassObject(clsid, riid, object);
}

LANTRIX_EXPORT HRESULT DllRegisterServer() {
    return nerith::module().DllRegisterServer(platform::modulePathOf(reinterpret_cast<const void*>(&DllRegisterServer)));
}

LANTRIX_EXPORT HRESULT DllUnregisterServer() { return nerith::module().DllUnregisterServer(); }

}  // extern "C"
