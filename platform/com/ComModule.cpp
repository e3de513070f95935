/*
 * Implements a component library's module and the class objects it hands out. DllGetClassObject
 * finds a class in the object map and wraps it in a ClassFactory, whose CreateInstance runs the
 * class's create function and asks the new object for the requested interface. The module's lock
 * count, raised by factories and LockServer among others, decides whether DllCanUnloadNow agrees
 * to unloading.
 */
#include "platform/com/ComModule.h"

#include <dlfcn.h>

namespace platform {

namespace {

// The class object of one class of a module.
class ClassFactory final : public ComObject<IClassFactory> {
public:
    ClassFactory(ComModule& module, const ClassInfo& info) : module_(module), info_(info), lock_(module) {}

    HRESULT CreateInstance(IUnknown* outer, const IID& riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        try {
            // This reference lasts until return, so an object that lacks riid is released here,
            // while a successful query leaves the caller with a reference of its own.
            const Ref<IUnknown> created = info_.create();
            if (!created) return E_FAIL;
            return created->QueryInterface(riid, object);
        } catch (const VbError& error) {
            // The return value carries only the number; source and description travel through the
            // thread's slot, where raiseFromResult can pick them up.
            SetErrorInfo({riid, error.source().empty() ? info_.progId : error.source(), error.description()});
            return scodeFromErrorNumber(error.number());
        }
    }

    HRESULT LockServer(BOOL lock) override {
        if (lock) module_.lock();
        else module_.unlock();
        return S_OK;
    }

private:
    ComModule& module_;
    const ClassInfo& info_;
    ComModule::Lock lock_;  // a class object handed out keeps the library loaded as well
};

}  // namespace

ComModule::ComModule(std::vector<ClassInfo> objectMap, std::string version, std::string typeLib,
                     TypeLibraryFunction typeLibrary)
    : objectMap_(std::move(objectMap)), version_(std::move(version)), typeLib_(std::move(typeLib)),
      typeLibraryRegistration_(typeLibrary) {
    // Reads the member, since the parameter of nearly the same name has already been moved from.
    for (const ClassInfo& info : objectMap_) registrations_.push_back(ClassRegistry::process().registerClass(info));
}

ComModule::~ComModule() { registrations_.clear(); }

HRESULT ComModule::DllCanUnloadNow() const { return locks_ == 0 ? S_OK : S_FALSE; }

HRESULT ComModule::DllGetClassObject(const CLSID& clsid, const IID& riid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    for (const ClassInfo& info : objectMap_) {
        if (info.clsid != clsid) continue;
        // The temporary reference ends with this statement, so only a successful query keeps the
        // factory, and the module lock it holds, alive.
        return makeObject<ClassFactory>(*this, info)->QueryInterface(riid, object);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ComModule::DllRegisterServer(const std::string& libraryFile) {
    if (libraryFile.empty()) return E_INVALIDARG;
    for (const ClassInfo& info : objectMap_) {
        ClassRegistry::process().registerServer({.clsid = info.clsid,
                                                 .progId = info.progId,
                                                 .description = info.description,
                                                 .threadingModel = info.threadingModel,
                                                 .file = libraryFile,
                                                 .version = version_,
                                                 .typeLib = typeLib_});
    }
    return S_OK;
}

HRESULT ComModule::DllUnregisterServer() {
    for (const ClassInfo& info : objectMap_) ClassRegistry::process().unregisterServer(info.clsid);
    return S_OK;
}

std::string modulePathOf(const void* address) {
    Dl_info info{};
    // dladdr reports failure as 0, and a std::string must not be built from a null name.
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
    return info.dli_fname;
}

}  // namespace platform
