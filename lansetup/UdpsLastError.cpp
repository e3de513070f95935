// Records failures of the LAN library's jobs for its error function and error callbacks.
#include "lansetup/UdpsLastError.h"

#include "deviceaccess/common/QvSockets.h"

#include <cerrno>

namespace lorvik {

void UdpsLastError::recordSystem(const char* message) {
    // errno is copied before the lock is taken, because the calls that follow may overwrite it.
    const int sysCode = errno;
    QvLock lock(lock_);
    qv_error_record_message(&record_, message, sysCode);
}

void UdpsLastError::recordSocket(const char* message) {
    // The number is taken first and the text is made from that same number, so the two agree even
    // if a later call fails.
    const int sysCode = qv_socket_error();
    char sysText[QV_ERROR_TEXT_SIZE];
    qv_socket_error_text(sysCode, sysText, sizeof sysText);
    QvLock lock(lock_);
    qv_error_record_message(&record_, message, sysCode, sysText);
}

void UdpsLastError::recordPlain(const char* message) {
    QvLock lock(lock_);
    qv_error_record_message(&record_, message, 0);
}

void UdpsLastError::recordKeepingSystemCode(const char* message) {
    QvLock lock(lock_);
    // The old code is read under the same lock as the write, so no other recording can change it
    // in between.
    qv_error_record_message(&record_, message, record_.sys_code, "");
}

qv_last_error UdpsLastError::snapshot() const {
    QvLock lock(lock_);
    return record_;
}

}  // namespace lorvik
