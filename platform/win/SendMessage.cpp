// SendMessage: a direct call on the window's own thread, a hand-over and wait from any other.
//
// The sender hands a SentMessage to the owner's loop and sleeps on its own wake-up descriptor
// until the owner has answered. While it waits it handles messages sent to its own windows,
// as the desktop platform does, so two threads that send to each other cannot lock up. When
// the owner thread ends or destroys the window, the waiting sender gets 0 at once.
#include "platform/thread/LastError.h"
#include "platform/thread/Thread.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/ThreadLoop.h"
#include "platform/win/WindowTable.h"

using platform::detail::SentMessage;
using platform::detail::ThreadLoop;

namespace {

LRESULT sendAcrossThreads(const std::shared_ptr<ThreadLoop>& owner, HWND hwnd, UINT message, WPARAM wParam,
                          LPARAM lParam) {
    const auto self = ThreadLoop::current();
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = hwnd;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    sent->sender = self;
    if (!self || !owner->deliverSent(sent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    while (sent->state.load(std::memory_order_acquire) == SentMessage::Pending) {
        self->serveSentMessages();
        if (sent->state.load(std::memory_order_acquire) != SentMessage::Pending) break;
        self->waitForWakeUp();
    }
    if (sent->state.load(std::memory_order_acquire) == SentMessage::Failed) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return sent->result;
}

LRESULT sendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto owner = platform::detail::windowOwner(hwnd);
    if (owner.threadId == 0 || !owner.loop) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (owner.threadId == GetCurrentThreadId()) return platform::detail::callWindow(hwnd, message, wParam, lParam);
    return sendAcrossThreads(owner.loop, hwnd, message, wParam, lParam);
}

}  // namespace

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return sendMessage(hwnd, message, wParam, lParam);
}
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return sendMessage(hwnd, message, wParam, lParam);
}
