// Opening plain files only: a named pipe with nobody at its other end, a folder or a device is
// refused at once instead of blocking or reading as nothing; a plain file opens as usual.
#include "platform/runtime/RegularFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "platform/runtime/tests/TempFolder.h"

namespace {

TEST(RegularFile, OnlyPlainFilesOpen) {
    platform::testing::TempFolder folder;
    const std::string plain = folder.file("plain.txt");
    std::ofstream(plain) << "text";
    const std::string pipe = folder.file("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    const int fd = platform::openRegularFile(plain, O_RDONLY);
    ASSERT_GE(fd, 0);
    char bytes[8] = {};
    EXPECT_EQ(::read(fd, bytes, sizeof bytes), 4) << "a normal blocking descriptor";
    ::close(fd);

    const struct {
        const char* name;
        std::string path;
        int flags;
        int error;
    } refused[] = {
        {"a named pipe to read", pipe, O_RDONLY, EINVAL},
        {"a named pipe to write, nobody reading", pipe, O_WRONLY | O_APPEND, ENXIO},
        {"a named pipe to read and write", pipe, O_RDWR, EINVAL},
        {"a folder", folder.path().string(), O_RDONLY, EINVAL},
        {"a device", "/dev/null", O_WRONLY, EINVAL},
        {"a missing file", folder.file("missing"), O_RDONLY, ENOENT},
        {"a name with a NUL inside", plain + std::string(1, '\0') + "x", O_RDONLY, ENOENT},
        {"no name", "", O_RDONLY, ENOENT},
    };
    for (const auto& c : refused) {
        errno = 0;
        EXPECT_EQ(platform::openRegularFile(c.path, c.flags), -1) << c.name;
        EXPECT_EQ(errno, c.error) << c.name;
    }
}

}  // namespace
