// A watch on the top-level window that holds a window, for a popup placed by where that window
// lies on the screen (a tooltip under the pointer that rests on a control): the popup is told when
// the top-level window moves, changes size, is hidden or minimised, or the desktop changes its
// state on its own (the window manager minimised it: kDesktopStateChangedMessage), since it
// would stay behind at the old place otherwise. Owner thread of the window; ends with the object.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/win/PrivateMessages.h"

#include <functional>

using platform::kDesktopStateChangedMessage;  // PrivateMessages.h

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
