// Positions, sizes, z-order, showing and enabling of windows, window texts, icons and shapes.
#include "platform/win/WindowPosition.h"

#include "platform/gdi/Gdi.h"
#include "platform/text/CodePage.h"
#include "platform/thread/LastError.h"
#include "platform/thread/Thread.h"
#include "platform/win/DisplayBackend.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/Invalidation.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/PointerState.h"
#include "platform/win/ThreadInput.h"
#include "platform/win/Window.h"
#include "platform/win/WindowClass.h"
#include "platform/win/WindowGeometry.h"
#include "platform/win/WindowSystem.h"

#include <algorithm>

using platform::gdi::Region;
using namespace platform::detail;

namespace {

// Call with the table's mutex held; the pointer is good only while it stays held, which is why
// callers look the window up again after sending a message.
Window* findOrFail(WindowTable& table, HWND hwnd) {
    Window* window = table.find(hwnd);
    if (!window) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return window;
}

// The area a window covers in its top-level buffer, or nothing when it does not show.
Region shownArea(WindowTable& table, const Window& window) {
    // The result is not cut to the ancestors' client areas or by siblings, so it may be larger
    // than what the window really paints. That suits its use for invalidation, where the areas
    // before and after a change are united.
    if (!isShownChain(table, window)) return Region();
    Region area = windowShape(window);
    const POINT origin = originInTopLevel(table, window);
    area.offset(origin.x, origin.y);
    return area;
}

// Keeps owned windows just above their owners and topmost windows above all others.
void sortTopLevels(WindowTable& table) {
    // The list runs from topmost to bottommost. The partition is stable, so windows keep their
    // order within the topmost group and within the rest.
    auto& order = table.topLevelOrder;
    std::stable_partition(order.begin(), order.end(), [&](HWND hwnd) {
        const Window* w = table.find(hwnd);
        return w && (w->exStyle & WS_EX_TOPMOST);
    });
    // An owned window goes just above its owner when it is below it.
    for (bool moved = true; moved;) {
        // Each move shifts the indices, so the scan starts afresh after one and ends when a full
        // pass moves nothing. With [owner, X, dialog] and the dialog owned by the first, the
        // result is [dialog, owner, X]. This relies on owner links never forming a circle, which
        // would keep the loop going.
        moved = false;
        for (std::size_t i = 0; i < order.size() && !moved; ++i) {
            const Window* w = table.find(order[i]);
            if (!w || !w->owner) continue;
            const auto owner = std::find(order.begin(), order.end(), w->owner);
            if (owner != order.end() && owner < order.begin() + static_cast<std::ptrdiff_t>(i)) {
                const HWND hwnd = order[i];
                order.erase(order.begin() + static_cast<std::ptrdiff_t>(i));
                // The owner is searched for again because the erase made the earlier iterator
                // invalid.
                order.insert(std::find(order.begin(), order.end(), w->owner), hwnd);
                moved = true;
            }
        }
    }
}

// Moves the window within its parent's child list or, without a parent, within the top-level list;
// both run topmost first. Only top-level windows gain or lose WS_EX_TOPMOST here.
void restack(WindowTable& table, Window& window, HWND insertAfter) {
    std::vector<HWND>* list = nullptr;
    if (window.parent) {
        Window* parent = table.find(window.parent);
        if (!parent) return;
        list = &parent->children;
    } else {
        list = &table.topLevelOrder;
        if (insertAfter == HWND_TOPMOST) window.exStyle |= WS_EX_TOPMOST;
        if (insertAfter == HWND_NOTOPMOST) window.exStyle &= ~WS_EX_TOPMOST;
    }
    // The window leaves the list before its new place is searched for, so it cannot appear twice.
    std::erase(*list, window.handle);
    if (insertAfter == HWND_BOTTOM) {
        list->push_back(window.handle);
    } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
        list->insert(list->begin(), window.handle);
    } else {
        // Inserting after a sibling means lying just beneath it: with [A, B, C], putting C after A
        // gives [A, C, B]. A handle that is not in this list puts the window in front.
        const auto it = std::find(list->begin(), list->end(), insertAfter);
        list->insert(it == list->end() ? list->begin() : it + 1, window.handle);
    }
    // A window put in front without WS_EX_TOPMOST sinks below the topmost ones again here, and
    // owned windows return above their owners.
    if (!window.parent) sortTopLevels(table);
}

