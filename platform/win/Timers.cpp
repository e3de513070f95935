/*
 * Connects the public timer calls to the calling thread's loop, whose queue holds the entries.
 * Setting a timer checks the window's owner, clamps the period and stamps the entry with the
 * process clock, which the tick count also reads. Callback timers are window-less entries that
 * carry a closure instead of a TIMERPROC.
 */
#include "platform/win/Timers.h"

#include "platform/base/Clock.h"
#include "platform/thread/ClockWait.h"
#include "platform/thread/LastError.h"
#include "platform/thread/Thread.h"
#include "platform/win/ThreadLoop.h"
#include "platform/win/WindowTable.h"

#include <algorithm>
#include <thread>

using platform::detail::ThreadLoop;

namespace {

// A period of 0 becomes 10 ms.
UINT clampPeriod(UINT ms) { return std::clamp(ms, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM); }

// The calling thread's loop when `hwnd` is null or one of its windows; sets the last error
// otherwise.
std::shared_ptr<ThreadLoop> loopForTimer(HWND hwnd) {
    if (hwnd != nullptr) {
        const auto owner = platform::detail::windowOwner(hwnd);
        if (owner.threadId == 0) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        if (owner.threadId != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
    }
    return ThreadLoop::current();
}

}  // namespace

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    const auto loop = loopForTimer(hwnd);
    if (!loop) return 0;
    const UINT_PTR set = loop->timers().set(hwnd, id, clampPeriod(elapseMs), proc, nullptr, platform::monotonicMs());
    // A window timer may have id 0, but returning 0 would mean failure, so the caller gets 1 while
    // the entry keeps id 0.
    return hwnd != nullptr && set == 0 ? 1 : set;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    ThreadLoop* loop = ThreadLoop::currentIfAny();
    if (!loop || !loop->timers().kill(hwnd, id)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

// Keeps the low 32 bits; unsigned differences stay right across the wrap, as 5 - 4294967290 gives
// 11.
DWORD GetTickCount() { return static_cast<DWORD>(platform::monotonicMs()); }

void Sleep(DWORD ms) {
    if (platform::VirtualClock::active()) {
        const ThreadLoop* loop = ThreadLoop::currentIfAny();
        if (loop && loop->ownsLoopWork())
            platform::VirtualClock::advance(std::chrono::milliseconds(ms));
        else
            platform::waitForClock(ms);
        return;
    }
    if (ms == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

namespace platform {

bool CallbackTimer::start(std::chrono::milliseconds period, std::function<void()> onTick) {
    const auto loop = ThreadLoop::current();
    if (!loop) return false;
    // An id from another thread could match an unrelated timer here, so stop() forgets it first.
    if (thread_ != GetCurrentThreadId()) stop();
    thread_ = GetCurrentThreadId();
    // Clamps in 64 bits before narrowing: -5 becomes 0, then 10, instead of a huge unsigned
    // period.
    const auto ms = static_cast<UINT>(std::clamp<std::int64_t>(period.count(), 0, USER_TIMER_MAXIMUM));
    // Passing the old id replaces a timer that still runs; 0 matches none and gets a new id.
    id_ = loop->timers().set(nullptr, id_, clampPeriod(ms), nullptr,
                             std::make_shared<std::function<void()>>(std::move(onTick)), monotonicMs());
    return true;
}

void CallbackTimer::stop() {
    if (id_ == 0) return;
    ThreadLoop* loop = ThreadLoop::currentIfAny();
    // Only the starting thread's queue holds this id; elsewhere it is just forgotten.
    if (loop && thread_ == GetCurrentThreadId()) loop->timers().kill(nullptr, id_);
    id_ = 0;
}

}  // namespace platform
