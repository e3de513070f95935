// The LAN library's one last-error record. Its SDK code stays 0: a failure writes the library's
// own message into the SDK text, with the system's error number and text beside it when the
// failure was the system's. Guarded by the engine's lock, which the caller lends.
#pragma once

#include "deviceaccess/common/QvErrors.h"
#include "deviceaccess/common/QvThreads.h"

namespace lorvik {

class UdpsLastError {
public:
    explicit UdpsLastError(qv_thread_mutex_t& lock) : lock_(lock) {}

    // The message with the current errno and its text.
    void recordSystem(const char* message);
    // The message with the socket layer's last error number and its text.
    void recordSocket(const char* message);
    // The message with system code 0 and an empty system text.
    void recordPlain(const char* message);
    // The message with an empty system text; the system code stays as it was.
    void recordKeepingSystemCode(const char* message);
    // A copy taken under the lock.
    qv_last_error snapshot() const;

private:
    qv_thread_mutex_t& lock_;
    qv_last_error record_{};
};

}  // namespace lorvik
