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

bool writeAll(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(written));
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
    FileReplacement replacement(path);
    return replacement.write(content) && replacement.commit();
}

FileReplacement::FileReplacement(std::string path, unsigned newFileMode)
    : path_(std::move(path)), target_(resolvedTarget(path_)), newFileMode_(newFileMode), fault_(takeFault()) {}

FileReplacement::~FileReplacement() {
    const int saved = errno;
    abandon();
    errno = saved;
}

bool FileReplacement::fail(int error) {
    if (error_ == 0) error_ = error;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    errno = error_;
    return false;
}

bool FileReplacement::open() {
    for (int attempt = 0; attempt < 8 && fd_ < 0; ++attempt) {
        temporary_ = temporaryName(target_);
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                     static_cast<mode_t>(newFileMode_));  // umask applies
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ >= 0) return true;
    temporary_.clear();
    return fail(errno);
}

bool FileReplacement::write(std::string_view bytes) {
    if (done_ || error_ != 0) return fail(error_ != 0 ? error_ : EBADF);
    if (fd_ < 0 && !open()) return false;
    if (fault_ == FileReplaceFault::PartialWrite) {
        writeAll(fd_, bytes.substr(0, bytes.size() / 2));
        return fail(ENOSPC);
    }
    if (!writeAll(fd_, bytes)) return fail(errno);
    size_ += bytes.size();
    return true;
}

bool FileReplacement::commit() {
    if (done_ || error_ != 0) return fail(error_ != 0 ? error_ : EBADF);
    if (fd_ < 0 && !open()) return false;
    struct stat existing {};
    if (::stat(target_.c_str(), &existing) == 0 && ::fchmod(fd_, existing.st_mode & 07777) != 0) return fail(errno);
    if (::fsync(fd_) != 0) return fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return fail(errno);
    if (fault_ == FileReplaceFault::Rename) return fail(EIO);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return fail(errno);
    temporary_.clear();
    done_ = true;
    syncFolderOf(target_);
    return true;
}

void FileReplacement::abandon() {
    if (done_) return;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    done_ = true;
}

}  // namespace platform
