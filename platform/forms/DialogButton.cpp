// The runtime dialogs' push button (see DialogButton.h).
#include "platform/forms/DialogButton.h"

#include "platform/forms/Drawing.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/Painting.h"
#include "platform/win/SystemMetrics.h"
#include "platform/win/Window.h"
#include "platform/win/WindowPosition.h"

namespace platform::forms {

// Runs a hand-drawn push button in a child window: handleMessage passes mouse messages to
// pushButtonMouse and WM_PAINT, through paint(), to paintPushButton, both free functions that get
// their state as arguments. down_ links the two, since the mouse code sets it and the next paint
// shows it. The setters change the state and invalidate, so a new look appears with the WM_PAINT
// that follows.
void DialogButton::create(HWND parent, const RECT& rect) {
    createHostWindow(0, WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, parent, caption_);
}

void DialogButton::setDefault(bool isDefault) {
    isDefault_ = isDefault;
    if (hasWindow()) InvalidateRect(hwnd(), nullptr, FALSE);
}

void DialogButton::setEnabled(bool enabled) {
    if (!hasWindow()) return;
    EnableWindow(hwnd(), enabled ? TRUE : FALSE);
    InvalidateRect(hwnd(), nullptr, FALSE);
}

bool DialogButton::enabled() const { return hasWindow() && IsWindowEnabled(hwnd()); }

// A click and a dialog key share this check: with no window, a disabled window or an empty
// callback nothing runs.
void DialogButton::press() {
    if (enabled() && pressed_) pressed_();
}

LRESULT DialogButton::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // Claims the erasing as done, because paintPushButton fills the whole client area itself;
        // a separate erase would flicker.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: paint(); return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS: InvalidateRect(hwnd(), nullptr, FALSE); return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP: pushButtonMouse(hwnd(), message, lParam, down_, [this] { press(); }); return 0;
        default: break;
    }
    return WindowHost::handleMessage(message, wParam, lParam);
}

void DialogButton::paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd(), &ps);
    RECT r{};
    GetClientRect(hwnd(), &r);
    paintPushButton(dc, r, caption_, isDefault_, down_, GetFocus() == hwnd(), enabled(), drawing::systemFont());
    EndPaint(hwnd(), &ps);
}

void pushButtonMouse(HWND button, UINT message, LPARAM lParam, bool& down, const std::function<void()>& pressed) {
    if (message == WM_LBUTTONDOWN) {
        if (GetFocus() != button) SetFocus(button);
        SetCapture(button);
        down = true;
        InvalidateRect(button, nullptr, FALSE);
        return;
    }
    // The old state is read before it is cleared, since a release counts only after a press on
    // this button.
    const bool wasDown = down;
    down = false;
    ReleaseCapture();
    InvalidateRect(button, nullptr, FALSE);
    RECT client{};
    GetClientRect(button, &client);
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // Right and bottom are exclusive: on a button 75 pixels wide, x = 74 clicks and x = 75 does
    // not. With the mouse captured x and y can also be negative. The callback runs last, when
    // capture and look are already reset, so it may open another window.
    if (wasDown && p.x >= 0 && p.y >= 0 && p.x < client.right && p.y < client.bottom) pressed();
}

void paintPushButton(HDC dc, RECT r, const std::string& caption, bool isDefault, bool down, bool focused, bool enabled,
                     HFONT font) {
    drawing::fillRect(dc, r, GetSysColor(COLOR_BTNFACE));
    if (isDefault) {
        drawing::frameRect(dc, r, RGB(0, 0, 0));
        r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }
    RECT edge = r;
    DrawEdge(dc, &edge, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    RECT text = r;
    if (down) text = RECT{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
    drawing::drawText(dc, caption, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE, font,
                      GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    if (focused) {
        const RECT focus{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
        DrawFocusRect(dc, &focus);
    }
}

}  // namespace platform::forms
