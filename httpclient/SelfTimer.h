// The HTTP transfer library's window-less periodic timer.
//
// The request engine (BQsock) runs its time-out on one and handles its Timer event (its
// completion step is a posted call that runs on the loop's next turn). A SelfTimer runs on the
// message loop's window-less timers through a closure (platform::CallbackTimer), so the Timer
// event always runs on the thread that started it, between other messages, and destroying the
// object kills its system timer: a timer whose object has gone is never called. Periods below
// the loop's 10 ms minimum are raised to it, as for every timer of the platform.
//
// A new timer is enabled with Interval 0 (0 means not running); setting Interval or Enabled
// restarts it when it is enabled with a non-zero Interval. Seconds in the Timer event count
// from the first tick after creation or Reset (that tick carries 0), as a fixed-point number
// with four decimals (TimerSeconds), so they are exact: 1.5 s is 15000 ten-thousandths.
#pragma once

#include "platform/win/Timers.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace nerith {

// The Timer event's Seconds: a 64-bit fixed-point number with four decimals, held as a count of
// ten-thousandths of a second.
struct TimerSeconds {
    std::int64_t tenThousandths = 0;

    static constexpr TimerSeconds fromMilliseconds(std::int64_t ms) { return TimerSeconds{ms * 10}; }
    friend constexpr TimerSeconds operator-(TimerSeconds a, TimerSeconds b) {
        return TimerSeconds{a.tenThousandths - b.tenThousandths};
    }
    friend constexpr auto operator<=>(const TimerSeconds&, const TimerSeconds&) = default;
};

class SelfTimer {
public:
    SelfTimer() = default;
    ~SelfTimer() = default;
    SelfTimer(const SelfTimer&) = delete;
    SelfTimer& operator=(const SelfTimer&) = delete;

    bool Enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    std::int32_t Interval() const { return interval_; }
    void setInterval(std::int32_t ms);  // a negative value is ignored
    void Reset() { start_.reset(); }

    // Whether a system timer is installed now.
    bool running() const { return timer_.running(); }

    // The Timer event: seconds since the first tick after creation or Reset.
    std::function<void(TimerSeconds seconds)> Timer;

private:
    void StartTimer();
    void StopTimer() { timer_.stop(); }
    void TimerProc();

    bool enabled_ = true;
    std::int32_t interval_ = 0;
    std::optional<TimerSeconds> start_;  // the monotonic time of the first tick
    platform::CallbackTimer timer_;
};

}  // namespace nerith
