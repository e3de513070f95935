// The numbers of the messages the platform layer sends itself, in one list so that no two take
// the same number. All lie below WM_USER, where no program's own message can take them.
#pragma once

#include "platform/base/WinTypes.h"

namespace platform {

// The thread message that carries a PostedCall (wParam: its id).
constexpr UINT kPostedCallMessage = 0x03F0;

// Posted to a top-level window when its window manager reports the frame after desktopFrameOf
// stopped waiting for the answer and gave a guess: what the window's layout took from the frame
// can be taken again.
constexpr UINT kDesktopFrameKnownMessage = 0x03F1;

// Posted to a top-level window once a window manager has taken it into its frame and is done
// placing and sizing it as it does with a window it takes: also one that starts after the window
// showed, whose size then differs from what the window had before.
constexpr UINT kDesktopTookWindowMessage = 0x03F2;

// Posted to a top-level window when the desktop changed its state on its own (minimised, hid or
// restored it), which the window's position need not show.
constexpr UINT kDesktopStateChangedMessage = 0x03F3;

}  // namespace platform
