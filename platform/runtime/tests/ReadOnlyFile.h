// A file the operator marked read-only, for the tests of the writers that must leave it alone:
// the modes a file is locked with, and a check that it is still the same file with the same
// bytes and mode (a replacement with equal bytes would be another file).
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "platform/runtime/tests/TempFolder.h"

namespace platform::testing {

// No write bit at all: the desktop's read-only attribute, which binds root too.
inline constexpr mode_t kReadOnlyModes[] = {0444, 0400, 0555, 0000};

class ReadOnlyFile {
public:
    ReadOnlyFile(std::string path, std::string bytes, mode_t mode)
        : path_(std::move(path)), bytes_(std::move(bytes)), mode_(mode) {
        writeFile(path_, bytes_);
        ::chmod(path_.c_str(), mode_);
        struct stat info {};
        ::stat(path_.c_str(), &info);
        inode_ = info.st_ino;
    }

    const std::string& path() const { return path_; }
    const std::string& bytes() const { return bytes_; }
    mode_t mode() const { return mode_; }

    ::testing::AssertionResult unchanged() const {
        struct stat info {};
        if (::stat(path_.c_str(), &info) != 0) return ::testing::AssertionFailure() << path_ << " is gone";
        if (info.st_ino != inode_) return ::testing::AssertionFailure() << path_ << " was replaced";
        if ((info.st_mode & 07777) != mode_)
            return ::testing::AssertionFailure() << path_ << " has mode " << std::oct << (info.st_mode & 07777)
                                                 << " instead of " << mode_;
        // Read as its owner may (a file without a read bit is unreadable to anyone but root).
        ::chmod(path_.c_str(), mode_ | 0400);
        const std::string now = readFile(path_);
        ::chmod(path_.c_str(), mode_);
        if (now != bytes_) return ::testing::AssertionFailure() << path_ << " holds \"" << now << "\"";
        return ::testing::AssertionSuccess();
    }

private:
    std::string path_;
    std::string bytes_;
    mode_t mode_;
    ino_t inode_ = 0;
};

}  // namespace platform::testing
