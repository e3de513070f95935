// The message calls of the calling thread's loop: GetMessage, PeekMessage, DispatchMessage,
// PostMessage, PostQuitMessage, and the nested pumps of MessageLoop. The queue itself is
// ThreadLoop; SendMessage lives in SendMessage.cpp.
#include "platform/win/MessageLoop.h"

#include "platform/base/Clock.h"
#include "platform/thread/LastError.h"
#include "platform/thread/Thread.h"
#include "platform/win/PreTranslate.h"
#include "platform/win/ThreadLoop.h"
#include "platform/win/Timers.h"
#include "platform/win/WindowTable.h"

using platform::detail::DispatchMemory;
using platform::detail::MessageFilter;
using platform::detail::ThreadFilters;
using platform::detail::ThreadLoop;

namespace {

const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));

// The filter for a GetMessage or PeekMessage call; empty when `hwnd` is not a window of this
// thread.
std::optional<MessageFilter> makeFilter(const ThreadLoop& loop, HWND hwnd, UINT first, UINT last) {
    MessageFilter filter;
    filter.first = first;
    filter.last = last;
    if (hwnd == kThreadMessagesOnly) {
        filter.target = MessageFilter::Target::ThreadOnly;
    } else if (hwnd != nullptr) {
        if (platform::detail::windowOwner(hwnd).threadId != loop.threadId()) return std::nullopt;
        filter.target = MessageFilter::Target::Windows;
        filter.windows = platform::detail::windowAndDescendants(hwnd);
    }
    return filter;
}

BOOL getMessage(MSG* msg, HWND hwnd, UINT first, UINT last) {
    const auto loop = ThreadLoop::current();
    const auto filter = loop ? makeFilter(*loop, hwnd, first, last) : std::nullopt;
    if (!msg || !filter) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    loop->retrieve(*msg, *filter, true, true, std::nullopt);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL peekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT removeFlags) {
    const auto loop = ThreadLoop::current();
    const auto filter = loop ? makeFilter(*loop, hwnd, first, last) : std::nullopt;
    if (!msg || !filter) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return loop->retrieve(*msg, *filter, (removeFlags & PM_REMOVE) != 0, false, std::nullopt) ? TRUE : FALSE;
}

// A WM_TIMER of a timer with its own procedure or closure goes there; the timer is looked up
// in this thread's table, never called through the message's lParam. Returns false when the
// message goes to the window procedure as usual.
bool dispatchTimer(const MSG& msg) {
    ThreadLoop* loop = ThreadLoop::currentIfAny();
    if (!loop) return msg.hwnd == nullptr;
    const platform::detail::TimerEntry* timer = loop->timers().find(msg.hwnd, msg.wParam);
    if (!timer) return msg.hwnd == nullptr;  // a window-less timer killed since it was taken
    if (timer->callback) {
        const auto callback = timer->callback;  // the callback may kill its own timer
        (*callback)();
        return true;
    }
    if (timer->proc) {
        timer->proc(msg.hwnd, WM_TIMER, msg.wParam, GetTickCount());
        return true;
    }
    return false;
}

LRESULT dispatchMessage(const MSG* msg, DispatchMemory& memory) {
    if (!msg) return 0;
    if (msg->message == WM_TIMER && dispatchTimer(*msg)) return 0;
    if (msg->hwnd == nullptr) {
        if (msg->message == platform::kPostedCallMessage) {
            if (ThreadLoop* loop = ThreadLoop::currentIfAny()) loop->runCall(static_cast<std::uint64_t>(msg->wParam));
        }
        return 0;
    }
    LRESULT result = 0;
    if (!platform::detail::callOwnWindow(memory, msg->hwnd, msg->message, msg->wParam, msg->lParam, result))
        SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
    return result;
}

bool postToOwnThread(const MSG& msg) {
    const auto loop = ThreadLoop::current();
    return loop && loop->post(msg);
}

