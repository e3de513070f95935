/*
 * Holds timers in an unsorted vector and finds the next one by scanning for the smallest due time,
 * with the set order breaking ties. The pair of window and id identifies an entry. Callers pass in
 * the current time, and taking a due timer re-arms its entry in place, so it stays until killed.
 */
#include "platform/win/TimerQueue.h"

#include <algorithm>

namespace platform::detail {

UINT_PTR TimerQueue::set(HWND hwnd, UINT_PTR id, UINT period, TIMERPROC proc,
                         std::shared_ptr<std::function<void()>> callback, std::uint64_t now) {
    auto it = std::find_if(timers_.begin(), timers_.end(),
                           [&](const TimerEntry& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == timers_.end()) {
        TimerEntry entry;
        entry.hwnd = hwnd;
        if (hwnd == nullptr) {
            // Window-less timers get ids of their own; the caller's id only picks an existing one.
            do {
                // Skips 0, which callers read as failure or as no timer, and ids still in use.
                id = nextWindowlessId_++;
            } while (id == 0 || find(nullptr, id));
        }
        entry.id = id;
        timers_.push_back(std::move(entry));
        it = timers_.end() - 1;
    }
    it->period = period;
    it->due = now + period;
    // Setting a timer again also moves it behind others due at the same moment.
    it->order = nextOrder_++;
    it->proc = proc;
    it->callback = std::move(callback);
    return it->id;
}

bool TimerQueue::kill(HWND hwnd, UINT_PTR id) {
    return std::erase_if(timers_, [&](const TimerEntry& t) { return t.hwnd == hwnd && t.id == id; }) > 0;
}

void TimerQueue::killAllOf(HWND hwnd) {
    std::erase_if(timers_, [&](const TimerEntry& t) { return t.hwnd == hwnd; });
}

std::optional<std::uint64_t> TimerQueue::nextDue(const MessageFilter& filter) const {
    std::optional<std::uint64_t> next;
    if (!filter.acceptsNumber(WM_TIMER)) return next;
    for (const auto& t : timers_)
        if (filter.acceptsWindow(t.hwnd) && (!next || t.due < *next)) next = t.due;
    return next;
}

bool TimerQueue::takeDue(MSG& out, const MessageFilter& filter, bool take, std::uint64_t now) {
    if (!filter.acceptsNumber(WM_TIMER)) return false;
    // The filter can lower the limit but not raise it above now.
    const std::uint64_t dueBy = filter.timersDueBy ? std::min(now, *filter.timersDueBy) : now;
    TimerEntry* first = nullptr;
    for (auto& t : timers_) {
        if (t.due > dueBy || !filter.acceptsWindow(t.hwnd)) continue;
        if (!first || t.due < first->due || (t.due == first->due && t.order < first->order)) first = &t;
    }
    // Leaves `out` untouched when nothing is due.
    if (!first) return false;
    out = MSG{};
    out.hwnd = first->hwnd;
    out.message = WM_TIMER;
    out.wParam = first->id;
    out.lParam = reinterpret_cast<LPARAM>(first->proc);
    out.time = static_cast<DWORD>(now);
    if (take) {
        // Counts from now, not from the old due time: period 100, due at 1000, taken at 1350 gives
        // 1450, and the ticks between are dropped.
        first->due = now + first->period;
        first->order = nextOrder_++;
    }
    return true;
}

// The pointer goes into the vector, so a later set or kill can invalidate it.
const TimerEntry* TimerQueue::find(HWND hwnd, UINT_PTR id) const {
    const auto it = std::find_if(timers_.begin(), timers_.end(),
                                 [&](const TimerEntry& t) { return t.hwnd == hwnd && t.id == id; });
    return it == timers_.end() ? nullptr : &*it;
}

}  // namespace platform::detail
