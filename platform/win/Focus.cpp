// Keyboard focus, activation of top-level windows, and Tab order.
#include "platform/win/Focus.h"

#include "platform/thread/LastError.h"
#include "platform/thread/Thread.h"
#include "platform/win/DisplayBackend.h"
#include "platform/win/Input.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/ThreadInput.h"
#include "platform/win/Window.h"
#include "platform/win/WindowGeometry.h"
#include "platform/win/WindowPosition.h"

#include <algorithm>
#include <atomic>

using namespace platform::detail;

namespace {

std::atomic<HWND> foreground{nullptr};


bool inside(HWND root, HWND hwnd) { return hwnd && (hwnd == root || IsChild(root, hwnd)); }

// Stores the focus in the record of its top-level window, where rememberedFocus looks for it when
// that window becomes active again.
void rememberFocus(HWND focus) {
    if (!focus) return;
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    if (Window* window = table.find(focus)) topLevelOf(table, *window).lastFocus = focus;
}

bool isMessageOnly(HWND hwnd) {
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    const Window* window = table.find(hwnd);
    return window && window->messageOnly;
}

// Makes `top` the thread's active window (null: none), with the messages of the change. The
// desktop is told (its keyboard focus follows) unless the change is its own report: answering a
// report with a request would chase the desktop's reports of earlier requests for ever.
HWND activate(HWND top, WPARAM how, bool tellDesktop = true) {
    ThreadInput* input = threadInput();
    if (!input) return nullptr;
    const HWND old = IsWindow(input->active) ? input->active : nullptr;
    if (old == top) return old;
    // Set before any message goes out, so a handler that asks for the active window already sees
    // the new one, and a nested call for the same window returns at the check above.
    input->active = top;
    if (old) {
        // The focus leaves together with its top-level window. It is remembered first, then
        // cleared, so GetFocus returns null while WM_KILLFOCUS is handled.
        if (inside(old, input->focus)) {
            const HWND focus = input->focus;
            rememberFocus(focus);
            input->focus = nullptr;
            SendMessageW(focus, WM_KILLFOCUS, 0, 0);
        }
        SendMessageW(old, WM_NCACTIVATE, FALSE, 0);
        SendMessageW(old, WM_ACTIVATE, MAKELONG(WA_INACTIVE, IsIconic(old) ? 1 : 0), reinterpret_cast<LPARAM>(top));
    }
    // The handlers of the messages above may have destroyed the window, so it is checked again.
    if (top && IsWindow(top)) {
        // Only raises the window in the z-order; SWP_NOACTIVATE keeps this call from asking for
        // another activation.
        SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SendMessageW(top, WM_NCACTIVATE, TRUE, 0);
        SendMessageW(top, WM_ACTIVATE, MAKELONG(static_cast<WORD>(how), IsIconic(top) ? 1 : 0),
                     reinterpret_cast<LPARAM>(old));
    }
    // One value for the whole process, whereas input->active belongs to the thread; it is atomic
    // because threads share it.
    foreground = top;
    if (tellDesktop) platform::displayBackend().windowActivated(top);
    return old;
}

}  // namespace

namespace platform::detail {

HWND activateWindow(HWND top, WPARAM how) { return activate(top, how); }

HWND activateAsTheDesktopDid(HWND top) { return activate(top, WA_ACTIVE, false); }

// The child that had the focus when the top-level window was last active, if it is still there.
HWND rememberedFocus(HWND top) {
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    Window* window = table.find(top);
    if (!window) return nullptr;
    Window* focus = table.find(window->lastFocus);
    // The remembered child may have been moved under another top-level window or disabled in the
    // meantime; either way the caller gets null, as it does for a destroyed one.
    if (!focus || &topLevelOf(table, *focus) != window || (focus->style & WS_DISABLED)) return nullptr;
    return focus->handle;
}

}  // namespace platform::detail

