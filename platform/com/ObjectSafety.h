// The safe-for-scripting query that hosts put to controls.
//
// A control lists SafeForScripting among its interfaces; it then answers IObjectSafety for
// exactly the interfaces it has (any other interface id gets E_NOINTERFACE): both options,
// safe for untrusted callers and for untrusted data, supported and enabled, and every request
// to set them accepted.
#pragma once

#include "platform/com/Unknown.h"

namespace platform {

class IObjectSafety : public IUnknown {
public:
    static constexpr IID iid = "{CB5BDC81-93C1-11CF-8F20-00805F2CD064}"_guid;
    using Base = IUnknown;

    virtual HRESULT GetInterfaceSafetyOptions(const IID& riid, DWORD* supportedOptions, DWORD* enabledOptions) = 0;
    virtual HRESULT SetInterfaceSafetyOptions(const IID& riid, DWORD optionSetMask, DWORD enabledOptions) = 0;

protected:
    ~IObjectSafety() = default;
};

class SafeForScripting : public IObjectSafety {
public:
    HRESULT GetInterfaceSafetyOptions(const IID& riid, DWORD* supportedOptions, DWORD* enabledOptions) override {
        if (supportedOptions == nullptr || enabledOptions == nullptr) return E_POINTER;
        *supportedOptions = *enabledOptions = 0;
        if (!hasInterface(riid)) return E_NOINTERFACE;
        *supportedOptions = *enabledOptions = INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;
        return S_OK;
    }
    HRESULT SetInterfaceSafetyOptions(const IID& riid, DWORD, DWORD) override {
        return hasInterface(riid) ? S_OK : E_NOINTERFACE;
    }

protected:
    ~SafeForScripting() = default;

private:
    bool hasInterface(const IID& riid) {
        void* out = nullptr;
        if (FAILED(QueryInterface(riid, &out))) return false;
        static_cast<IUnknown*>(out)->Release();
        return true;
    }
};

}  // namespace platform
