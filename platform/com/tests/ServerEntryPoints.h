// The four entry points an in-process server library exports, looked up in a loaded library, and
// the check every such library must pass: while an object made through its class factory lives,
// the library may not be unloaded; before and after, it may. Shared by the libraries' own tests.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/com/ComModule.h"

namespace platform::testing {

struct ServerEntryPoints {
    using Plain = HRESULT (*)();
    using GetClassObject = HRESULT (*)(const CLSID&, const IID&, void**);

    explicit ServerEntryPoints(void* library)
        : canUnload(reinterpret_cast<Plain>(::dlsym(library, "DllCanUnloadNow"))),
          getClassObject(reinterpret_cast<GetClassObject>(::dlsym(library, "DllGetClassObject"))),
          registerServer(reinterpret_cast<Plain>(::dlsym(library, "DllRegisterServer"))),
          unregisterServer(reinterpret_cast<Plain>(::dlsym(library, "DllUnregisterServer"))) {}

    bool complete() const { return canUnload && getClassObject && registerServer && unregisterServer; }

    Plain canUnload;
    GetClassObject getClassObject;
    Plain registerServer;
    Plain unregisterServer;
};

inline void expectALiveObjectHoldsTheLibrary(const ServerEntryPoints& entry, const CLSID& clsid) {
    EXPECT_EQ(entry.canUnload(), S_OK);
    {
        void* out = nullptr;
        ASSERT_EQ(entry.getClassObject(clsid, IClassFactory::iid, &out), S_OK);
        const auto factory = Ref<IClassFactory>::adopt(static_cast<IClassFactory*>(out));
        ASSERT_EQ(factory->CreateInstance(nullptr, IDispatch::iid, &out), S_OK);
        const auto object = Ref<IDispatch>::adopt(static_cast<IDispatch*>(out));
        EXPECT_EQ(entry.canUnload(), S_FALSE) << "a live object holds the library";
    }
    EXPECT_EQ(entry.canUnload(), S_OK);
}

}  // namespace platform::testing
