// The window system's internal entry points (internal to platform/win and platform/display).
//
// Window.cpp tells the window system when windows come and go; the thread loop asks it for
// input and paint messages; display backends queue raw input and report what the desktop did to
// their windows (moved, activated, asked to close) through the calls below. None of them may be
// called with the window table locked.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/win/Messages.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::gdi {
class Bitmap;
}

namespace platform::detail {

struct MessageFilter;

// --- Raw input, as a mouse and a keyboard produce it ---

struct RawInput {
    enum class Kind { MouseMove, ButtonDown, ButtonUp, Wheel, HorizontalWheel, KeyDown, KeyUp, PointerLeft };
    enum Button { Left = 0, Right = 1, Middle = 2 };
    Kind kind = Kind::MouseMove;
    std::optional<POINT> point;  // screen coordinates (mouse events); none: where the pointer is then
    int button = Left;        // ButtonDown, ButtonUp
    int wheelDelta = 0;       // Wheel: positive away from the user, in WHEEL_DELTA units
    UINT virtualKey = 0;      // KeyDown, KeyUp
    UINT scanCode = 0;
    bool extendedKey = false;
    std::u16string text;      // KeyDown: the characters the key types (TranslateMessage)
    DWORD time = 0;           // GetTickCount() when it happened
};

// Queues the event on the calling thread's loop (or on the loop of the thread that owns
// `window`); the loop turns it into a message when it gets there (InputRouting.cpp).
void queueInput(RawInput input);
void queueInputFor(HWND window, RawInput input);
// Turns one raw event into the message it gives on this thread, if any (the loop calls it).
std::optional<MSG> routeInput(const RawInput& input);

// --- Windows coming and going (Window.cpp) ---

// After WM_CREATE: sizes, the first invalidation, the display backend, and showing a window
// created with WS_VISIBLE.
void windowCreated(HWND hwnd, bool visible);
// DestroyWindow, before WM_DESTROY: hides the window and moves focus, capture and tracking away.
void windowDestroying(HWND hwnd);
// After the window left the table.
void windowFreed(HWND hwnd, bool topLevel);
// DefWindowProc's handling of the window system's messages; nothing for other messages.
std::optional<LRESULT> defaultWindowSystemProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool unicode);

// --- Painting (Painting.cpp) ---

// A WM_PAINT for the first window of the thread that needs painting and that the filter accepts,
// other than those that wait for the next frame when `skip` holds the windows painted in the
// frame under way: those, and the windows whose repaint would cover a transparent one of them.
bool takePaintMessage(DWORD threadId, const MessageFilter& filter, MSG& out, const std::vector<HWND>* skip = nullptr);
// Paints the window and its descendants now (WM_PAINT sent to each that needs it), whether or
// not its top-level window is shown; for rendering.
void paintNow(HWND hwnd);
// Shows what windows of this thread painted and the screen does not show yet. EndPaint and
// ReleaseDC leave it to the loop, which calls this once nothing waits to be painted; UpdateWindow
// and paintNow call it themselves. Whether there was anything to show.
bool showPaintedNow();
// Whether something painted waits to be shown.
bool paintedWaitsToBeShown();
// The back buffer of a top-level window (made on first use), null for other windows.
std::shared_ptr<gdi::Bitmap> backBufferOf(HWND topLevel);
// Makes the backend show the whole back buffer again (after the desktop lost it).
void presentAll(HWND topLevel);
// Tests: called with every area a top-level window hands to the backend (buffer coordinates),
// on the thread that presents it, after the backend took it; an empty function stops it.
void setPresentListener(std::function<void(HWND, const RECT&)> listener);

// --- What the desktop did (display backends) ---

// The window manager moved or resized a top-level window (screen coordinates).
void desktopMovedWindow(HWND topLevel, const RECT& screenRect);
// The desktop gave the keyboard focus to the window, or took it away from it.
void desktopActivated(HWND topLevel, bool active);
// The operator asked to close the window (WM_SYSCOMMAND SC_CLOSE is posted), or, for a window
// held still under a dialog the program waits on, to see that dialog (it becomes the active
// window and the desktop brings it to the front).
void desktopCloseRequested(HWND topLevel);
// The desktop changed the window's state on its own (minimised, hid or restored it): the
// window is told (kDesktopStateChangedMessage).
void desktopChangedState(HWND topLevel);

// --- Queries for backends ---

struct TopLevelInfo {
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect;  // screen
    HWND owner = nullptr;
    std::string title;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    bool hasShape = false;
};
std::optional<TopLevelInfo> topLevelInfo(HWND hwnd);
// The window's shape as rectangles in window coordinates (empty when it has none).
std::vector<RECT> windowShapeRects(HWND hwnd);
// The process's top-level windows that are not message-only, topmost first.
std::vector<HWND> topLevelWindows();

}  // namespace platform::detail
