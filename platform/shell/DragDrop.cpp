// Drop targets and drags (see DragDrop.h).
#include "platform/shell/DragDrop.h"

#include <map>
#include <mutex>

#include "platform/win/Input.h"
#include "platform/win/PreTranslate.h"
#include "platform/win/Window.h"
#include "platform/win/WindowPosition.h"

namespace platform {

namespace {

// The map holds bare pointers: a target must outlive its registration, and the registry neither
// deletes nor copies it. The mutex guards the map alone and is not held while a target is called.
struct Registry {
    std::mutex mutex;
    std::map<HWND, DropTarget*> targets;
};

Registry& registry() {
    static auto* r = new Registry;  // lives for the process: windows may go at exit
    return *r;
}

// Copies the pointer out and lets go of the lock before returning, so a target that registers or
// revokes a window from inside dragOver or drop does not lock the same std::mutex twice.
DropTarget* registeredTarget(HWND hwnd) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.targets.find(hwnd);
    return it == r.targets.end() ? nullptr : it->second;
}

// The high bit says the key is down; the low bit is the toggle state and is masked out.
bool held(int virtualKey) { return (GetKeyState(virtualKey) & 0x8000) != 0; }

DWORD keysNow() {
    DWORD keys = 0;
    if (held(VK_LBUTTON)) keys |= MK_LBUTTON;
    if (held(VK_RBUTTON)) keys |= MK_RBUTTON;
    if (held(VK_MBUTTON)) keys |= MK_MBUTTON;
    if (held(VK_SHIFT)) keys |= MK_SHIFT;
    if (held(VK_CONTROL)) keys |= MK_CONTROL;
    return keys;
}

// Ctrl asks for a copy, Shift for a move; otherwise a move, a copy or a link, the first allowed.
DWORD proposedEffect(DWORD keys, DWORD allowed) {
    // With both keys held neither line applies and the plain order below decides. A wish the
    // source does not allow falls through too: Shift with copy and link allowed (1 | 4) finds no
    // move and ends as a copy.
    if ((keys & MK_CONTROL) && !(keys & MK_SHIFT) && (allowed & DROPEFFECT_COPY)) return DROPEFFECT_COPY;
    if ((keys & MK_SHIFT) && !(keys & MK_CONTROL) && (allowed & DROPEFFECT_MOVE)) return DROPEFFECT_MOVE;
    for (DWORD effect : {DROPEFFECT_MOVE, DROPEFFECT_COPY, DROPEFFECT_LINK})
        if (allowed & effect) return effect;
    return DROPEFFECT_NONE;
}

// The target the pointer is over during one drag.
struct Hover {
    HWND window = nullptr;
    DropTarget* target = nullptr;

    // The target still stands (its window may have gone, or revoked it).
    DropTarget* live() const { return target && registeredTarget(window) == target ? target : nullptr; }

