/*
 * Creates objects from a ProgID or class id by way of two tables, the classes now loaded and the
 * entries naming library files. A name is first resolved to a class id, then a factory is sought
 * among the loaded classes; if there is none, the entry's library is loaded, its static
 * constructors register its classes, and the search is repeated. One mutex guards the tables and
 * is released before a library is loaded or a factory runs, since both may call back into the
 * registry.
 */
#include "platform/com/ClassRegistry.h"

#include <dlfcn.h>

#include <algorithm>

#include "platform/com/FoldCase.h"
#include "platform/runtime/App.h"

namespace platform {

namespace {

// 38 is the length of a GUID's text with its braces. Only the shape is tested here; parsing
// decides whether the text is valid.
bool isClassIdText(std::string_view text) { return text.size() == 38 && text.front() == '{'; }

}  // namespace

ClassRegistry::ClassRegistry() = default;

ClassRegistry& ClassRegistry::process() {
    // Never destroyed: libraries withdraw their classes from their own static destructors,
    // which may run after this file's.
    static ClassRegistry* const registry = new ClassRegistry;
    return *registry;
}

// The source is left without a registry, so its destructor withdraws nothing and the class stays
// registered under the new owner.
ClassRegistry::Registration::Registration(Registration&& other) noexcept
    : registry_(std::exchange(other.registry_, nullptr)), id_(std::exchange(other.id_, 0)) {}

ClassRegistry::Registration& ClassRegistry::Registration::operator=(Registration&& other) noexcept {
    if (this != &other) {
        // The class held so far is withdrawn first, or its id would be lost and it would stay
        // registered for good.
        withdraw();
        registry_ = std::exchange(other.registry_, nullptr);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

ClassRegistry::Registration::~Registration() { withdraw(); }

void ClassRegistry::Registration::withdraw() {
    if (registry_) registry_->withdraw(id_);
    // Clearing the pointer makes a second call, or the destructor after an explicit withdrawal, do
    // nothing.
    registry_ = nullptr;
}

ClassRegistry::Registration ClassRegistry::registerClass(ClassInfo info) {
    std::lock_guard lock(mutex_);
    // Ids start at 1 and are not reused, so a late withdrawal cannot remove another registration.
    const std::uint64_t id = ++lastId_;
    classes_.push_back({id, std::move(info)});
    return Registration(this, id);
}

void ClassRegistry::withdraw(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    std::erase_if(classes_, [id](const LiveClass& c) { return c.id == id; });
}

bool ClassRegistry::isClassLoaded(std::string_view classNameOrId) const {
    // Each of the two calls takes the mutex for itself; holding it here would deadlock.
    const auto clsid = resolve(classNameOrId);
    return clsid && findFactory(*clsid);
}

void ClassRegistry::registerServer(ServerRegistration entry) {
    std::lock_guard lock(mutex_);
    if (!entry.progId.empty()) serverProgIds_[foldCase(entry.progId)] = entry.clsid;
    servers_[entry.clsid] = std::move(entry);
}

bool ClassRegistry::unregisterServer(const CLSID& clsid) {
    std::lock_guard lock(mutex_);
    const auto it = servers_.find(clsid);
    if (it == servers_.end()) return false;
    const auto progId = serverProgIds_.find(foldCase(it->second.progId));
    // A later entry may have taken over the ProgID for another class id; it then keeps it.
    if (progId != serverProgIds_.end() && progId->second == clsid) serverProgIds_.erase(progId);
    servers_.erase(it);
    return true;
}

std::optional<ServerRegistration> ClassRegistry::findServer(std::string_view classNameOrId) const {
    std::lock_guard lock(mutex_);
    std::optional<CLSID> clsid;
    if (isClassIdText(classNameOrId)) {
        clsid = Guid::parse(classNameOrId);
    } else if (const auto it = serverProgIds_.find(foldCase(classNameOrId)); it != serverProgIds_.end()) {
        clsid = it->second;
    }
    if (!clsid) return std::nullopt;
    const auto entry = servers_.find(*clsid);
    if (entry == servers_.end()) return std::nullopt;
    return entry->second;
}

void ClassRegistry::setLibraryFolder(std::filesystem::path folder) {
    std::lock_guard lock(mutex_);
    libraryFolder_ = std::move(folder);
}

std::filesystem::path ClassRegistry::libraryFolder() const {
    std::lock_guard lock(mutex_);
    return libraryFolder_.empty() ? std::filesystem::path(App::Path()) : libraryFolder_;
}

std::optional<CLSID> ClassRegistry::resolve(std::string_view classNameOrId) const {
    if (isClassIdText(classNameOrId)) return Guid::parse(classNameOrId);
    const std::string folded = foldCase(classNameOrId);
    std::lock_guard lock(mutex_);
    // Searched from the newest back, so a later registration hides an earlier one with the same
    // ProgID until it is withdrawn. Loaded classes come before server entries.
    for (auto it = classes_.rbegin(); it != classes_.rend(); ++it)
        if (foldCase(it->info.progId) == folded) return it->info.clsid;
    if (const auto it = serverProgIds_.find(folded); it != serverProgIds_.end()) return it->second;
    return std::nullopt;
}

// The factory is returned as a copy, so it can be called after the mutex is released. Empty when
// no loaded class has the id.
std::function<Ref<IUnknown>()> ClassRegistry::findFactory(const CLSID& clsid) const {
    std::lock_guard lock(mutex_);
    for (auto it = classes_.rbegin(); it != classes_.rend(); ++it)
        if (it->info.clsid == clsid) return it->info.create;
    return {};
}

bool ClassRegistry::loadServerLibrary(const ServerRegistration& entry) {
    const auto path = libraryPathInFolder(entry.file, libraryFolder());
    if (!path) return false;
    // Held through dlopen and the push into loadedLibraries_. mutex_ must be free meanwhile,
    // because registerClass, called from the library's constructors, locks it.
    std::lock_guard load(loadMutex_);
    // Loading runs the library's static constructors, which register its classes.
    void* handle = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return false;
    loadedLibraries_.push_back(handle);
    return true;
}

Ref<IUnknown> ClassRegistry::createInstance(std::string_view classNameOrId) {
    if (const auto clsid = resolve(classNameOrId)) {
        auto factory = findFactory(*clsid);
        if (!factory) {
            const auto entry = findServer(clsid->toString());
            // A successful load does not prove that the library serves this class, hence the
            // second search.
            if (entry && loadServerLibrary(*entry)) factory = findFactory(*clsid);
        }
        if (factory) {
            // A factory that returns no object ends in the same error as an unknown class.
            if (Ref<IUnknown> object = factory()) return object;
        }
    }
    raiseError(vberr::CantCreateObject);
}

std::optional<std::filesystem::path> libraryPathInFolder(const std::string& file, const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    if (file.empty() || folder.empty() || !folder.is_absolute()) return std::nullopt;
    std::error_code error;
    // Both paths are made canonical before they are compared, so ".." or a symbolic link cannot
    // lead out of the folder unnoticed.
    const fs::path realFolder = fs::canonical(folder, error);
    if (error) return std::nullopt;
    const fs::path candidate = fs::path(file).is_absolute() ? fs::path(file) : realFolder / file;
    const fs::path realFile = fs::canonical(candidate, error);
    if (error || !fs::is_regular_file(realFile, error)) return std::nullopt;
    // Inside means below the folder component by component, not merely sharing a prefix.
    const auto [folderEnd, fileAt] = std::mismatch(realFolder.begin(), realFolder.end(), realFile.begin(), realFile.end());
    // With the folder /opt/app, /opt/app2/x.so stops the match at app2 and is refused, while
    // /opt/app/sub/x.so passes.
    if (folderEnd != realFolder.end() || fileAt == realFile.end()) return std::nullopt;
    return realFile;
}

Ref<IDispatch> CreateObject(std::string_view className) {
    const Ref<IUnknown> object = ClassRegistry::process().createInstance(className);
    Ref<IDispatch> dispatch = object.query<IDispatch>();
    if (!dispatch) raiseError(vberr::NoAutomation);
    return dispatch;
}

}  // namespace platform