BOOL postMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg;
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = static_cast<DWORD>(platform::coarseMonotonicMs());
    const bool posted = hwnd == nullptr ? postToOwnThread(msg) : platform::detail::postToWindowThread(msg);
    if (!posted) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// What the loops below read for every message they hand on, looked up once per call.
struct LoopThreadState {
    ThreadFilters& filters = platform::detail::threadFilters();
    DispatchMemory& dispatched = platform::detail::dispatchMemory();

    // The loop's part after a message is retrieved: offered to the filters, then translated and
    // dispatched (as preTranslateMessage, TranslateMessage and DispatchMessage do).
    void handOn(MSG& msg) {
        if (platform::detail::preTranslateMessage(filters, msg)) return;
        TranslateMessage(&msg);
        dispatchMessage(&msg, dispatched);
    }
};

}  // namespace

namespace platform {

int MessageLoop::run() {
    LoopThreadState thread;
    MSG msg;
    for (;;) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) return static_cast<int>(msg.wParam);
        if (got == -1) return -1;
        thread.handOn(msg);
    }
}

namespace {

// DoEvents, and with `paced` its look as a waiting loop: a wait whose deadline is now.
int runPending(bool paced) {
    const auto loop = ThreadLoop::current();
    if (!loop) return 0;
    LoopThreadState thread;
    MessageFilter filter;
    const std::uint64_t now = monotonicMs();
    filter.timersDueBy = now;
    int dispatched = 0;
    MSG msg;
    while (loop->retrieve(msg, filter, true, paced, paced ? std::optional<std::uint64_t>(now) : std::nullopt)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        ++dispatched;
        thread.handOn(msg);
    }
    return dispatched;
}

}  // namespace

int MessageLoop::doEvents() { return runPending(false); }

int MessageLoop::runDue() { return runPending(true); }

MessageLoop::WaitResult MessageLoop::pumpUntil(const std::function<bool()>& done,
                                               std::optional<std::chrono::milliseconds> limit) {
    const auto loop = ThreadLoop::current();
    if (!loop) return WaitResult::TimedOut;
    LoopThreadState thread;
    std::optional<std::uint64_t> deadline;
    if (limit) deadline = monotonicMs() + static_cast<std::uint64_t>(std::max<std::int64_t>(limit->count(), 0));
    MSG msg;
    while (!done()) {
        if (!loop->retrieve(msg, MessageFilter{}, true, true, deadline, &done))
            return done() ? WaitResult::Done : WaitResult::TimedOut;
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return WaitResult::Quit;
        }
        thread.handOn(msg);
    }
    return WaitResult::Done;
}

std::optional<std::uint64_t> MessageLoop::nextTimerDue() {
    const auto loop = ThreadLoop::current();
    return loop ? loop->timers().nextDue() : std::nullopt;
}

std::optional<std::uint64_t> MessageLoop::nextFrameDue() {
    const auto loop = ThreadLoop::current();
    return loop ? loop->nextFrameDue() : std::nullopt;
}

void MessageLoop::setDisplayConnection(DisplayConnection* display) {
    if (const auto loop = ThreadLoop::current()) loop->setDisplay(display);
}

}  // namespace platform

BOOL GetMessageA(MSG* msg, HWND hwnd, UINT first, UINT last) { return getMessage(msg, hwnd, first, last); }
BOOL GetMessageW(MSG* msg, HWND hwnd, UINT first, UINT last) { return getMessage(msg, hwnd, first, last); }

BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT first, UINT last, UINT removeFlags) {
    return peekMessage(msg, hwnd, first, last, removeFlags);
}
BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT first, UINT last, UINT removeFlags) {
    return peekMessage(msg, hwnd, first, last, removeFlags);
}

LRESULT DispatchMessageA(const MSG* msg) { return dispatchMessage(msg, platform::detail::dispatchMemory()); }
LRESULT DispatchMessageW(const MSG* msg) { return dispatchMessage(msg, platform::detail::dispatchMemory()); }

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return postMessage(hwnd, message, wParam, lParam);
}
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return postMessage(hwnd, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
    if (const auto loop = ThreadLoop::current()) loop->postQuit(exitCode);
}