    // Window and target are compared together, so a window that was revoked and registered again
    // with another target counts as a new one. A new target gets Enter alone for that move, and
    // Over from the next. Each answer is cut to what the source allows: 3 (copy and move) from a
    // target becomes 1 when only copy is allowed.
    DWORD moveTo(DragData& data, POINT screen, DWORD keys, DWORD allowed) {
        const auto [hwnd, found] = dropTargetAt(screen);
        const DWORD effect = proposedEffect(keys, allowed);
        if (hwnd != window || found != target) {
            // Must come before the two assignments: leave finds the old target through these
            // fields, then clears them.
            leave(data, screen, keys, allowed);
            window = hwnd;
            target = found;
            return found ? found->dragOver(data, screen, keys, allowed, effect, DragState::Enter) & allowed
                         : DROPEFFECT_NONE;
        }
        DropTarget* current = live();
        return current ? current->dragOver(data, screen, keys, allowed, effect, DragState::Over) & allowed
                       : DROPEFFECT_NONE;
    }
    void leave(DragData& data, POINT screen, DWORD keys, DWORD allowed) {
        // A target revoked in the meantime hears no Leave, since its pointer may no longer be
        // valid.
        if (DropTarget* current = live())
            current->dragOver(data, screen, keys, allowed, DROPEFFECT_NONE, DragState::Leave);
        window = nullptr;
        target = nullptr;
    }
    DWORD drop(DragData& data, POINT screen, DWORD keys, DWORD allowed) {
        // The target under the drop point, even when no move came there first.
        const auto [hwnd, found] = dropTargetAt(screen);
        // Gives a target that was never entered its Enter before the drop. The answer is ignored,
        // because the drop itself reports the effect taken.
        if (hwnd != window || found != target) moveTo(data, screen, keys, allowed);
        // Looked up before the fields are cleared, and they are cleared before the call, so
        // whatever drop() sets off finds this hover already empty.
        DropTarget* current = live();
        window = nullptr;
        target = nullptr;
        return current ? current->drop(data, screen, keys, allowed, proposedEffect(keys, allowed)) & allowed
                       : DROPEFFECT_NONE;
    }
};

// The drag inside the program that runs now.
struct ActiveDrag {
    HWND from = nullptr;
    // Shared ownership keeps data and source alive until the drag object goes, even when the
    // caller of beginDrag drops its own pointers.
    std::shared_ptr<DragData> data;
    std::shared_ptr<DragSource> source;
    DWORD allowed = 0;
    DWORD buttons = 0;  // the MK_ buttons that were held when it started
    Hover hover;
};

// A null pointer means that no drag runs; beginDrag fills it and finish empties it.
std::unique_ptr<ActiveDrag>& activeDrag() {
    static std::unique_ptr<ActiveDrag> drag;
    return drag;
}

POINT cursor() {
    POINT p{};
    GetCursorPos(&p);
    return p;
}

void update() {
    ActiveDrag* drag = activeDrag().get();
    if (!drag) return;
    const DWORD effect = drag->hover.moveTo(*drag->data, cursor(), keysNow(), drag->allowed);
    // A target may have called cancelDrag while it was answering. The source gets feedback only
    // when the same drag is still the running one, so none follows completed.
    if (activeDrag().get() == drag) drag->source->giveFeedback(effect);
}

void finish(bool dropIt) {
    // Moving the drag out first makes dragInProgress false for the callbacks below, and a nested
    // cancelDrag returns at the null check instead of ending the drag twice.
    std::unique_ptr<ActiveDrag> drag = std::move(activeDrag());
    if (!drag) return;
    // Another window may have taken the capture since the start; it keeps it.
    if (GetCapture() == drag->from) ReleaseCapture();
    DWORD effect = DROPEFFECT_NONE;
    // The button whose release causes the drop no longer reads as held, so the buttons from the
    // start are added back for the target to see which one dragged.
    if (dropIt) effect = drag->hover.drop(*drag->data, cursor(), keysNow() | drag->buttons, drag->allowed);
    else drag->hover.leave(*drag->data, cursor(), keysNow(), drag->allowed);
    drag->source->completed(effect);
}

// Turns a button-up message into its MK_ bit, for comparison with the buttons noted at the start.
DWORD buttonOf(UINT message) {
    switch (message) {
        case WM_LBUTTONUP: return MK_LBUTTON;
        case WM_RBUTTONUP: return MK_RBUTTON;
        case WM_MBUTTONUP: return MK_MBUTTON;
        default: return 0;
    }
}

// While a drag runs, the pointer and the keys belong to it.
bool dragFilter(MSG& msg) {
    if (!activeDrag()) return false;
    switch (msg.message) {
        case WM_MOUSEMOVE: update(); return true;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            // Releasing any button held at the start drops; another button's release is swallowed.
            // In a drag begun with the left button, a right click changes nothing.
            if (buttonOf(msg.message) & activeDrag()->buttons) finish(true);
            return true;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDBLCLK:
        case WM_MOUSEWHEEL: return true;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // Ctrl and Shift change the proposed effect while the pointer rests, so the target is
            // asked again at once, here and on key-up.
            if (msg.wParam == VK_ESCAPE) finish(false);
            else if (msg.wParam == VK_CONTROL || msg.wParam == VK_SHIFT) update();
            return true;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            if (msg.wParam == VK_CONTROL || msg.wParam == VK_SHIFT) update();
            return true;
        case WM_CHAR:
        case WM_SYSCHAR: return true;
        default: return false;
    }
}

// Kept apart from the hover in ActiveDrag, so a drag from another program and one inside this
// program do not mix up their enter and leave states.
Hover& desktopHover() {
    static Hover hover;
    return hover;
}

}  // namespace

