// The timers of one thread's loop, ordered by due time (internal to platform/win).
//
// A timer is a window timer (WM_TIMER to the window, or to its TIMERPROC) or a window-less
// one (a TIMERPROC, or a closure for platform::CallbackTimer). The loop asks for a WM_TIMER only
// when nothing else is waiting; taking it re-arms the timer one period after now, so a late loop
// gets one tick, not a burst. Owner thread only.
#pragma once

#include "platform/win/MessageFilter.h"
#include "platform/win/Messages.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

namespace platform::detail {

struct TimerEntry {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT period = 0;
    std::uint64_t due = 0;
    std::uint64_t order = 0;  // set order, for timers due at the same moment
    TIMERPROC proc = nullptr;
    std::shared_ptr<std::function<void()>> callback;
};

class TimerQueue {
public:
    // Sets or replaces the timer (hwnd, id); a window-less timer with an unknown id gets a new
    // one. Returns the timer's id.
    UINT_PTR set(HWND hwnd, UINT_PTR id, UINT period, TIMERPROC proc,
                 std::shared_ptr<std::function<void()>> callback, std::uint64_t now);
    bool kill(HWND hwnd, UINT_PTR id);
    void killAllOf(HWND hwnd);

    // The earliest due time of the timers the filter accepts, if any.
    std::optional<std::uint64_t> nextDue(const MessageFilter& filter = {}) const;
    // The earliest due timer that the filter accepts, as its WM_TIMER message; with `take` it
    // is re-armed one period after `now`.
    bool takeDue(MSG& out, const MessageFilter& filter, bool take, std::uint64_t now);
    const TimerEntry* find(HWND hwnd, UINT_PTR id) const;
    bool empty() const { return timers_.empty(); }

private:
    std::vector<TimerEntry> timers_;
    std::uint64_t nextOrder_ = 1;
    UINT_PTR nextWindowlessId_ = 0x7F01;
};

}  // namespace platform::detail
