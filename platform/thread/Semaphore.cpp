/*
 * Counts signals under one mutex: a post raises the count and wakes one sleeper, a wait sleeps
 * until the count is above 0 and lowers it.
 */
#include "platform/thread/Semaphore.h"

#include "platform/thread/LastError.h"

namespace platform {

// A start above the maximum is cut to it: (5, 3) starts at 3.
Semaphore::Semaphore(unsigned initial, unsigned maximum)
    : count_(initial < maximum ? initial : maximum), maximum_(maximum) {}

bool Semaphore::post() {
    {
        std::lock_guard lock(mutex_);
        if (count_ >= maximum_) {
            SetLastError(ERROR_TOO_MANY_POSTS);
            return false;
        }
        ++count_;
    }
    available_.notify_one();
    return true;
}

void Semaphore::wait() {
    std::unique_lock lock(mutex_);
    available_.wait(lock, [this] { return count_ > 0; });
    --count_;
}

}  // namespace platform