// Records what really changed while the mutex was held, so that the display backend and other
// windows can be told after its release.
struct Change {
    bool moved = false;
    bool sized = false;
    bool shown = false;
    bool hidden = false;
    bool restacked = false;
    // False for children and message-only windows, about which the backend is not told.
    bool topLevel = false;
    // A copy of the window's rectangle, which is in screen coordinates only for a top-level
    // window; it is read only when `topLevel` is set.
    RECT screenRect;
};

}  // namespace

namespace platform::detail {

// The one place where a window's position, size, visibility and z-order change.
BOOL setWindowPosition(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags, bool forceSize) {
    // The work is split around the two messages: read the present rectangle under the lock, send
    // WM_WINDOWPOSCHANGING without it, look the window up again and apply the change, then tell
    // the backend and send WM_WINDOWPOSCHANGED.
    WINDOWPOS pos;
    pos.hwnd = hwnd;
    pos.hwndInsertAfter = insertAfter;
    pos.flags = flags;
    {
        auto& table = WindowTable::instance();
        std::lock_guard lock(table.mutex);
        Window* window = findOrFail(table, hwnd);
        if (!window) return FALSE;
        // Only the thread that owns the window may change it; other threads get
        // ERROR_ACCESS_DENIED before any message is sent.
        if (window->threadId != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // With SWP_NOMOVE or SWP_NOSIZE the present values are filled in, so the window procedure
        // sees real numbers and the code below can apply `pos` without asking about these flags. A
        // negative size counts as 0.
        pos.x = (flags & SWP_NOMOVE) ? window->rect.left : x;
        pos.y = (flags & SWP_NOMOVE) ? window->rect.top : y;
        pos.cx = (flags & SWP_NOSIZE) ? window->rect.right - window->rect.left : std::max(cx, 0);
        pos.cy = (flags & SWP_NOSIZE) ? window->rect.bottom - window->rect.top : std::max(cy, 0);
    }
    // The procedure may edit the position, size and insert-after handle in `pos`, and the edited
    // values are the ones applied. It may also destroy the window, hence the second lookup.
    if (!(flags & SWP_NOSENDCHANGING)) SendMessageW(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));

    Change change;
    {
        auto& table = WindowTable::instance();
        std::lock_guard lock(table.mutex);
        Window* window = findOrFail(table, hwnd);
        if (!window) return FALSE;
        Window& top = topLevelOf(table, *window);
        // Must be taken before the rectangle, style or z-order changes. A top-level window has no
        // parent buffer to repair, so it needs no old area.
        const Region before = window->parent ? shownArea(table, *window) : Region();
        const RECT oldRect = window->rect;
        const RECT oldClient = clientRectInWindow(*window);
        // The size is held at 0 or more once again because the window procedure may have rewritten
        // it.
        const RECT newRect{pos.x, pos.y, pos.x + std::max(pos.cx, 0), pos.y + std::max(pos.cy, 0)};
        change.moved = newRect.left != oldRect.left || newRect.top != oldRect.top;
        // `forceSize` reports a resize although the rectangle is the same, as ShowWindow needs
        // when only the minimized or maximized state changes.
        change.sized = forceSize || newRect.right - newRect.left != oldRect.right - oldRect.left ||
                       newRect.bottom - newRect.top != oldRect.bottom - oldRect.top;
        window->rect = newRect;
        // Showing a visible window or hiding a hidden one leaves these marks unset, so the backend
        // hears only of real changes.
        if ((flags & SWP_SHOWWINDOW) && !(window->style & WS_VISIBLE)) {
            window->style |= WS_VISIBLE;
            change.shown = true;
        }
        if ((flags & SWP_HIDEWINDOW) && (window->style & WS_VISIBLE)) {
            window->style &= ~WS_VISIBLE;
            change.hidden = true;
        }
        if (!(flags & SWP_NOZORDER)) {
            restack(table, *window, pos.hwndInsertAfter);
            change.restacked = true;
        }
        change.topLevel = !window->parent && !window->messageOnly;
        change.screenRect = window->rect;
        if (!(flags & SWP_NOREDRAW) && !window->messageOnly) {
            if (window->parent) {
                if (change.moved || change.sized || change.shown || change.hidden || change.restacked) {
                    Region area = before;
                    // Both the place left and the place taken need painting: a child 10 pixels
                    // wide that moves from x = 0 to x = 5 invalidates 0 to 15.
                    area.unite(shownArea(table, *window));
                    invalidateBufferArea(table, top, area, true);
                }
            } else if (change.sized) {
                const UINT classStyle = window->windowClass->style;
                const SIZE size = windowSize(*window);
                Region uncovered(RECT{0, 0, size.cx, size.cy});
                // Without either redraw style the old client area keeps its pixels. A frameless
                // window growing from 100 by 50 to 120 by 50 repaints only the strip from x = 100
                // to 120; with CS_HREDRAW or CS_VREDRAW it repaints everything, whichever side
                // changed.
                if (!(classStyle & (CS_HREDRAW | CS_VREDRAW))) uncovered.subtract(Region(oldClient));
                invalidateBufferArea(table, *window, uncovered, true);
                window->frameNeeded = true;
                setPaintPending(table, *window);
            }
        }
        if (flags & SWP_FRAMECHANGED) invalidateWholeWindow(table, *window);
        // The flags sent with WM_WINDOWPOSCHANGED tell what happened, not what was asked: a move
        // to the present position arrives with SWP_NOMOVE set.
        pos.flags = change.moved ? (pos.flags & ~SWP_NOMOVE) : (pos.flags | SWP_NOMOVE);
        pos.flags = change.sized ? (pos.flags & ~SWP_NOSIZE) : (pos.flags | SWP_NOSIZE);
    }

    if (change.topLevel) {
        auto& backend = platform::displayBackend();
        // The rectangle is handed over before the window is shown, so the backend knows the new
        // place by then.
        if (change.moved || change.sized) backend.windowMoved(hwnd, change.screenRect);
        if (change.restacked) backend.windowRestacked(hwnd);
        if (change.shown) backend.windowShown(hwnd, true);
        if (change.hidden) backend.windowShown(hwnd, false);
    }
    if (change.hidden) {
        // A hidden window keeps neither the capture nor, as a top-level window, the activation.
        if (GetCapture() && (GetCapture() == hwnd || IsChild(hwnd, GetCapture()))) ReleaseCapture();
        // The activation passes to the owner; for a window without one, the argument is null.
        if (change.topLevel && GetActiveWindow() == hwnd) SetActiveWindow(GetWindow(hwnd, GW_OWNER));
    }
    // Sent last, when the table and the backend agree on the new state, and sent even if nothing
    // changed.
    SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    return TRUE;
}

}  // namespace platform::detail

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    Window* window = findOrFail(table, hwnd);
    if (!window || !rect) return FALSE;
    // A child's own rectangle is relative to its parent's client area, so the screen position is
    // summed up through all ancestors.
    const POINT origin = originOnScreen(table, *window);
    const SIZE size = windowSize(*window);
    *rect = RECT{origin.x, origin.y, origin.x + size.cx, origin.y + size.cy};
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    Window* window = findOrFail(table, hwnd);
    if (!window || !rect) return FALSE;
    // The client area is moved to (0, 0), leaving only its size: a 100 by 60 window with 3-pixel
    // edges gives {0, 0, 94, 54}.
    const RECT client = clientRectInWindow(*window);
    *rect = RECT{0, 0, client.right - client.left, client.bottom - client.top};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    Window* window = findOrFail(table, hwnd);
    if (!window || !point) return FALSE;
    // This origin already includes the frame, so client point (0, 0) lands inside the border.
    const POINT origin = clientOriginOnScreen(table, *window);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    Window* window = findOrFail(table, hwnd);
    if (!window || !point) return FALSE;
    const POINT origin = clientOriginOnScreen(table, *window);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