HWND SetFocus(HWND hwnd) {
    ThreadInput* input = threadInput();
    if (!input) return nullptr;
    const HWND old = IsWindow(input->focus) ? input->focus : nullptr;
    if (hwnd) {
        if (!isOwnWindow(hwnd) || isMessageOnly(hwnd)) return nullptr;
        if (!IsWindowEnabled(hwnd)) return nullptr;
    }
    if (hwnd == old) return old;
    if (hwnd) {
        const HWND top = GetAncestor(hwnd, GA_ROOT);
        // Activation comes before the focus moves, so WM_ACTIVATE handlers run here and may set
        // the focus themselves.
        if (top != input->active) activate(top, WA_ACTIVE);
    }
    // Read again because activation can have taken the focus from `old` or already given it to
    // `hwnd`. In the latter case nothing is left to send; the return value remains the focus at
    // entry.
    const HWND losing = IsWindow(input->focus) ? input->focus : nullptr;
    if (losing == hwnd) return old;
    input->focus = hwnd;
    if (losing) SendMessageW(losing, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // A WM_KILLFOCUS handler may destroy `hwnd` or move the focus elsewhere; WM_SETFOCUS is then
    // left out, since the window no longer holds the focus.
    if (hwnd && IsWindow(hwnd) && input->focus == hwnd) {
        rememberFocus(hwnd);
        SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(losing), 0);
    }
    return old;
}

HWND GetFocus() {
    ThreadInput* input = threadInput();
    return input && IsWindow(input->focus) ? input->focus : nullptr;
}

HWND SetActiveWindow(HWND hwnd) {
    if (hwnd) {
        if (!isOwnWindow(hwnd) || isMessageOnly(hwnd)) return nullptr;
        hwnd = GetAncestor(hwnd, GA_ROOT);
    }
    return activate(hwnd, WA_ACTIVE);
}

HWND GetActiveWindow() {
    ThreadInput* input = threadInput();
    return input && IsWindow(input->active) ? input->active : nullptr;
}

// SetActiveWindow returns the previously active window, which is null on a first activation as
// well as on refusal; comparing the active window afterwards tells the two apart.
BOOL SetForegroundWindow(HWND hwnd) { return SetActiveWindow(hwnd) || GetActiveWindow() == hwnd ? TRUE : FALSE; }

HWND GetForegroundWindow() {
    // The stored handle is not cleared here when its window is destroyed, so it is checked on each
    // read.
    const HWND hwnd = foreground.load();
    return IsWindow(hwnd) ? hwnd : nullptr;
}

namespace {

// The dialog's descendants in Tab order: depth first, a parent before its children, children in
// z-order from the top.
void collectTabStops(HWND parent, std::vector<HWND>& out) {
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // Skips the whole subtree, so children of a hidden container are no stops either; the test
        // below does the same for a disabled one.
        if (!IsWindowVisible(child)) continue;
        const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE));
        if ((style & WS_TABSTOP) && !(style & WS_DISABLED)) out.push_back(child);
        if (!(style & WS_DISABLED)) collectTabStops(child, out);
    }
}

}  // namespace

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> stops;
    collectTabStops(dialog, stops);
    if (stops.empty()) return nullptr;
    const auto it = std::find(stops.begin(), stops.end(), control);
    // A control that is no stop itself, or null, enters the order at its first stop, or at its
    // last when going backwards.
    if (it == stops.end()) return previous ? stops.back() : stops.front();
    const std::size_t index = static_cast<std::size_t>(it - stops.begin());
    const std::size_t count = stops.size();
    // Adding count - 1 steps back without taking the unsigned index below zero: with 3 stops,
    // index 0 goes back to (0 + 2) % 3 = 2, and index 2 goes forward to 3 % 3 = 0.
    return stops[previous ? (index + count - 1) % count : (index + 1) % count];
}

BOOL IsDialogMessageW(HWND dialog, MSG* msg) {
    if (!msg || msg->message != WM_KEYDOWN || msg->wParam != VK_TAB) return FALSE;
    if (!msg->hwnd || !(msg->hwnd == dialog || IsChild(dialog, msg->hwnd))) return FALSE;
    constexpr LRESULT kWantsTab = 0x0002 | 0x0004;  // DLGC_WANTTAB, DLGC_WANTALLKEYS
    // A control that uses Tab itself, such as an editor, says so here, and the key is left to the
    // caller's normal dispatch.
    if (SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)) & kWantsTab) return FALSE;
    const bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    // The search starts from the current focus, not from msg->hwnd. With no stop to go to, the
    // focus stays put but the key still counts as handled.
    if (HWND next = GetNextDlgTabItem(dialog, GetFocus(), back ? TRUE : FALSE)) SetFocus(next);
    return TRUE;
}
