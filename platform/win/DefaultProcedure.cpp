// What DefWindowProc does for the window system's messages: painting the background and the
// frame, hit testing, the class cursor, activation, focus, sizes, texts, icons and system
// commands. Window.cpp's DefWindowProc calls it first.
#include "platform/gdi/Gdi.h"
#include "platform/text/CodePage.h"
#include "platform/win/Cursor.h"
#include "platform/win/DisplayBackend.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/Painting.h"
#include "platform/win/ScrollBar.h"
#include "platform/win/Window.h"
#include "platform/win/WindowGeometry.h"
#include "platform/win/WindowPosition.h"

#include <algorithm>
#include <cstring>

namespace platform::detail {

HWND rememberedFocus(HWND top);

namespace {

// What painting needs to know of a window, copied under the table lock so that drawing runs
// without holding it.
struct Frame {
    FrameInsets insets;
    DWORD style = 0;
    DWORD exStyle = 0;
    SIZE size;
    HBRUSH background = nullptr;
    bool topLevel = false;
};

// Empty when the handle is not in the window table, which callers treat as nothing to paint.
std::optional<Frame> frameOf(HWND hwnd) {
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    const Window* window = table.find(hwnd);
    if (!window) return std::nullopt;
    return Frame{frameInsets(*window), window->style, window->exStyle, windowSize(*window),
                 window->windowClass->background, window->parent == nullptr};
}

// Draws the frame between the window rectangle and the client area.
void paintFrame(HWND hwnd) {
    const auto frame = frameOf(hwnd);
    if (!frame) return;
    const FrameInsets& in = frame->insets;
    if (in.left == 0 && in.top == 0 && in.right == 0 && in.bottom == 0) return;
    HDC hdc = GetWindowDC(hwnd);
    if (!hdc) return;
    // Window coordinates, from 0,0. Each layer shrinks this rectangle so that the next one lies
    // inside it: in a 100 x 50 dialog frame the two-pixel raised edge leaves (2,2,98,48), and the
    // one-pixel line after it leaves (3,3,97,47).
    RECT r{0, 0, frame->size.cx, frame->size.cy};
    const bool child = !frame->topLevel;
    if (frame->style & (WS_DLGFRAME | WS_THICKFRAME) && (child || (frame->style & WS_POPUP))) {
        DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        FrameRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
        r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    } else if (frame->style & WS_BORDER) {
        FrameRect(hdc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }
    // Innermost layer, so the rectangle needs no further adjusting.
    if (frame->exStyle & WS_EX_CLIENTEDGE) DrawEdge(hdc, &r, EDGE_SUNKEN, BF_RECT);
    paintScrollBars(hwnd, hdc);
    ReleaseDC(hwnd, hdc);
}

LRESULT eraseBackground(HWND hwnd, HDC hdc) {
    const auto frame = frameOf(hwnd);
    // 0 tells the sender that the background has not been erased; a class without a brush leaves
    // that to the window's own painting.
    if (!frame || !frame->background) return 0;
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(hdc, &client, frame->background);
    return 1;
}

LRESULT hitTest(HWND hwnd, LPARAM lParam) {
    RECT window;
    if (!GetWindowRect(hwnd, &window)) return HTNOWHERE;
    // Screen coordinates, read as signed values: a monitor left of the primary one gives a
    // negative x.
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // Right and bottom edges are outside: a window from 100 to 200 contains x = 199 but not 200.
    if (p.x < window.left || p.y < window.top || p.x >= window.right || p.y >= window.bottom) return HTNOWHERE;
    POINT client = p;
    ScreenToClient(hwnd, &client);
    RECT inner;
    GetClientRect(hwnd, &inner);
    if (client.x >= 0 && client.y >= 0 && client.x < inner.right && client.y < inner.bottom) return HTCLIENT;
    // Asked after the client area is ruled out; what is neither client nor scroll bar counts as
    // border.
    if (const LRESULT bar = scrollBarHitTest(hwnd, p); bar != HTNOWHERE) return bar;
    return HTBORDER;
}

LRESULT setCursor(HWND hwnd, LPARAM lParam) {
    if (HWND parent = GetAncestor(hwnd, GA_PARENT); parent && SendMessageW(parent, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), lParam))
        return TRUE;
    // Hit codes are signed 16-bit values: a low word of 0xFFFE must read as -2, not 65534.
    const auto hit = static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lParam)));
    if (hit == HTCLIENT) {
        HCURSOR cursor = nullptr;
        {
            auto& table = WindowTable::instance();
            std::lock_guard lock(table.mutex);
            if (const Window* window = table.find(hwnd)) cursor = window->windowClass->cursor;
        }
        // Called after the table lock is released, since SetCursor goes on to the display backend.
        if (cursor) SetCursor(cursor);
        return cursor ? TRUE : FALSE;
    }
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    // FALSE lets a child that asked this window first go on with its own handling.
    return FALSE;
}

// WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH on the window's title, in the procedure's charset.
LRESULT windowText(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool unicode) {
    if (message == WM_SETTEXT) {
        std::string title;
        // A null text sets an empty title.
        if (lParam) {
            title = unicode ? platform::utf16ToUtf8(reinterpret_cast<const WCHAR*>(lParam))
                            : platform::ansiToUtf8(reinterpret_cast<const char*>(lParam));
        }
        bool topLevel = false;
        {
            auto& table = WindowTable::instance();
            std::lock_guard lock(table.mutex);
            Window* window = table.find(hwnd);
            if (!window) return FALSE;
            window->title = title;
            topLevel = !window->parent && !window->messageOnly;
        }
        // The desktop shows titles of top-level windows, so children and message-only windows stop
        // at the stored text. The call is made outside the lock.
        if (topLevel) displayBackend().windowTitleChanged(hwnd, title);
        return TRUE;
    }
    std::string title;
    {
        auto& table = WindowTable::instance();
        std::lock_guard lock(table.mutex);
        const Window* window = table.find(hwnd);
        if (!window) return 0;
        title = window->title;
    }
    if (unicode) {
        const std::u16string wide = platform::utf8ToUtf16(title);
        // Counted in the units the caller will receive, without the final null. The stored UTF-8
        // length would differ: "é" is two bytes there but one WCHAR here.
        if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(wide.size());
        if (!lParam || wParam == 0) return 0;
        // wParam includes room for the final null: with 4, "Hello" comes back as "Hel" and the
        // result is 3. The test for 0 above keeps the subtraction from wrapping.
        const std::size_t count = std::min(wide.size(), static_cast<std::size_t>(wParam) - 1);
        auto* out = reinterpret_cast<WCHAR*>(lParam);
        std::copy_n(wide.begin(), count, out);
        out[count] = 0;
        return static_cast<LRESULT>(count);
    }
    const std::string ansi = platform::utf8ToAnsi(title);
    if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(ansi.size());
    if (!lParam || wParam == 0) return 0;
    // The same limit, counted in bytes of the ANSI text.
    const std::size_t count = std::min(ansi.size(), static_cast<std::size_t>(wParam) - 1);
    auto* out = reinterpret_cast<char*>(lParam);
    std::memcpy(out, ansi.data(), count);
    out[count] = 0;
    return static_cast<LRESULT>(count);
}

// Serves both icon messages: each answers with the icon held before the call, and WM_SETICON also
// replaces it.
LRESULT windowIcon(HWND hwnd, UINT message, WPARAM which, LPARAM lParam) {
    bool changed = false;
    HICON previous = nullptr;
    {
        auto& table = WindowTable::instance();
        std::lock_guard lock(table.mutex);
        Window* window = table.find(hwnd);
        if (!window) return 0;
        // Every value other than ICON_BIG means the small icon.
        HICON& slot = which == ICON_BIG ? window->bigIcon : window->smallIcon;
        previous = slot;
        if (message == WM_SETICON) {
            slot = reinterpret_cast<HICON>(lParam);
            changed = !window->parent && !window->messageOnly && previous != slot;
        }
    }
    if (changed) displayBackend().windowIconsChanged(hwnd);
    return reinterpret_cast<LRESULT>(previous);
}

