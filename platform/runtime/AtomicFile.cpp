// Write to a temporary file beside the target, flush, rename over the target.
#include "platform/runtime/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <optional>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <string_view>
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

constexpr std::string_view kTemporaryMark = ".tmp-";

std::string folderOf(const std::string& target) {
    const auto slash = target.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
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

// Why an existing file must be left as it is, or 0 when it may be replaced (or does not exist):
// EACCES when it has no write bit at all, what the desktop calls the read-only attribute, which
// binds an administrator too (so the bits are read: access() lets root write anything), or the
// reason this user may not write it (EACCES, EROFS...).
int readOnlyReason(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
    if (::access(path.c_str(), W_OK) == 0 || errno == ENOENT) return 0;
    return errno;
}

// Makes the rename itself durable; a failure here loses nothing, so it is not reported.
void syncFolderOf(const std::string& target) {
    const int fd = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Who made a temporary file, by its name ("<target>.tmp-<pid>-..."), when it is one of ours.
// Earlier savers of the simulator named theirs "<target>.tmp-<pid>" and held no lock on them.
struct TemporaryMaker {
    pid_t pid = 0;
    bool held = false;  // its replacement holds a lock on it while it lives (holdWhileReplacing)
};

std::optional<TemporaryMaker> temporaryMaker(std::string_view entry, std::string_view targetName) {
    if (entry.size() <= targetName.size() + kTemporaryMark.size() || entry.substr(0, targetName.size()) != targetName ||
        entry.substr(targetName.size(), kTemporaryMark.size()) != kTemporaryMark)
        return std::nullopt;
    entry.remove_prefix(targetName.size() + kTemporaryMark.size());
    const auto dash = std::min(entry.find('-'), entry.size());
    if (dash == 0 || dash > 9) return std::nullopt;
    pid_t pid = 0;
    for (const char c : entry.substr(0, dash)) {
        if (c < '0' || c > '9') return std::nullopt;
        pid = pid * 10 + (c - '0');
    }
    if (pid <= 0) return std::nullopt;
    return TemporaryMaker{pid, dash < entry.size()};
}

// A replacement holds a lock on its new content's file from the file's making until its rename:
// the lock of an open file description, which goes with the process however it ends. A named
// temporary file that nobody holds was left by a replacement that ended before its rename,
// whatever process has the id in its name by now (ids are used again).
void holdWhileReplacing(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ::fcntl(fd, F_OFD_SETLK, &lock);
}

// Whether a replacement holds the temporary file `name` in `dir`; nothing where that cannot be
// told (the file cannot be opened, the file system keeps no locks).
std::optional<bool> heldByAReplacement(int dir, const char* name) {
    const int fd = ::openat(dir, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    const bool told = ::fcntl(fd, F_OFD_GETLK, &lock) == 0;
    ::close(fd);
    if (!told) return std::nullopt;
    return lock.l_type != F_UNLCK;
}

// Whether a temporary file was left behind by a replacement that ended before its rename: one
// that no replacement holds, or where that cannot be told, one whose process is gone (this
// process's own files may be in use).
bool leftBehind(int dir, const char* name, const TemporaryMaker& maker) {
    if (maker.held) {
        if (const std::optional<bool> held = heldByAReplacement(dir, name)) return !*held;
    }
    if (maker.pid == ::getpid()) return false;
    return ::kill(maker.pid, 0) != 0 && errno == ESRCH;
}

// Removes the temporary files that replacements of `target` left behind (killed between naming
// the new content and renaming it).
void removeStaleTemporaries(const std::string& target) {
    const std::string folder = folderOf(target);
    const auto slash = target.rfind('/');
    const std::string targetName = slash == std::string::npos ? target : target.substr(slash + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        const auto maker = temporaryMaker(entry->d_name, targetName);
        if (maker && leftBehind(::dirfd(dir), entry->d_name, *maker)) ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// A second descriptor of the new content's file, which keeps its lock from the close that tells
// a write-back error until the rename.
class HeldUntilRenamed {
public:
    explicit HeldUntilRenamed(int fd) : fd_(::fcntl(fd, F_DUPFD_CLOEXEC, 0)) {}
    ~HeldUntilRenamed() {
        if (fd_ >= 0) ::close(fd_);
    }
    HeldUntilRenamed(const HeldUntilRenamed&) = delete;
    HeldUntilRenamed& operator=(const HeldUntilRenamed&) = delete;

private:
    int fd_;
};

}  // namespace

void failNextFileReplace(FileReplaceFault fault) { gFault.store(fault); }

void ignoreFileSizeLimitSignal() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        if (::sigaction(SIGXFSZ, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, nullptr);
    });
}

bool replaceFileContent(const std::string& path, std::string_view content) {
    FileReplacement replacement(path);
    return replacement.write(content) && replacement.commit();
}

bool createFileContent(const std::string& path, std::string_view content) {
    FileReplacement creation(path, 0666, FileReplacement::Existing::Keep);
    return creation.write(content) && creation.commit();
}

bool isReadOnlyFile(const std::string& path) {
    const int reason = readOnlyReason(path);
    if (reason != 0) errno = reason;
    return reason != 0;
}

FileReplacement::FileReplacement(std::string path, unsigned newFileMode, Existing existing)
    : path_(std::move(path)),
      // A new file takes the name itself: a symbolic link there is a file that exists.
      target_(existing == Existing::Keep ? path_ : resolvedTarget(path_)),
      newFileMode_(newFileMode),
      existing_(existing),
      fault_(takeFault()) {}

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
    if (existing_ == Existing::Replace) {
        if (const int reason = readOnlyReason(target_)) return fail(reason);
    }
    ignoreFileSizeLimitSignal();
    removeStaleTemporaries(target_);
    // A file without a name first: a kill while writing then leaves nothing.
    fd_ = ::open(folderOf(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, static_cast<mode_t>(newFileMode_));
    if (fd_ >= 0) {
        holdWhileReplacing(fd_);
        return true;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return fail(errno);
    // This file system has no such files: a named one from the start.
    return nameTemporary();
}

// Gives the content its temporary name beside the target: the anonymous file is linked in, or
// (where the file system has no anonymous files) a named file is made to write into.
bool FileReplacement::nameTemporary() {
    for (int attempt = 0; attempt < 8; ++attempt) {
        temporary_ = temporaryName(target_);
        if (fd_ >= 0) {
            const std::string self = "/proc/self/fd/" + std::to_string(fd_);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary_.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
            // Without /proc the descriptor itself is linked (where the process may do so).
            if (errno == ENOENT && ::linkat(fd_, "", AT_FDCWD, temporary_.c_str(), AT_EMPTY_PATH) == 0) return true;
        } else {
            fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                         static_cast<mode_t>(newFileMode_));  // umask applies
            if (fd_ >= 0) {
                holdWhileReplacing(fd_);
                return true;
            }
        }
        const int error = errno;
        temporary_.clear();
        if (error != EEXIST) return fail(error);
    }
    return fail(EEXIST);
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
    // Made read-only while the new content was written.
    if (existing_ == Existing::Replace) {
        if (const int reason = readOnlyReason(target_)) return fail(reason);
    }
    struct stat existing {};
    if (::stat(target_.c_str(), &existing) == 0 && ::fchmod(fd_, existing.st_mode & 07777) != 0) return fail(errno);
    if (::fsync(fd_) != 0) return fail(errno);
    if (temporary_.empty() && !nameTemporary()) return false;
    const HeldUntilRenamed held(fd_);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return fail(errno);
    if (fault_ == FileReplaceFault::Rename) return fail(EIO);
    if (fault_ == FileReplaceFault::TargetAppears) {
        const int other = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (other >= 0) {
            writeAll(other, "made by another program");
            ::close(other);
        }
    }
    if (existing_ == Existing::Keep) {
        if (!publishNew()) return fail(errno);
    } else if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        return fail(errno);
    }
    temporary_.clear();
    done_ = true;
    syncFolderOf(target_);
    return true;
}

// Gives the complete temporary file the target's name only when that name is free, in one step:
// the rename that never replaces, or where the file system lacks it a hard link (which fails on
// an existing name as well) and the temporary name removed.
bool FileReplacement::publishNew() {
    if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    if (::link(temporary_.c_str(), target_.c_str()) != 0) return false;
    ::unlink(temporary_.c_str());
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
