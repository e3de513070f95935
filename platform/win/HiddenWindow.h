// A hidden message-only window whose messages a closure handles.
//
// Worker threads hand their results to the thread that made the window: PostMessage to
// hwnd() returns at once and the handler runs later on the window's thread, in the order the
// messages were posted; SendMessage waits until the handler has returned (the way a trap
// receiver hands over a trap). Messages for a window that has been destroyed are dropped and a
// waiting sender gets 0, so nothing reaches an owner that has gone.
//
// Make and destroy the window on the thread that is to run the handler; that thread must pump
// messages. The handler sees every message after creation and before destruction; what it does
// not handle it passes to DefWindowProc.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/win/Messages.h"

#include <functional>

namespace platform {

class HiddenWindow {
public:
    using Handler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

    explicit HiddenWindow(Handler handler);
    ~HiddenWindow();
    HiddenWindow(const HiddenWindow&) = delete;
    HiddenWindow& operator=(const HiddenWindow&) = delete;

    HWND hwnd() const { return hwnd_; }

private:
    static LRESULT procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    Handler handler_;
    HWND hwnd_ = nullptr;
};

}  // namespace platform