// Turns one position change into WM_MOVE and WM_SIZE. Both use values read under the lock before
// the first is sent, because the handlers run without the lock and may change the window.
void sendMoveAndSize(HWND hwnd, const WINDOWPOS& pos) {
    DWORD style = 0;
    POINT origin{};
    SIZE client{};
    {
        auto& table = WindowTable::instance();
        std::lock_guard lock(table.mutex);
        Window* window = table.find(hwnd);
        if (!window) return;
        style = window->style;
        const RECT inner = clientRectInWindow(*window);
        client = SIZE{inner.right - inner.left, inner.bottom - inner.top};
        // The client area's corner, not the window's: a left edge at 100 with a 3-pixel frame
        // gives 103.
        origin = POINT{window->rect.left + inner.left, window->rect.top + inner.top};
    }
    if (!(pos.flags & SWP_NOMOVE)) SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    if (!(pos.flags & SWP_NOSIZE)) {
        WPARAM kind = SIZE_RESTORED;
        if (style & WS_MAXIMIZE) kind = SIZE_MAXIMIZED;
        // Tested after the maximized style so that it wins when both are set; a minimized window
        // reports a 0 x 0 client area.
        if (style & WS_MINIMIZE) {
            kind = SIZE_MINIMIZED;
            client = SIZE{0, 0};
        }
        SendMessageW(hwnd, WM_SIZE, kind, MAKELPARAM(client.cx, client.cy));
    }
}

}  // namespace

// An empty result means the message is not dealt with here and the caller must go on; a 0 is a
// finished answer.
std::optional<LRESULT> defaultWindowSystemProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool unicode) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            // Nothing is drawn, but the pair validates the update region. Without it WM_PAINT
            // would keep coming.
            if (BeginPaint(hwnd, &paint)) EndPaint(hwnd, &paint);
            return 0;
        }
        case WM_ERASEBKGND: return eraseBackground(hwnd, reinterpret_cast<HDC>(wParam));
        case WM_NCPAINT: paintFrame(hwnd); return 0;
        // TRUE lets the change of activation go ahead; FALSE would hold up a deactivation.
        case WM_NCACTIVATE: return TRUE;
        case WM_NCHITTEST: return hitTest(hwnd, lParam);
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONDBLCLK:
            // wParam carries the hit code that WM_NCHITTEST gave, which tells which bar was
            // pressed.
            scrollBarPressed(hwnd, static_cast<LRESULT>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        case WM_SETCURSOR: return setCursor(hwnd, lParam);
        case WM_MOUSEACTIVATE:
            if (HWND parent = GetAncestor(hwnd, GA_PARENT)) {
                // A parent's non-zero answer decides; 0 falls through to activating.
                if (const LRESULT answer = SendMessageW(parent, WM_MOUSEACTIVATE, wParam, lParam)) return answer;
            }
            return MA_ACTIVATE;
        case WM_ACTIVATE:
            // The high word is set for a minimized window, which becomes active without taking the
            // focus.
            if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) {
                const HWND remembered = rememberedFocus(hwnd);
                SetFocus(remembered ? remembered : hwnd);
            }
            return 0;
        case WM_WINDOWPOSCHANGED:
            // A window procedure that handles this message without passing it on gets no WM_MOVE
            // or WM_SIZE from here.
            if (lParam) sendMoveAndSize(hwnd, *reinterpret_cast<const WINDOWPOS*>(lParam));
            return 0;
        case WM_SETTEXT:
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH: return windowText(hwnd, message, wParam, lParam, unicode);
        case WM_SETICON:
        case WM_GETICON: return windowIcon(hwnd, message, wParam, lParam);
        case WM_SYSCOMMAND:
            // The low four bits are used by the system and are masked off: 0xF063 still means
            // SC_CLOSE, 0xF060.
            switch (wParam & 0xFFF0) {
                // Sent as WM_CLOSE so that the window's own procedure can decide whether to close.
                case SC_CLOSE: SendMessageW(hwnd, WM_CLOSE, 0, 0); return 0;
                case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
                case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); return 0;
                case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
            }
            return 0;
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL:
        case WM_CONTEXTMENU:
            // Handed up to the parent until someone takes it.
            if (HWND parent = GetAncestor(hwnd, GA_PARENT)) return SendMessageW(parent, message, wParam, lParam);
            return 0;
        case WM_RBUTTONUP: {
            // The click comes in client coordinates, WM_CONTEXTMENU wants screen ones: (10, 20) in
            // a client area at (300, 200) becomes (310, 220). The window itself is asked first;
            // its default handling then passes the message up to the parent.
            POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ClientToScreen(hwnd, &at);
            SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(at.x, at.y));
            return 0;
        }
    }
    return std::nullopt;
}

}  // namespace platform::detail