// A null handle stands for the screen, whose origin is (0, 0). Both windows are looked up before
// any point is touched, so a failure leaves the points as they were.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    POINT fromOrigin{0, 0}, toOrigin{0, 0};
    if (from) {
        Window* window = findOrFail(table, from);
        if (!window) return 0;
        fromOrigin = clientOriginOnScreen(table, *window);
    }
    if (to) {
        Window* window = findOrFail(table, to);
        if (!window) return 0;
        toOrigin = clientOriginOnScreen(table, *window);
    }
    // With client origins at (100, 50) and (30, 80), each point moves by (70, -30).
    const LONG dx = fromOrigin.x - toOrigin.x, dy = fromOrigin.y - toOrigin.y;
    // Without an array nothing is moved, but the offset is still returned.
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // The low word holds dx and the high word dy, so (70, -30) gives 0xFFE20046. Each is cut to 16
    // bits here, though the points moved by the full value. A result of 0 can mean equal origins
    // as well as a bad handle.
    return static_cast<int>(MAKELONG(static_cast<WORD>(static_cast<SHORT>(dx)), static_cast<WORD>(static_cast<SHORT>(dy))));
}

// Calls setWindowPosition directly, so unlike SetWindowPos it never goes on to activate the
// window.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return setWindowPosition(hwnd, nullptr, x, y, width, height,
                             SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW), false);
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    const BOOL done = setWindowPosition(hwnd, insertAfter, x, y, width, height, flags, false);
    // Activation is for visible top-level windows that do not refuse it. The visibility test also
    // stops a window that its own procedure destroyed during the change, since an unknown handle
    // counts as not visible.
    if (done && !(flags & (SWP_NOACTIVATE | SWP_HIDEWINDOW)) && !GetAncestor(hwnd, GA_PARENT) &&
        !(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE) && IsWindowVisible(hwnd))
        SetActiveWindow(hwnd);
    return done;
}

