// Opening plain files only (RegularFile.h).
#include "platform/runtime/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

int openRegularFile(const std::string& path, int flags, mode_t mode) {
    if (path.empty() || path.find('\0') != std::string::npos) {
        errno = ENOENT;  // a name cut at a NUL would name another file
        return -1;
    }
    // Without waiting: a pipe with nobody at its other end would block the open itself.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int reason = S_ISREG(info.st_mode) ? errno : EINVAL;
        ::close(fd);
        errno = reason;
        return -1;
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

}  // namespace platform
