// A component library's module: its object map, its lock count and its registration.
//
// A library declares one module at namespace scope:
//
//     platform::ComModule module({{clsidSnmpTraps, "Ventrel.SnmpTraps", "SnmpTraps Object", "Apartment",
//                                  [] { return platform::unknownOf(platform::makeObject<TSnmpTrapsImpl>()); }},
//                                 ...}, "1.0", "{7A30EBA0-...}");
//
// Constructing it (when the library loads) makes its classes creatable through the process's
// class registry; destroying it (when the library unloads) withdraws them. Each object of the
// library keeps a ComModule::Lock member, so DllCanUnloadNow answers S_FALSE while one lives;
// a class object's LockServer counts the same way. DllRegisterServer writes the registration
// entries (class id, ProgID, description, threading model, file, version, type library) and
// DllUnregisterServer removes them. A module that names its library's type-library function
// makes that type library findable by LoadRegTypeLib while the library is loaded.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "platform/com/ClassRegistry.h"
#include "platform/com/TypeInfo.h"

namespace platform {

class IClassFactory : public IUnknown {
public:
    static constexpr IID iid = "{00000001-0000-0000-C000-000000000046}"_guid;
    using Base = IUnknown;

    // A new object answering riid; CLASS_E_NOAGGREGATION when `outer` is given.
    virtual HRESULT CreateInstance(IUnknown* outer, const IID& riid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

class ComModule {
public:
    ComModule(std::vector<ClassInfo> objectMap, std::string version = "1.0", std::string typeLib = {},
              TypeLibraryFunction typeLibrary = nullptr);
    ComModule(const ComModule&) = delete;
    ComModule& operator=(const ComModule&) = delete;
    ~ComModule();

    // Held by every live object of the library (and by LockServer).
    class Lock {
    public:
        explicit Lock(ComModule& module) : module_(&module) { module_->lock(); }
        Lock(const Lock& other) : Lock(*other.module_) {}
        Lock& operator=(const Lock&) = delete;
        ~Lock() { module_->unlock(); }

    private:
        ComModule* module_;
    };
    void lock() { ++locks_; }
    void unlock() { --locks_; }
    long lockCount() const { return locks_; }

    const std::vector<ClassInfo>& objectMap() const { return objectMap_; }

    // The four exports of an in-process server.
    HRESULT DllCanUnloadNow() const;  // S_OK when nothing holds the module, else S_FALSE
    HRESULT DllGetClassObject(const CLSID& clsid, const IID& riid, void** object);
    // `libraryFile`: the library's own path (modulePathOf(&someFunctionOfTheLibrary)).
    HRESULT DllRegisterServer(const std::string& libraryFile);
    HRESULT DllUnregisterServer();

private:
    std::vector<ClassInfo> objectMap_;
    std::string version_;
    std::string typeLib_;
    std::vector<ClassRegistry::Registration> registrations_;
    TypeLibraryRegistration typeLibraryRegistration_;
    std::atomic<long> locks_{0};
};

// The path of the shared object (or program) that holds `address`; empty when unknown.
std::string modulePathOf(const void* address);

}  // namespace platform
