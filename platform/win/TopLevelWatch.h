// A watch on the top-level window that holds a window, for a popup placed by where that window
// lies on the screen (a tooltip under the pointer that rests on a control): the popup is told when
// the top-level window moves, changes size, is hidden or minimised, or the desktop changes its
// state on its own (the window manager minimised it: kDesktopStateChangedMessage), since it
// would stay behind at the old place otherwise. Owner thread of the window; ends with the object.
#pragma once

#include "platform/base/WinTypes.h"

#include <functional>

// Posted to a top-level window when the desktop changed its state on its own (minimised, hid or
// restored it), which the window's position need not show. (Below WM_USER, beside the loop's own
// 0x03F0 and the desktop frame's 0x03F1.)
constexpr UINT kDesktopStateChangedMessage = 0x03F2;

namespace platform {

class TopLevelWatch {
public:
    // Watches the top-level window of `window`: `changed` is called after that window has taken
    // each message that tells of such a change. The call may end the watch.
    TopLevelWatch(HWND window, std::function<void()> changed);
    ~TopLevelWatch();
    TopLevelWatch(const TopLevelWatch&) = delete;
    TopLevelWatch& operator=(const TopLevelWatch&) = delete;

private:
    HWND top_ = nullptr;
    UINT_PTR subclass_ = 0;
};

}  // namespace platform
