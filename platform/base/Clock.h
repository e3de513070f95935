// The one clock of the process.
//
// The message loop, timers, time-outs and dates all read time here. The program runs on the
// system's monotonic clock (for intervals) and wall clock (for dates). A test installs a
// VirtualClock: time then stands still until the test advances it, so a 15 s time-out or a
// 400 ms blink runs in microseconds and always in the same order.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace platform {

// Milliseconds since an arbitrary start, never going back.
std::uint64_t monotonicMs();

// The same clock as the system last ticked it (a few milliseconds behind monotonicMs at most,
// never ahead), for time stamps taken very often, such as a posted message's: it costs a tenth
// of a full reading. Under a VirtualClock the two are equal.
std::uint64_t coarseMonotonicMs();

// The current date and time.
std::chrono::system_clock::time_point wallNow();

// Changes whenever a VirtualClock is installed or removed: what keeps a reading of monotonicMs
// tells by it that the reading belongs to a clock that has gone (each VirtualClock starts again
// at 1000 ms).
std::uint64_t clockEpoch();

// While an object of this class lives, monotonicMs() and wallNow() read virtual time.
// Only one may live at a time. advance() may be called from any thread.
class VirtualClock {
public:
    using WallTime = std::chrono::system_clock::time_point;

    // Starts at the given wall time (by default 2026-01-15 10:00:00 UTC), monotonic time 1000 ms.
    explicit VirtualClock(WallTime wallStart = defaultStart());
    ~VirtualClock();
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    // advance() and the listeners act on the one virtual clock of the process, so code that has
    // no reference to the test's object (the message loop, Sleep) can reach them too.
    static void advance(std::chrono::milliseconds step);
    void setWallTime(WallTime wall);  // moves the date only (a clock set back or forward)

    // Called after every advance, so a waiting message loop can look at its timers again.
    // Returns an id for removeAdvanceListener. A listener may still run once just after its
    // removal (an advance on another thread already holds it): let it own what it touches.
    static int addAdvanceListener(std::function<void()> listener);
    static void removeAdvanceListener(int id);

    static bool active();
    static WallTime defaultStart();
};

}  // namespace platform
