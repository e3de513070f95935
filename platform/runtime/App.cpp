// Where the program runs from and what it is called.
#include "platform/runtime/App.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>

namespace platform {
namespace {

std::mutex gTitleMutex;
std::optional<std::string> gTitle;
std::mutex gLibraryPathMutex;
std::string gLibraryPath;  // empty: the executable's folder

// Read once: the settings reader asks for the program's name for every key it reads, and the
// program keeps the name and folder it had when it first asked (at its start), also when its
// file is replaced while it runs (the link then names a deleted file).
const std::filesystem::path& executablePath() {
    static const std::filesystem::path path = [] {
        std::error_code error;
        auto link = std::filesystem::read_symlink("/proc/self/exe", error);
        return error ? std::filesystem::path{} : link;
    }();
    return path;
}

std::string withoutTrailingSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

}  // namespace

std::string App::Path() {
    if (const char* overridden = std::getenv("LANTRIX_APP_PATH"); overridden != nullptr && *overridden != '\0')
        return withoutTrailingSlash(overridden);
    return withoutTrailingSlash(executablePath().parent_path().string());
}

std::string App::LibraryPath() {
    {
        std::lock_guard lock(gLibraryPathMutex);
        if (!gLibraryPath.empty()) return gLibraryPath;
    }
    return withoutTrailingSlash(executablePath().parent_path().string());
}

void App::setLibraryPath(std::string folder) {
    std::lock_guard lock(gLibraryPathMutex);
    gLibraryPath = folder.empty() ? std::string() : withoutTrailingSlash(std::move(folder));
}

std::string App::EXEName() {
    if (const char* overridden = std::getenv("LANTRIX_APP_EXENAME"); overridden != nullptr && *overridden != '\0')
        return overridden;
    static const std::string name = executablePath().stem().string();
    return name;
}

std::string App::Title() {
    std::lock_guard lock(gTitleMutex);
    return gTitle ? *gTitle : EXEName();
}

void App::setTitle(std::string title) {
    std::lock_guard lock(gTitleMutex);
    gTitle = std::move(title);
}

int App::Major() { return LANTRIX_VERSION_MAJOR; }
int App::Minor() { return LANTRIX_VERSION_MINOR; }
int App::Revision() { return LANTRIX_VERSION_REVISION; }

}  // namespace platform
