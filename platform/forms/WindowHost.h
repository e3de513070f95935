// The window behind a form, a windowed control, a popup menu or a message box (internal to the
// forms runtime).
//
// Every such object owns one window of the runtime's window class and handles its messages in
// handleMessage. The window procedure keeps a dispatch depth per thread: when the outermost
// message the runtime handles returns, the device contexts that drawing code took from windows
// during it (hDC of containers that do not keep their drawing) are released, which puts what
// they drew on the screen (a loop nested in a message, such as a modal dialog's, puts them there
// before it paints), and focus changes are announced (Forms.h). Timer ticks and other
// callbacks of the runtime run inside the same scope (DispatchScope).
#pragma once

#include <functional>
#include <string>

#include "platform/base/WinTypes.h"
#include "platform/win/Messages.h"

namespace platform::forms {

class WindowHost {
public:
    WindowHost() = default;
    virtual ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    HWND hwnd() const { return hwnd_; }
    bool hasWindow() const { return hwnd_ != nullptr; }

protected:
    // Makes the window (any previous one is destroyed first). Null on failure.
    HWND createHostWindow(DWORD exStyle, DWORD style, const RECT& rect, HWND parent, const std::string& title);
    void destroyHostWindow();

    // Messages of the window; what is not handled goes to DefWindowProc.
    virtual LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // WM_NCDESTROY has arrived: the window is gone.
    virtual void windowDestroyed() {}

private:
    static LRESULT procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    HWND hwnd_ = nullptr;
};

// Brackets a callback of the runtime (a timer tick, an event raised outside a message) like a
// message: the outermost scope flushes what the runtime defers to the end of a message.
class DispatchScope {
public:
    DispatchScope();
    ~DispatchScope();
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;

    // Runs `action` when the outermost scope of this thread ends (at once when none is open).
    static void atEnd(std::function<void()> action);
};

// Releases the device contexts that drawing code took from windows (ControlContainer::hDC) since
// the last call, which shows what was drawn through them. Runs when the outermost scope ends, and
// before the loop paints while one is held.
void flushWindowDrawing();

}  // namespace platform::forms
