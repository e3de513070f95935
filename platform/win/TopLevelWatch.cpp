// The watch on a top-level window (see TopLevelWatch.h).
#include "platform/win/TopLevelWatch.h"

#include "platform/win/Subclass.h"
#include "platform/win/Window.h"
#include "platform/win/WindowPosition.h"

namespace platform {
namespace {

bool tellsOfAChange(UINT message, LPARAM lParam) {
    if (message == kDesktopStateChangedMessage) return true;
    if (message != WM_WINDOWPOSCHANGED || lParam == 0) return false;
    // The window system marks what did not change (SWP_NOMOVE, SWP_NOSIZE); minimising and
    // restoring count as a change of size.
    const UINT flags = reinterpret_cast<const WINDOWPOS*>(lParam)->flags;
    return !(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE) || (flags & SWP_HIDEWINDOW);
}

}  // namespace

TopLevelWatch::TopLevelWatch(HWND window, std::function<void()> changed)
    : top_(GetAncestor(window, GA_ROOT)) {
    if (!top_ || !changed) return;
    // The closure outlives a call that removes it from inside (Subclass.h), so `changed` may end
    // the watch.
    subclass_ = addSubclass(top_, [changed = std::move(changed)](HWND hwnd, UINT message, WPARAM wParam,
                                                                  LPARAM lParam) {
        const LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
        if (tellsOfAChange(message, lParam)) changed();
        return result;
    });
}

TopLevelWatch::~TopLevelWatch() {
    if (subclass_) removeSubclass(top_, subclass_);
}

}  // namespace platform
