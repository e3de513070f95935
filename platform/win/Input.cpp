// The pointer, mouse capture, leave tracking and key states.
#include "platform/win/Input.h"

#include "platform/thread/LastError.h"
#include "platform/thread/Thread.h"
#include "platform/win/DisplayBackend.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/PointerState.h"
#include "platform/win/ThreadInput.h"
#include "platform/win/Timers.h"
#include "platform/win/Window.h"
#include "platform/win/WindowGeometry.h"
#include "platform/win/WindowPosition.h"
#include "platform/win/WindowSystem.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

using namespace platform::detail;

namespace platform::detail {
namespace {

// Keeps one pointer for the process (position, confinement, cursor) behind a mutex, while key
// states, capture and leave tracking live in each thread's ThreadInput. Hit testing copies the
// candidate windows under the window table's lock and asks them WM_NCHITTEST only after releasing
// it, since their procedures may call back into the window system. Calls that change the pointer
// or the capture update the state first and then tell the display backend. SetCursorPos also
// queues a raw mouse move, so that windows learn of it through the message loop.
struct Pointer {
    std::mutex mutex;
    POINT position;
    std::optional<RECT> clip;
    HCURSOR cursor = nullptr;
};

// Created on first use and never deleted, so it stays usable for threads that still run while the
// process exits.
Pointer& pointer() {
    static Pointer* const instance = new Pointer();
    return *instance;
}

// Right and bottom are exclusive: with a clip from 100 to 200, an x of 250 becomes 199. The inner
// maximum keeps the upper bound from falling below the lower one for an empty clip, which
// std::clamp does not allow; the pointer is then held at the left or top edge.
POINT confine(POINT p, const std::optional<RECT>& clip) {
    if (!clip) return p;
    return POINT{std::clamp<LONG>(p.x, clip->left, std::max(clip->left, clip->right - 1)),
                 std::clamp<LONG>(p.y, clip->top, std::max(clip->top, clip->bottom - 1))};
}

// The window candidates at a point below `parent` (its children, topmost first), read under the
// table's lock.
std::vector<HWND> childrenAt(HWND parent, POINT screen) {
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    std::vector<HWND> result;
    Window* window = table.find(parent);
    if (!window) return result;
    const POINT clientOrigin = clientOriginOnScreen(table, *window);
    const RECT client = clientRectInWindow(*window);
    // Child rectangles are relative to the parent's client area, so the point is converted before
    // the comparison. A point on the parent's frame has no child candidates.
    const POINT local{screen.x - clientOrigin.x, screen.y - clientOrigin.y};
    if (local.x < 0 || local.y < 0 || local.x >= client.right - client.left || local.y >= client.bottom - client.top)
        return result;
    for (HWND hwnd : window->children) {
        const Window* child = table.find(hwnd);
        // A disabled child is passed over, so the point falls to a sibling beneath it or to the
        // parent.
        if (!child || !(child->style & WS_VISIBLE) || (child->style & WS_DISABLED)) continue;
        if (windowShape(*child).contains(local.x - child->rect.left, local.y - child->rect.top))
            result.push_back(hwnd);
    }
    return result;
}

// The deepest window under the point inside `window` (which contains it), or nothing when every
// candidate, the window included, answers HTTRANSPARENT.
PointerHit descend(HWND hwnd, POINT screen) {
    // Children are asked before their parent, and the first branch with an answer wins. A child
    // that is transparent throughout lets the search go on to the next sibling.
    for (HWND child : childrenAt(hwnd, screen)) {
        const PointerHit hit = descend(child, screen);
        if (hit.hwnd) return hit;
    }
    // The window's procedure runs here and may destroy the window, hence the check afterwards.
    const LRESULT code = SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    if (code == HTTRANSPARENT || !IsWindow(hwnd)) return {};
    return PointerHit{hwnd, code};
}

}  // namespace

POINT pointerPosition() {
    std::lock_guard lock(pointer().mutex);
    return pointer().position;
}

// Returns where the pointer really ended up, which differs from the request when a clip is set.
POINT movePointer(POINT to) {
    std::lock_guard lock(pointer().mutex);
    pointer().position = confine(to, pointer().clip);
    return pointer().position;
}

std::optional<RECT> pointerClip() {
    std::lock_guard lock(pointer().mutex);
    return pointer().clip;
}

// A new clip takes effect at once: a pointer outside it is moved inside under the same lock, so no
// reader sees a position that breaks the clip.
void setPointerClip(std::optional<RECT> clip) {
    std::lock_guard lock(pointer().mutex);
    pointer().clip = clip;
    pointer().position = confine(pointer().position, clip);
}

HCURSOR currentCursor() {
    std::lock_guard lock(pointer().mutex);
    return pointer().cursor;
}

HCURSOR exchangeCursor(HCURSOR cursor) {
    std::lock_guard lock(pointer().mutex);
    return std::exchange(pointer().cursor, cursor);
}

// Tries this thread's visible, not minimized top-level windows in the table's order. One that is
// transparent throughout gives way to the next, and an empty hit means that none of them took the
// point.
PointerHit hitTestAt(POINT screen) {
    std::vector<HWND> tops;
    {
        auto& table = WindowTable::instance();
        std::lock_guard lock(table.mutex);
        for (HWND hwnd : table.topLevelOrder) {
            const Window* top = table.find(hwnd);
            // Only this thread's windows: a hit test must not wait on another thread's loop.
            if (!top || top->threadId != GetCurrentThreadId() || !(top->style & WS_VISIBLE) ||
                (top->style & WS_MINIMIZE))
                continue;
            if (windowShape(*top).contains(screen.x - top->rect.left, screen.y - top->rect.top)) tops.push_back(hwnd);
        }
    }
    for (HWND top : tops) {
        const PointerHit hit = descend(top, screen);
        if (hit.hwnd) return hit;
    }
    return {};
}

}  // namespace platform::detail

