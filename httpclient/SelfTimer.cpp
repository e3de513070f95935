// The self-timer on the loop's window-less callback timers.
#include "httpclient/SelfTimer.h"

#include "platform/base/Clock.h"

#include <chrono>

namespace nerith {

void SelfTimer::setEnabled(bool enabled) {
    enabled_ = enabled;
    StopTimer();
    StartTimer();
}

void SelfTimer::setInterval(std::int32_t ms) {
    if (ms < 0) return;
    StopTimer();
    interval_ = ms;
    StartTimer();
}

void SelfTimer::StartTimer() {
    if (running() || !enabled_ || interval_ == 0) return;
    if (!timer_.start(std::chrono::milliseconds(interval_), [this] { TimerProc(); })) enabled_ = false;
}

void SelfTimer::TimerProc() {
    const auto now = TimerSeconds::fromMilliseconds(static_cast<std::int64_t>(platform::monotonicMs()));
    if (!start_) start_ = now;
    const TimerSeconds seconds = now - *start_;
    if (Timer) {
        auto handler = Timer;  // the handler may replace itself or destroy this timer
        handler(seconds);
    }
}

}  // namespace nerith
