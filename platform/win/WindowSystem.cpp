// Windows coming and going in the window system, what the desktop reports about top-level
// windows, and the queries display backends make.
#include "platform/win/WindowSystem.h"

#include "platform/thread/Thread.h"
#include "platform/win/DisplayBackend.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/Invalidation.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/ThreadInput.h"
#include "platform/win/TopLevelWatch.h"
#include "platform/win/Window.h"
#include "platform/win/WindowGeometry.h"
#include "platform/win/WindowPosition.h"

#include <algorithm>
#include <mutex>

namespace platform {

DisplayBackend& displayBackend() {
    static DisplayBackend* const backend = detail::createDisplayBackend();
    return *backend;
}

}  // namespace platform

namespace platform::detail {

BOOL setWindowPosition(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags, bool forceSize);
HWND activateAsTheDesktopDid(HWND top);

namespace {

// Whether `owner` owns `hwnd`, itself or through windows it owns.
bool ownedBy(HWND hwnd, HWND owner) {
    for (HWND up = GetWindow(hwnd, GW_OWNER); up; up = GetWindow(up, GW_OWNER))
        if (up == owner) return true;
    return false;
}

// The highest visible, enabled window that `owner` owns, itself or through a window it owns (a
// modal dialog waiting over it, or over a dialog of its own that waits too), or null.
HWND enabledOwnedWindow(HWND owner) {
    for (const HWND hwnd : topLevelWindows())
        if (IsWindowVisible(hwnd) && IsWindowEnabled(hwnd) && ownedBy(hwnd, owner)) return hwnd;
    return nullptr;
}

}  // namespace

void windowCreated(HWND hwnd, bool visible) {
    bool topLevel = false;
    RECT rect{};
    {
        auto& table = WindowTable::instance();
        std::lock_guard lock(table.mutex);
        Window* window = table.find(hwnd);
        if (!window || window->messageOnly) return;
        topLevel = !window->parent;
        if (topLevel) {
            table.topLevelOrder.insert(table.topLevelOrder.begin(), hwnd);
            std::stable_partition(table.topLevelOrder.begin(), table.topLevelOrder.end(), [&](HWND h) {
                const Window* w = table.find(h);
                return w && (w->exStyle & WS_EX_TOPMOST);
            });
        }
        const RECT client = clientRectInWindow(*window);
        window->update = gdi::Region(RECT{0, 0, client.right - client.left, client.bottom - client.top});
        window->eraseNeeded = true;
        window->frameNeeded = true;
        setPaintPending(table, *window);
        rect = window->rect;
    }
    if (topLevel) displayBackend().windowCreated(hwnd);
    // The first WM_SIZE and WM_MOVE, as after every change of position.
    WINDOWPOS pos;
    pos.hwnd = hwnd;
    pos.x = rect.left;
    pos.y = rect.top;
    pos.cx = rect.right - rect.left;
    pos.cy = rect.bottom - rect.top;
    pos.flags = SWP_NOZORDER | SWP_NOACTIVATE;
    SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    if (visible && IsWindow(hwnd)) ShowWindow(hwnd, topLevel ? SW_SHOW : SW_SHOWNA);
}

void windowDestroying(HWND hwnd) {
    if (IsWindowVisible(hwnd) || (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_VISIBLE))
        setWindowPosition(hwnd, nullptr, 0, 0, 0, 0,
                          SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE, false);
    ThreadInput* input = threadInput();
    if (!input) return;
    auto inside = [&](HWND other) { return other && (other == hwnd || IsChild(hwnd, other)); };
    if (inside(input->capture)) ReleaseCapture();
    if (inside(input->tracking)) input->tracking = nullptr;
    if (inside(input->focus)) {
        const HWND parent = GetAncestor(hwnd, GA_PARENT);
        SetFocus(parent && IsWindow(parent) ? parent : nullptr);
        if (inside(input->focus)) input->focus = nullptr;
    }
    if (inside(input->active)) {
        const HWND owner = GetWindow(hwnd, GW_OWNER);
        SetActiveWindow(owner && IsWindowVisible(owner) ? owner : nullptr);
        if (inside(input->active)) input->active = nullptr;
    }
    if (inside(input->lastPressWindow)) input->lastPressWindow = nullptr;
    if (inside(input->lastKeyDown.hwnd)) input->lastKeyDown = MSG{};
}

void windowFreed(HWND hwnd, bool topLevel) {
    if (topLevel) displayBackend().windowDestroyed(hwnd);
}

void desktopMovedWindow(HWND topLevel, const RECT& screenRect) {
    RECT current{};
    if (!GetWindowRect(topLevel, &current) || current == screenRect) return;
    setWindowPosition(topLevel, nullptr, screenRect.left, screenRect.top, screenRect.right - screenRect.left,
                      screenRect.bottom - screenRect.top, SWP_NOZORDER | SWP_NOACTIVATE, false);
}

void desktopActivated(HWND topLevel, bool active) {
    if (!IsWindow(topLevel) || GetWindowThreadProcessId(topLevel, nullptr) != GetCurrentThreadId()) return;
    if (active && GetActiveWindow() != topLevel) {
        // A window that waits for its modal dialog passes the activation on to the dialog, and
        // the desktop is asked to follow; otherwise the desktop's choice is taken as it is.
        if (const HWND dialog = IsWindowEnabled(topLevel) ? nullptr : enabledOwnedWindow(topLevel))
            SetActiveWindow(dialog);
        else
            activateAsTheDesktopDid(topLevel);
    }
    // Losing the desktop's focus deactivates only the window that is active now.
    if (!active && GetActiveWindow() == topLevel) activateAsTheDesktopDid(nullptr);
}

void desktopCloseRequested(HWND topLevel) {
    // A window held still while the program waits on a dialog over it takes no close of its own
    // (it would ask again, over the dialog): the request brings the dialog before the operator
    // instead, the one question, with the keyboard. A window held still with no dialog over it,
    // and any other window, is closed as asked.
    const bool ours = IsWindow(topLevel) && GetWindowThreadProcessId(topLevel, nullptr) == GetCurrentThreadId();
    if (const HWND dialog = ours && !IsWindowEnabled(topLevel) ? enabledOwnedWindow(topLevel) : nullptr) {
        SetActiveWindow(dialog);
        displayBackend().windowToFront(dialog);
        return;
    }
    PostMessageW(topLevel, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void desktopChangedState(HWND topLevel) { PostMessageW(topLevel, kDesktopStateChangedMessage, 0, 0); }

std::optional<TopLevelInfo> topLevelInfo(HWND hwnd) {
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    const Window* window = table.find(hwnd);
    if (!window) return std::nullopt;
    TopLevelInfo info;
    info.style = window->style;
    info.exStyle = window->exStyle;
    info.rect = window->rect;
    info.owner = window->owner;
    info.title = window->title;
    info.bigIcon = window->bigIcon;
    info.smallIcon = window->smallIcon;
    info.hasShape = window->shape.has_value();
    return info;
}

std::vector<RECT> windowShapeRects(HWND hwnd) {
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    const Window* window = table.find(hwnd);
    if (!window || !window->shape) return {};
    return windowShape(*window).rects();
}

std::vector<HWND> topLevelWindows() {
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    return table.topLevelOrder;
}

}  // namespace platform::detail