SHORT GetKeyState(int virtualKey) {
    ThreadInput* input = threadInput();
    if (!input || virtualKey < 0 || virtualKey > 255) return 0;
    const BYTE state = input->keys[static_cast<std::size_t>(virtualKey)];
    // A stored 0x81, down and toggled, becomes 0x8001, which is negative as a SHORT; callers can
    // therefore test for a pressed key with less than 0.
    return static_cast<SHORT>(((state & 0x80) ? 0x8000 : 0) | (state & 0x01));
}

// Reads the same per-thread state as GetKeyState and drops the toggle bit.
SHORT GetAsyncKeyState(int virtualKey) { return static_cast<SHORT>(GetKeyState(virtualKey) & 0x8000); }

BOOL GetKeyboardState(BYTE* keyState) {
    ThreadInput* input = threadInput();
    if (!input || !keyState) return FALSE;
    // Copies the whole key table, so the caller's buffer must be as large as that table.
    std::memcpy(keyState, input->keys.data(), input->keys.size());
    return TRUE;
}

BOOL SetKeyboardState(const BYTE* keyState) {
    ThreadInput* input = threadInput();
    if (!input || !keyState) return FALSE;
    std::memcpy(input->keys.data(), keyState, input->keys.size());
    return TRUE;
}

HWND SetCapture(HWND hwnd) {
    ThreadInput* input = threadInput();
    if (!input || !isOwnWindow(hwnd)) return nullptr;
    // A capture window that has since been destroyed counts as none, so it is neither told nor
    // returned.
    const HWND old = IsWindow(input->capture) ? input->capture : nullptr;
    if (old == hwnd) return old;
    // Set before the message goes out, so the losing window already sees the new owner if it calls
    // GetCapture in its handler.
    input->capture = hwnd;
    if (old) SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    platform::displayBackend().captureChanged(GetAncestor(hwnd, GA_ROOT));
    return old;
}

BOOL ReleaseCapture() {
    ThreadInput* input = threadInput();
    if (!input) return FALSE;
    const HWND old = input->capture;
    // Cleared before the message for the same reason as in SetCapture. Releasing when nothing is
    // captured still succeeds.
    input->capture = nullptr;
    if (old && IsWindow(old)) {
        SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
        platform::displayBackend().captureChanged(nullptr);
    }
    return TRUE;
}

HWND GetCapture() {
    ThreadInput* input = threadInput();
    return input && IsWindow(input->capture) ? input->capture : nullptr;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track) {
    ThreadInput* input = threadInput();
    if (!input || !track || track->cbSize < sizeof(TRACKMOUSEEVENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A query comes before the other flags and overwrites the caller's structure without changing
    // the request.
    if (track->dwFlags & TME_QUERY) {
        const bool tracking = IsWindow(input->tracking);
        track->dwFlags = tracking ? TME_LEAVE : 0;
        track->hwndTrack = tracking ? input->tracking : nullptr;
        track->dwHoverTime = 0;
        return TRUE;
    }
    if (track->dwFlags & (TME_HOVER | TME_NONCLIENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!(track->dwFlags & TME_LEAVE)) return TRUE;
    if (track->dwFlags & TME_CANCEL) {
        // Only the window that holds the request can end it; cancelling for another window changes
        // nothing and still succeeds.
        if (input->tracking == track->hwndTrack) input->tracking = nullptr;
        return TRUE;
    }
    if (!isOwnWindow(track->hwndTrack)) return FALSE;
    // A thread has a single tracking slot, so a request for a second window replaces the first.
    if (input->pointerWindow == track->hwndTrack && input->pointerInClient) {
        input->tracking = track->hwndTrack;
    } else {
        // The pointer is not over the window now: it has left already.
        PostMessageW(track->hwndTrack, WM_MOUSELEAVE, 0, 0);
        if (input->tracking == track->hwndTrack) input->tracking = nullptr;
    }
    return TRUE;
}

BOOL GetCursorPos(POINT* point) {
    if (!point) return FALSE;
    *point = pointerPosition();
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    // The backend and the queued event both get the confined position, not the one asked for.
    const POINT at = movePointer(POINT{x, y});
    platform::displayBackend().pointerMoved(at);
    RawInput move;
    move.kind = RawInput::Kind::MouseMove;
    move.point = at;
    move.time = GetTickCount();
    queueInput(move);
    return TRUE;
}

BOOL ClipCursor(const RECT* rect) {
    std::optional<RECT> clip;
    // Puts swapped edges in order: left 200 and right 100 become 100 and 200, as confine expects.
    if (rect) clip = RECT{std::min(rect->left, rect->right), std::min(rect->top, rect->bottom),
                          std::max(rect->left, rect->right), std::max(rect->top, rect->bottom)};
    setPointerClip(clip);
    platform::displayBackend().clipChanged(clip ? &*clip : nullptr);
    return TRUE;
}

BOOL GetClipCursor(RECT* rect) {
    if (!rect) return FALSE;
    if (const auto clip = pointerClip()) {
        *rect = *clip;
    } else {
        // Without a clip the whole screen is reported, so the caller cannot tell a free pointer
        // from one confined to the full screen.
        const SIZE screen = platform::displayBackend().screenSize();
        *rect = RECT{0, 0, screen.cx, screen.cy};
    }
    return TRUE;
}

UINT GetDoubleClickTime() { return 500; }