// SWP_NOACTIVATE is left out on purpose of the flags, so a visible top-level window is activated
// as well as raised.
BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// Returns whether the window was visible before, not whether the call succeeded.
BOOL ShowWindow(HWND hwnd, int command) {
    DWORD style = 0;
    bool topLevel = false;
    RECT restore{};
    {
        auto& table = WindowTable::instance();
        std::lock_guard lock(table.mutex);
        Window* window = findOrFail(table, hwnd);
        if (!window) return FALSE;
        style = window->style;
        topLevel = !window->parent;
        restore = window->restoreRect;
    }
    // Looks at the window's own bit only, so a child marked visible inside a hidden parent counts
    // as visible, unlike in IsWindowVisible.
    const bool wasVisible = (style & WS_VISIBLE) != 0;
    if (command == SW_HIDE) {
        if (!wasVisible) return FALSE;
        SendMessageW(hwnd, WM_SHOWWINDOW, FALSE, 0);
        setWindowPosition(hwnd, nullptr, 0, 0, 0, 0,
                          SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE, false);
        return TRUE;
    }

    const bool maximize = command == SW_MAXIMIZE;
    const bool minimize = command == SW_MINIMIZE || command == SW_SHOWMINIMIZED || command == SW_SHOWMINNOACTIVE;
    const bool restoreCommand = command == SW_RESTORE || command == SW_SHOWNORMAL || command == SW_SHOWDEFAULT;
    // A window shown while a window it owns is the active one (a dialog it opened before it was
    // shown) leaves the activation there: the dialog waits for the operator, above it.
    const HWND active = GetActiveWindow();
    const bool ownsTheActiveWindow = active && active != hwnd && GetWindow(active, GW_OWNER) == hwnd;
    // SW_SHOWMINIMIZED still activates, while SW_MINIMIZE and SW_SHOWMINNOACTIVE do not. Child
    // windows are never activated here.
    const bool activate = topLevel && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE &&
                          command != SW_SHOWMINNOACTIVE && command != SW_MINIMIZE && !ownsTheActiveWindow;
    // Stays empty when the window keeps its present rectangle.
    std::optional<RECT> target;
    bool stateChange = false;
    {
        auto& table = WindowTable::instance();
        std::lock_guard lock(table.mutex);
        Window* window = findOrFail(table, hwnd);
        if (!window) return FALSE;
        const bool normal = !(window->style & (WS_MAXIMIZE | WS_MINIMIZE));
        // Saved only from the normal state. Minimizing a maximized window would otherwise
        // overwrite the normal rectangle with the full-screen one.
        if ((maximize || minimize) && normal) window->restoreRect = window->rect;
        if (maximize && !(window->style & WS_MAXIMIZE)) {
            window->style = (window->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
            // A maximized child gets the style bit but keeps its rectangle; only a top-level
            // window is stretched over the screen.
            if (topLevel) {
                const SIZE screen = platform::displayBackend().screenSize();
                target = RECT{0, 0, screen.cx, screen.cy};
            }
            stateChange = true;
        } else if (minimize && !(window->style & WS_MINIMIZE)) {
            // Minimizing leaves the rectangle alone; the style bit and the backend's iconic state
            // carry it.
            window->style |= WS_MINIMIZE;
            stateChange = true;
        } else if (restoreCommand && !normal) {
            const bool wasMinimized = window->style & WS_MINIMIZE;
            window->style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
            // A minimized window whose saved rectangle has no width, as when it was never in the
            // normal state, stays where it is instead of shrinking to nothing.
            if (!wasMinimized || !(restore.right == restore.left)) target = window->restoreRect;
            stateChange = true;
        }
    }
    if (!wasVisible) SendMessageW(hwnd, WM_SHOWWINDOW, TRUE, 0);
    UINT flags = SWP_SHOWWINDOW | SWP_NOZORDER | SWP_NOACTIVATE;
    // Without a target the rectangle below is all zeros, and these flags keep it from being
    // applied.
    if (!target) flags |= SWP_NOMOVE | SWP_NOSIZE;
    const RECT r = target.value_or(RECT{});
    // Passing `stateChange` as `forceSize` makes a minimized window report a resize although its
    // rectangle did not change.
    setWindowPosition(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, flags, stateChange);
    // `minimize` is false for maximizing and restoring, which takes the window out of the iconic
    // state in the backend.
    if (topLevel && stateChange) platform::displayBackend().windowIconic(hwnd, minimize);
    if (activate && !(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE)) SetActiveWindow(hwnd);
    return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    Window* window = table.find(hwnd);
    // The window and all its ancestors must have WS_VISIBLE. An unknown handle gives FALSE without
    // setting an error here.
    return window && isShownChain(table, *window) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) { return (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_MINIMIZE) ? TRUE : FALSE; }
BOOL IsZoomed(HWND hwnd) { return (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_MAXIMIZE) ? TRUE : FALSE; }

// Returns TRUE if the window was disabled before the call; FALSE therefore does not mean failure.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    bool wasDisabled = false;
    {
        auto& table = WindowTable::instance();
        std::lock_guard lock(table.mutex);
        Window* window = findOrFail(table, hwnd);
        if (!window) return FALSE;
        wasDisabled = (window->style & WS_DISABLED) != 0;
        // When the window is already in the wanted state, neither focus nor capture is touched and
        // no WM_ENABLE is sent.
        if (wasDisabled == !enable) return wasDisabled ? TRUE : FALSE;
        if (enable) {
            window->style &= ~WS_DISABLED;
        } else {
            window->style |= WS_DISABLED;
        }
    }
    // A disabled window may hold neither focus nor capture, and the same goes for windows inside
    // it. This runs after the mutex is released and before WM_ENABLE.
    if (!enable) {
        const HWND focus = GetFocus();
        if (focus && (focus == hwnd || IsChild(hwnd, focus))) SetFocus(nullptr);
        const HWND capture = GetCapture();
        if (capture && (capture == hwnd || IsChild(hwnd, capture))) ReleaseCapture();
    }
    SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    Window* window = table.find(hwnd);
    // Only the window's own bit counts; a disabled parent does not make its children report as
    // disabled.
    return window && !(window->style & WS_DISABLED) ? TRUE : FALSE;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    Window* window = findOrFail(table, hwnd);
    if (!window) return nullptr;
    switch (flags) {
        // Null for a top-level window, which SetWindowPos uses to tell the two kinds apart.
        case GA_PARENT: return window->parent;
        case GA_ROOT: return topLevelOf(table, *window).handle;
        case GA_ROOTOWNER: {
            // Climbs the parents first and then the owners: for a button in a dialog owned by a
            // main window, GA_ROOT gives the dialog and GA_ROOTOWNER the main window.
            Window* root = &topLevelOf(table, *window);
            while (Window* owner = table.find(root->owner)) root = owner;
            return root->handle;
        }
    }
    return nullptr;
}

