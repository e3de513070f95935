// Write to a temporary file beside the target, flush, rename over the target.
#include "platform/runtime/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::atomic<FileReplaceFault> gFault{FileReplaceFault::None};

FileReplaceFault takeFault() { return gFault.exchange(FileReplaceFault::None); }

// The file a path names after following symbolic links; the path itself when it does not exist.
std::string resolvedTarget(const std::string& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) return resolved;
    return path;
}

std::string temporaryName(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937 random{std::random_device{}()};
    return target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(random() % 1000000);
}

bool writeAll(int fd, std::string_view content, FileReplaceFault fault) {
    if (fault == FileReplaceFault::PartialWrite) {
        content = content.substr(0, content.size() / 2);
    }
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    if (fault == FileReplaceFault::PartialWrite) {
        errno = ENOSPC;
        return false;
    }
    return true;
}

// Makes the rename itself durable; a failure here loses nothing, so it is not reported.
void syncFolderOf(const std::string& target) {
    const auto slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

void failNextFileReplace(FileReplaceFault fault) { gFault.store(fault); }

bool replaceFileContent(const std::string& path, std::string_view content) {
    const FileReplaceFault fault = takeFault();
    const std::string target = resolvedTarget(path);
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temporary = temporaryName(target);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);  // umask applies
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;

    int error = 0;
    if (!writeAll(fd, content, fault)) error = errno;
    else if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0) error = errno;
    else if (::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && fault == FileReplaceFault::Rename) error = EIO;
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        errno = error;
        return false;
    }
    syncFolderOf(target);
    return true;
}

}  // namespace platform
