// Drag and drop: windows that take drops (RegisterDragDrop), drags between the program's own
// windows, and drops that come from other programs on the desktop.
//
// A drop target is registered for a window; the pointer over that window or any window inside
// it (as hit testing finds it, so a transparent part lets the drop through to what lies below)
// reaches the target. During a drag the target hears the pointer enter, move over and leave
// (dragOver with the state) and finally the drop; each answers the effect it would take, one of
// those the source allows.
//
// A drag inside the program starts with beginDrag while a mouse button is held: it takes the
// capture and goes on as the pointer moves, without a loop of its own (so input injected by a
// test or a real pointer drive it alike). Releasing the button drops on the target under the
// pointer, Esc cancels; the source hears the effect each time the target answers (giveFeedback)
// and at the end (completed, DROPEFFECT_NONE when cancelled or nothing took the drop). Ctrl asks
// for a copy, Shift for a move.
//
// Drops from other programs come through the display backend (XDND under X11) with their data
// as a DragData whose file names are fetched when asked for; see detail::desktopDrag*.
// User-interface thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/WinTypes.h"

constexpr DWORD DROPEFFECT_NONE = 0;
constexpr DWORD DROPEFFECT_COPY = 1;
constexpr DWORD DROPEFFECT_MOVE = 2;
constexpr DWORD DROPEFFECT_LINK = 4;

constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = static_cast<HRESULT>(0x80040101u);
constexpr HRESULT DRAGDROP_E_NOTREGISTERED = static_cast<HRESULT>(0x80040100u);
constexpr HRESULT DRAGDROP_E_INVALIDHWND = static_cast<HRESULT>(0x80040102u);

namespace platform {

// What is dragged. Formats are clipboard formats (Clipboard.h).
class DragData {
public:
    virtual ~DragData() = default;
    virtual bool hasFormat(UINT format) = 0;
    // The dragged files' names (UTF-8); empty when it holds none.
    virtual std::vector<std::string> files() = 0;
    // The dragged text, when it holds some.
    virtual std::optional<std::string> text() { return std::nullopt; }
};

enum class DragState { Enter = 0, Leave = 1, Over = 2 };

class DropTarget {
public:
    virtual ~DropTarget() = default;
    // The pointer entered, moves over or left (the answer is not looked at) the target's window;
    // `screen` is the pointer, `keys` the MK_ buttons and keys held, `effect` what the platform
    // proposes (Ctrl: copy, Shift: move, else the first the source allows). Returns the effect
    // the target would take.
    virtual DWORD dragOver(DragData& data, POINT screen, DWORD keys, DWORD allowed, DWORD effect, DragState state) = 0;
    // The drop; returns the effect taken.
    virtual DWORD drop(DragData& data, POINT screen, DWORD keys, DWORD allowed, DWORD effect) = 0;
};

// The source of a drag inside the program.
class DragSource {
public:
    virtual ~DragSource() = default;
    // The target's answer while the pointer moves (DROPEFFECT_NONE outside targets).
    virtual void giveFeedback(DWORD effect) { (void)effect; }
    // The drag ended with `effect` (DROPEFFECT_NONE: cancelled or not taken).
    virtual void completed(DWORD effect) = 0;
};

// The target of the window under a screen point and the window it is registered for.
std::pair<HWND, DropTarget*> dropTargetAt(POINT screen);

// Starts a drag from `from` (it takes the capture); false (nothing starts) when a drag runs
// already, no effect is allowed or no mouse button is held.
bool beginDrag(HWND from, std::shared_ptr<DragData> data, std::shared_ptr<DragSource> source, DWORD allowed);
bool dragInProgress();
// Ends a running drag as if Esc was pressed.
void cancelDrag();

namespace detail {
// A drag of another program over the program's windows (the display backend's side): the
// pointer at `screen` over whatever target lies there; the target it left hears that.
DWORD desktopDragOver(DragData& data, POINT screen, DWORD allowed);
void desktopDragLeave(DragData& data);
// The drop at `screen`; the effect the target took (DROPEFFECT_NONE: none took it).
DWORD desktopDrop(DragData& data, POINT screen, DWORD allowed);
}  // namespace detail

}  // namespace platform

HRESULT RegisterDragDrop(HWND hwnd, platform::DropTarget* target);
HRESULT RevokeDragDrop(HWND hwnd);