std::pair<HWND, DropTarget*> dropTargetAt(POINT screen) {
    // Goes from the innermost window outwards, so the nearest registered window wins over its
    // parents.
    for (HWND hwnd = WindowFromPoint(screen); hwnd != nullptr; hwnd = GetAncestor(hwnd, GA_PARENT)) {
        if (DropTarget* target = registeredTarget(hwnd)) return {hwnd, target};
        // A window reported as its own parent would otherwise keep the loop going for ever.
        if (GetAncestor(hwnd, GA_PARENT) == hwnd) break;
    }
    return {nullptr, nullptr};
}

bool beginDrag(HWND from, std::shared_ptr<DragData> data, std::shared_ptr<DragSource> source, DWORD allowed) {
    if (activeDrag() || !data || !source || allowed == DROPEFFECT_NONE || !IsWindow(from)) return false;
    // Noted now because the release of any of these ends the drag; without one, no release could.
    const DWORD buttons = keysNow() & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON);
    if (buttons == 0) return false;
    // One filter for the thread, in place for good: it answers only while a drag runs.
    static const PreTranslateHook hook(dragFilter);
    auto drag = std::make_unique<ActiveDrag>();
    drag->from = from;
    drag->data = std::move(data);
    drag->source = std::move(source);
    drag->allowed = allowed;
    drag->buttons = buttons;
    // Has to be in place before update, which works on the running drag.
    activeDrag() = std::move(drag);
    SetCapture(from);
    // Lets the target under the pointer hear Enter, and the source its first feedback, without
    // waiting for a move.
    update();
    return true;
}

bool dragInProgress() { return activeDrag() != nullptr; }

void cancelDrag() { finish(false); }

namespace detail {

DWORD desktopDragOver(DragData& data, POINT screen, DWORD allowed) {
    return desktopHover().moveTo(data, screen, keysNow(), allowed);
}

// The caller passes no position or effects here, so the present pointer stands in and no effect is
// allowed; a Leave has no answer to use.
void desktopDragLeave(DragData& data) { desktopHover().leave(data, cursor(), keysNow(), DROPEFFECT_NONE); }

DWORD desktopDrop(DragData& data, POINT screen, DWORD allowed) {
    return desktopHover().drop(data, screen, keysNow(), allowed);
}

}  // namespace detail

}  // namespace platform

HRESULT RegisterDragDrop(HWND hwnd, platform::DropTarget* target) {
    if (!IsWindow(hwnd) || target == nullptr) return DRAGDROP_E_INVALIDHWND;
    platform::Registry& r = platform::registry();
    std::lock_guard lock(r.mutex);
    // emplace leaves an existing entry untouched, so a window must be revoked before it can get
    // another target.
    if (!r.targets.emplace(hwnd, target).second) return DRAGDROP_E_ALREADYREGISTERED;
    return S_OK;
}

// Sends no Leave. A hover that still holds the target notices through live(), which looks in the
// registry before each call.
HRESULT RevokeDragDrop(HWND hwnd) {
    platform::Registry& r = platform::registry();
    std::lock_guard lock(r.mutex);
    return r.targets.erase(hwnd) ? S_OK : DRAGDROP_E_NOTREGISTERED;
}
