// Waits with a time limit measured on the process clock.
//
// Thread joins, Sleep and the message loop's nested waits count their limits on the clock of
// platform/base/Clock.h. Under a test's VirtualClock such a limit passes only when the test
// advances the clock, never after real seconds, so a 3 s join limit or a 200 ms pause runs in
// microseconds and in a fixed order. Used by Thread and by Sleep (platform/win/Timers.h).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

// A mutex and condition variable that an advance of the virtual clock can wake. Always held by
// shared_ptr: a clock listener keeps it alive even if it runs just after the wait has ended.
class WaitPoint : public std::enable_shared_from_this<WaitPoint> {
public:
    static std::shared_ptr<WaitPoint> create();

    std::mutex mutex;

    // Wakes every waiter; call after changing what ready() reads (with or without the mutex).
    void notifyAll() { changed_.notify_all(); }

    // With `lock` held on `mutex`: waits until ready() is true or the process clock has reached
    // `deadlineMs` (no limit when empty). Returns ready().
    bool waitUntil(std::unique_lock<std::mutex>& lock, std::optional<std::uint64_t> deadlineMs,
                   const std::function<bool()>& ready);

private:
    WaitPoint() = default;
    std::condition_variable changed_;
};

// Blocks the calling thread until the process clock has moved on by `ms`: real time normally,
// under a VirtualClock until tests have advanced it that far.
void waitForClock(std::uint64_t ms);

}  // namespace platform