// The rectangle's numbers stay the same but now count from the new parent: a top-level window at
// (20, 30) on the screen ends up at (20, 30) in the parent's client area. Null is returned on
// failure, but also when the window was top-level before.
HWND SetParent(HWND hwnd, HWND parent) {
    HWND previous = nullptr;
    bool becameTop = false, leftTop = false;
    {
        auto& table = WindowTable::instance();
        std::lock_guard lock(table.mutex);
        Window* window = findOrFail(table, hwnd);
        Window* newParent = parent ? findOrFail(table, parent) : nullptr;
        if (!window || (parent && !newParent)) return nullptr;
        if (window->threadId != GetCurrentThreadId() || (newParent && newParent->threadId != window->threadId)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        // Refuses the window itself and anything inside it as the new parent. Such a circle would
        // make loops that climb the parents, such as topLevelOf, run forever.
        for (Window* p = newParent; p; p = table.find(p->parent))
            if (p == window) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
        previous = window->parent;
        // Measured while the window still hangs on its old parent, whose buffer must be repainted
        // there.
        const Region before = window->parent ? shownArea(table, *window) : Region();
        if (Window* old = table.find(window->parent)) {
            std::erase(old->children, hwnd);
            invalidateBufferArea(table, topLevelOf(table, *old), before, true);
        } else {
            std::erase(table.topLevelOrder, hwnd);
            // Not set when a top-level window is given a null parent again; it then just moves to
            // the front.
            leftTop = newParent != nullptr;
        }
        // Must be set before the invalidation below, which has to reach the window's new top-level
        // buffer.
        window->parent = newParent ? newParent->handle : nullptr;
        if (newParent) {
            newParent->children.insert(newParent->children.begin(), hwnd);
            // A child paints into the buffer of its top-level window, so its own is dropped.
            window->backBuffer.reset();
            invalidateWholeWindow(table, *window);
        } else {
            table.topLevelOrder.insert(table.topLevelOrder.begin(), hwnd);
            becameTop = previous != nullptr;
            invalidateWholeWindow(table, *window);
        }
    }
    // Only the backend's window goes away or comes into being; the handle stays valid in the table
    // throughout. Both calls wait until the mutex is released.
    if (leftTop) platform::displayBackend().windowDestroyed(hwnd);
    if (becameTop) platform::displayBackend().windowCreated(hwnd);
    return previous;
}

HWND WindowFromPoint(POINT point) { return hitTestAt(point).hwnd; }

HWND ChildWindowFromPoint(HWND parent, POINT point) {
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    Window* window = findOrFail(table, parent);
    if (!window) return nullptr;
    const RECT client = clientRectInWindow(*window);
    // The point is in the parent's client coordinates, and the right and bottom edges are outside:
    // in a client area 94 wide, x = 93 is the last hit.
    if (point.x < 0 || point.y < 0 || point.x >= client.right - client.left || point.y >= client.bottom - client.top)
        return nullptr;
    // Children are listed topmost first, so the first hit is the one in front. Only direct
    // children are searched.
    for (HWND hwnd : window->children) {
        const Window* child = table.find(hwnd);
        if (!child || !(child->style & WS_VISIBLE)) continue;
        // Tests the shape and not just the rectangle, so a point in a cut-out falls through to the
        // next sibling or to the parent.
        if (windowShape(*child).contains(point.x - child->rect.left, point.y - child->rect.top)) return hwnd;
    }
    return parent;
}

BOOL SetWindowTextW(HWND hwnd, const WCHAR* text) {
    if (!IsWindow(hwnd)) return FALSE;
    return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")) ? TRUE : FALSE;
}

BOOL SetWindowTextA(HWND hwnd, const char* text) {
    if (!IsWindow(hwnd)) return FALSE;
    // The text is converted here because a Unicode window expects UTF-16 with WM_SETTEXT; other
    // windows get the bytes as they are.
    if (IsWindowUnicode(hwnd)) {
        const std::u16string wide = platform::utf8ToUtf16(platform::ansiToUtf8(text ? text : ""));
        return SetWindowTextW(hwnd, wide.c_str());
    }
    return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowTextLengthW(HWND hwnd) { return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

int GetWindowTextW(HWND hwnd, WCHAR* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    // Ends the string up front, so the buffer is readable even if the window procedure writes
    // nothing.
    buffer[0] = 0;
    // Each text getter hands over to the other only when the window is of the other kind, so the
    // two cannot call each other endlessly.
    if (!IsWindowUnicode(hwnd)) {
        std::string ansi(static_cast<std::size_t>(GetWindowTextLengthA(hwnd)) * 2 + 1, '\0');
        const int n = GetWindowTextA(hwnd, ansi.data(), static_cast<int>(ansi.size()));
        const std::u16string wide = platform::utf8ToUtf16(platform::ansiToUtf8(ansi.substr(0, static_cast<std::size_t>(n))));
        // One place is kept for the terminator: a text of 10 units with size 5 yields 4 units, a
        // zero at index 4 and the result 4.
        const std::size_t count = std::min(wide.size(), static_cast<std::size_t>(size - 1));
        std::copy_n(wide.begin(), count, buffer);
        buffer[count] = 0;
        return static_cast<int>(count);
    }
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

// For a Unicode window this is an estimate with room for two bytes per UTF-16 unit, so 5 units
// give 10. Use it to size a buffer, not as the exact length.
int GetWindowTextLengthA(HWND hwnd) { return static_cast<int>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0)) * (IsWindowUnicode(hwnd) ? 2 : 1); }

int GetWindowTextA(HWND hwnd, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    if (IsWindowUnicode(hwnd)) {
        std::u16string wide(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, u'\0');
        const int n = GetWindowTextW(hwnd, wide.data(), static_cast<int>(wide.size()));
        // Cutting to the returned count drops the terminator and unused padding before the
        // conversion.
        const std::string ansi = platform::utf8ToAnsi(platform::utf16ToUtf8(wide.substr(0, static_cast<std::size_t>(n))));
        const std::size_t count = std::min(ansi.size(), static_cast<std::size_t>(size - 1));
        std::copy_n(ansi.begin(), count, buffer);
        buffer[count] = 0;
        return static_cast<int>(count);
    }
    return static_cast<int>(SendMessageA(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

// A null region removes the shape, so the window covers its whole rectangle again.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
    std::optional<Region> shape;
    if (region) {
        const auto object = platform::gdi::findRegion(region);
        if (!object) return 0;
        // The shape is copied out first, so the window no longer depends on the handle, which is
        // deleted at the end.
        shape = object->region;
    }
    bool topLevel = false;
    {
        auto& table = WindowTable::instance();
        std::lock_guard lock(table.mutex);
        Window* window = findOrFail(table, hwnd);
        if (!window) return 0;
        // Taken before and after the new shape is set, because pixels the window gives up need
        // repainting as much as those it gains.
        Region area = shownArea(table, *window);
        window->shape = shape;
        area.unite(shownArea(table, *window));
        topLevel = !window->parent;
        if (redraw) invalidateBufferArea(table, topLevelOf(table, *window), area, true);
    }
    // Reached only on success; after a return of 0 the handle still belongs to the caller.
    if (region) DeleteObject(region);  // the window owns the region from now on
    if (topLevel) platform::displayBackend().windowShapeChanged(hwnd);
    return 1;
}

// The caller supplies an existing region, whose contents are replaced by a copy of the shape.
// ERROR also covers a window that has no shape, and the region is then left unchanged.
int GetWindowRgn(HWND hwnd, HRGN region) {
    const auto object = platform::gdi::findRegion(region);
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    Window* window = findOrFail(table, hwnd);
    if (!window || !object || !window->shape) return ERROR;
    object->region = *window->shape;
    return object->region.complexity();
}
