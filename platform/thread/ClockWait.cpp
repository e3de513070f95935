#include "platform/thread/ClockWait.h"

#include "platform/base/Clock.h"

#include <chrono>

namespace platform {
namespace {

// While a waiter with a deadline sleeps under the virtual clock, every advance wakes it so it
// can compare the new time with its deadline.
class AdvanceWakeUp {
public:
    explicit AdvanceWakeUp(const std::shared_ptr<WaitPoint>& point) {
        if (!VirtualClock::active()) return;
        std::weak_ptr<WaitPoint> weak = point;
        id_ = VirtualClock::addAdvanceListener([weak] {
            if (auto p = weak.lock()) {
                { std::lock_guard lock(p->mutex); }  // the waiter is either before its check or asleep
                p->notifyAll();
            }
        });
    }
    ~AdvanceWakeUp() {
        if (id_ != 0) VirtualClock::removeAdvanceListener(id_);
    }
    AdvanceWakeUp(const AdvanceWakeUp&) = delete;
    AdvanceWakeUp& operator=(const AdvanceWakeUp&) = delete;

private:
    int id_ = 0;
};

// Under the virtual clock a sleeper also looks again now and then, so a clock that a test
// removes while someone waits on it cannot leave that thread asleep for good.
constexpr auto kVirtualRecheck = std::chrono::milliseconds(100);

}  // namespace

std::shared_ptr<WaitPoint> WaitPoint::create() { return std::shared_ptr<WaitPoint>(new WaitPoint()); }

bool WaitPoint::waitUntil(std::unique_lock<std::mutex>& lock, std::optional<std::uint64_t> deadlineMs,
                          const std::function<bool()>& ready) {
    if (!deadlineMs) {
        changed_.wait(lock, ready);
        return true;
    }
    std::optional<AdvanceWakeUp> wakeUp;
    if (VirtualClock::active()) {
        lock.unlock();  // the listener takes the mutex too; register it without holding it
        wakeUp.emplace(shared_from_this());
        lock.lock();
    }
    while (!ready()) {
        const std::uint64_t now = monotonicMs();
        if (now >= *deadlineMs) return false;
        if (VirtualClock::active()) {
            changed_.wait_for(lock, kVirtualRecheck);
        } else {
            const auto until = std::chrono::steady_clock::time_point(std::chrono::milliseconds(*deadlineMs));
            changed_.wait_until(lock, until);
        }
    }
    return true;
}

void waitForClock(std::uint64_t ms) {
    const auto point = WaitPoint::create();
    std::unique_lock lock(point->mutex);
    point->waitUntil(lock, monotonicMs() + ms, [] { return false; });
}

}  // namespace platform
