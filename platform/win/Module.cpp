// Library loading over dlopen with the platform's handles and error numbers (see Module.h).
#include "platform/win/Module.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/runtime/App.h"
#include "platform/thread/LastError.h"

namespace {

// Loaded modules and how many loads each has open; a handle is the loader's own handle, looked
// up here before it is ever handed back to the loader.
std::mutex gModulesMutex;
std::map<void*, int> gLoadCounts;

HMODULE fail(DWORD error) {
    SetLastError(error);
    return nullptr;
}

// True when `path` (absolute) lies inside `folder`, symbolic links resolved.
bool insideFolder(const std::string& path, const std::string& folderPath) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::weakly_canonical(folderPath, error);
    if (error) return false;
    const std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
    if (error) return false;
    const std::filesystem::path relative = target.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

// The program's folders: where its libraries ship, and where its settings live.
bool insideProgramFolder(const std::string& path) {
    return insideFolder(path, platform::App::LibraryPath()) || insideFolder(path, platform::App::Path());
}

// The platform's number for why the loader refused a library, from the loader's message.
DWORD loaderFailure(std::string_view message) {
    if (message.find("undefined symbol") != std::string_view::npos) return ERROR_PROC_NOT_FOUND;
    if (message.find("invalid ELF header") != std::string_view::npos ||
        message.find("file too short") != std::string_view::npos ||
        message.find("wrong ELF class") != std::string_view::npos ||
        message.find("not an ELF") != std::string_view::npos)
        return ERROR_BAD_EXE_FORMAT;
    return ERROR_MOD_NOT_FOUND;
}

}  // namespace

HMODULE LoadLibraryExA(const char* fileName, HANDLE file, DWORD flags) {
    if (fileName == nullptr || *fileName == '\0' || file != nullptr || flags != 0)
        return fail(ERROR_INVALID_PARAMETER);
    const std::string name = fileName;
    if (name.find('/') != std::string::npos) {
        if (name.front() != '/') return fail(ERROR_MOD_NOT_FOUND);
        if (!insideProgramFolder(name)) return fail(ERROR_ACCESS_DENIED);
    }
    // The loader runs without the lock held: a library's start-up code may load another one.
    void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* message = ::dlerror();
        return fail(loaderFailure(message != nullptr ? message : ""));
    }
    std::lock_guard lock(gModulesMutex);
    ++gLoadCounts[handle];
    return reinterpret_cast<HMODULE>(handle);
}

HMODULE LoadLibraryA(const char* fileName) { return LoadLibraryExA(fileName, nullptr, 0); }

BOOL FreeLibrary(HMODULE module) {
    void* handle = reinterpret_cast<void*>(module);
    {
        std::lock_guard lock(gModulesMutex);
        const auto loaded = gLoadCounts.find(handle);
        if (loaded == gLoadCounts.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (--loaded->second == 0) gLoadCounts.erase(loaded);
    }
    // Outside the lock: a library's clean-up code may free another one.
    ::dlclose(handle);
    return TRUE;
}

namespace {
// The program's own handle, made once and never closed.
void* programHandle() {
    static void* const handle = ::dlopen(nullptr, RTLD_NOW);
    return handle;
}
}  // namespace

HMODULE GetModuleHandleA(const char* moduleName) {
    if (moduleName != nullptr) return fail(ERROR_MOD_NOT_FOUND);
    return reinterpret_cast<HMODULE>(programHandle());
}

void* platform::loaderHandleOf(HMODULE module) {
    void* handle = reinterpret_cast<void*>(module);
    if (handle != nullptr && handle == programHandle()) return handle;
    std::lock_guard lock(gModulesMutex);
    return gLoadCounts.contains(handle) ? handle : nullptr;
}
