// The frame and title bar that the desktop draws around a top-level window with a caption.
//
// A window's rectangle here is what the program draws: a top-level window with a caption gets
// its title bar and frame from the desktop's window manager, outside that rectangle (Height of
// a form is its inside). A window laid out by its whole height, frame and title bar included,
// asks what the frame takes (a dialog whose folded height must end above a box it hides). A
// window manager that answers late still has its say: the window is told (kDesktopFrameKnownMessage).
// Owner thread of the window.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/win/PrivateMessages.h"

namespace platform {

struct DesktopFrame {
    LONG left = 0, top = 0, right = 0, bottom = 0;  // pixels on each side
};

// The frame around `window`: as its window manager reports it (or foretells it for a window
// not shown yet); where none frames windows (headless, a bare X server), the frame of the
// window system's own metrics, a title bar of SM_CYCAPTION and a dialog frame of
// SM_CXDLGFRAME / SM_CYDLGFRAME on every side, so a layout made for a framed window keeps its
// proportions there. Nothing for a child window or a window without a caption.
DesktopFrame desktopFrameOf(HWND window);

// The messages a top-level window gets when the frame is known late (kDesktopFrameKnownMessage)
// and when a window manager has taken it (kDesktopTookWindowMessage): PrivateMessages.h.

}  // namespace platform
