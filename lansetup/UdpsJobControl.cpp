// Stopping a running job early (UdpsJobControl.h).
#include "lansetup/UdpsJobControl.h"

#include "platform/base/Clock.h"

#include <mutex>

namespace lorvik {

void UdpsJobControl::requestStop() {
    {
        std::lock_guard guard(wake->mutex);
        // The flag changes under the mutex the waiter holds while testing it, so the wake-up
        // cannot fall between that test and the start of its sleep.
        stop.store(true);
    }
    wake->notifyAll();
}

void UdpsJobControl::waitUnlessStopped(std::uint64_t ms) const {
    std::unique_lock lock(wake->mutex);
    wake->waitUntil(lock, platform::monotonicMs() + ms, [this] { return stop.load(); });
}

}  // namespace lorvik
