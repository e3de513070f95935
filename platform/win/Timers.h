// Timers of the calling thread's loop (SetTimer, KillTimer and callback timers), Sleep and
// GetTickCount.
//
// A window timer sends WM_TIMER (wParam: its id) to its window, or calls its TIMERPROC; a
// window-less timer calls its TIMERPROC, or, for platform::CallbackTimer, a closure. Timers fire
// in the order they fall due, only when the thread pumps messages and nothing else is waiting,
// and are re-armed one period after each tick. Periods below USER_TIMER_MINIMUM are raised to
// it. A timer belongs to the thread that set it and is killed on that thread.
//
// Time is the process clock (platform/base/Clock.h). Under a test's VirtualClock timers fire
// only as the test advances it (AdvanceAndPump.h steps through every due time in order).
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/win/Messages.h"
#include "platform/win/TimerQueue.h"

#include <chrono>
#include <functional>

constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;

// With a window: sets or resets timer `id` of that window (a window of the calling thread) and
// returns a nonzero value. Without a window: returns a new timer id, or resets the window-less
// timer `id` when the thread has one. 0 on failure (stale handle, window of another thread).
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
// FALSE when there is no such timer on the calling thread.
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// Milliseconds of the process clock (wraps after 49.7 days, as on the desktop platform).
DWORD GetTickCount();

// Blocks the calling thread without handling messages. Under a VirtualClock a thread that runs
// a loop with windows, timers or watchers spends the time (the clock moves on by ms, as it would
// have meanwhile); any other thread waits until the test has advanced the clock that far.
void Sleep(DWORD ms);

namespace platform {

// A window-less timer that calls a closure on the thread that started it: the form of a timer
// callback without generated code. Destroying the object kills the timer, so a callback never
// reaches an object that has gone. Start, stop and destroy it on its thread.
class CallbackTimer {
public:
    CallbackTimer() = default;
    ~CallbackTimer() { stop(); }
    CallbackTimer(const CallbackTimer&) = delete;
    CallbackTimer& operator=(const CallbackTimer&) = delete;

    // (Re)starts the timer: `onTick` runs every `period` from now on.
    bool start(std::chrono::milliseconds period, std::function<void()> onTick);
    void stop();
    bool running() const { return id_ != 0; }

private:
    UINT_PTR id_ = 0;
    DWORD thread_ = 0;  // window-less timer ids are per thread
};

}  // namespace platform
