// Opening a file that must be a plain file on disk.
//
// A program that reads or writes a file its caller names must not hang on a name that turns out
// to be a named pipe (open and read wait for a writer for ever) or a device. openRegularFile opens
// without waiting and keeps the descriptor only when it is a regular file; the descriptor then
// behaves as a normal blocking one.
#pragma once

#include <string>

#include <sys/types.h>

namespace platform {

// open(path, flags | O_CLOEXEC, mode) for a regular file: -1 with errno set when it cannot be
// opened, or with EINVAL when it is no regular file (a pipe, a device, a folder, a socket).
int openRegularFile(const std::string& path, int flags, mode_t mode = 0666);

}  // namespace platform
