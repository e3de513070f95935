// Records failures of the LAN library's jobs for its error function and error callbacks.
#include "lansetup/UdpsLastError.h"

#include <cerrno>

namespace lorvik {

void UdpsLastError::recordSystem(const char* message) {
    const int sysCode = errno;
    QvLock lock(lock_);
    qv_error_record_message(&record_, message, sysCode);
}

void UdpsLastError::recordPlain(const char* message) {
    QvLock lock(lock_);
    qv_error_record_message(&record_, message, 0);
}

qv_last_error UdpsLastError::snapshot() const {
    QvLock lock(lock_);
    return record_;
}

}  // namespace lorvik
