// The class registry: objects created by class name or class id.
//
// Two tables, as on the desktop platform:
// - the classes served by the libraries loaded in the process. A library registers its classes
//   when it loads (a static ComModule, or registerClass) and withdraws them when it unloads;
// - the registration entries that say which library file serves a class (what a library's
//   DllRegisterServer writes): class id, ProgID, description, threading model, file.
//
// createInstance("Nerith.BQsock") or createInstance("{5DA238B7-...}") finds the class among
// the loaded libraries; failing that, it loads the library file its registration entry names
// and looks again. Library files are loaded only by an absolute path inside the library folder
// (the program's folder, App::Path()), never from the working directory or a search path.
// A class found nowhere raises error 429 ("ActiveX component can't create object").
//
// One registry serves the whole process (ClassRegistry::process()); it is thread-safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/Dispatch.h"
#include "platform/com/Unknown.h"

namespace platform {

// A class as its library serves it.
struct ClassInfo {
    CLSID clsid;
    std::string progId;       // "Lorvik.Udps"
    std::string description;  // "UDP Setup COM object"
    std::string threadingModel = "Apartment";
    std::function<Ref<IUnknown>()> create;  // a new object; may raise a VbError
};

// A registration entry: which library file serves a class.
struct ServerRegistration {
    CLSID clsid;
    std::string progId{};
    std::string description{};
    std::string threadingModel = "Apartment";
    std::string file{};     // the library: a file name in the library folder, or an absolute path
    std::string version{};  // "1.0"
    std::string typeLib{};  // "{7A30EBA0-...}"
};

class ClassRegistry {
public:
    ClassRegistry();
    ClassRegistry(const ClassRegistry&) = delete;
    ClassRegistry& operator=(const ClassRegistry&) = delete;

    // The registry of the process, shared by the program and every library it loads.
    static ClassRegistry& process();

    // Keeps a class registered while it lives (a library's lifetime).
    class Registration {
    public:
        Registration() = default;
        Registration(Registration&& other) noexcept;
        Registration& operator=(Registration&& other) noexcept;
        ~Registration();
        void withdraw();

    private:
        friend class ClassRegistry;
        Registration(ClassRegistry* registry, std::uint64_t id) : registry_(registry), id_(id) {}
        ClassRegistry* registry_ = nullptr;
        std::uint64_t id_ = 0;
    };
    // A class served from now on. A later registration of the same class id or ProgID takes
    // precedence until it is withdrawn.
    [[nodiscard]] Registration registerClass(ClassInfo info);
    bool isClassLoaded(std::string_view classNameOrId) const;

    void registerServer(ServerRegistration entry);
    // Removes the class id's entry and its ProgID; false when there was none.
    bool unregisterServer(const CLSID& clsid);
    // The entry of a ProgID (letter case ignored) or a "{class id}" text.
    std::optional<ServerRegistration> findServer(std::string_view classNameOrId) const;

    // Where library files are loaded from; by default the program's folder (App::Path()).
    void setLibraryFolder(std::filesystem::path folder);
    std::filesystem::path libraryFolder() const;

    // A new object of the class named by ProgID or "{class id}"; error 429 when it cannot be made.
    Ref<IUnknown> createInstance(std::string_view classNameOrId);

private:
    struct LiveClass {
        std::uint64_t id;
        ClassInfo info;
    };

    std::optional<CLSID> resolve(std::string_view classNameOrId) const;
    std::function<Ref<IUnknown>()> findFactory(const CLSID& clsid) const;
    bool loadServerLibrary(const ServerRegistration& entry);
    void withdraw(std::uint64_t id);

    mutable std::mutex mutex_;
    std::vector<LiveClass> classes_;  // in registration order; the latest match wins
    std::uint64_t lastId_ = 0;
    std::map<CLSID, ServerRegistration> servers_;
    std::map<std::string, CLSID> serverProgIds_;  // folded ProgID -> class id
    std::filesystem::path libraryFolder_;  // empty: the program's folder

    std::mutex loadMutex_;  // one library load at a time; held without mutex_
    std::vector<void*> loadedLibraries_;  // kept loaded for the life of the process
};

// A library file's path if it lies inside `folder` (symbolic links resolved); empty otherwise,
// also when the file does not exist.
std::optional<std::filesystem::path> libraryPathInFolder(const std::string& file, const std::filesystem::path& folder);

// VB's CreateObject: a new object of the class by ProgID or class id, through its dispatch
// interface; 429 when it cannot be made, 430 when it has no dispatch interface.
Ref<IDispatch> CreateObject(std::string_view className);

}  // namespace platform
