// The desktop's frame around a captioned window (DesktopFrame.h).
#include "platform/win/DesktopFrame.h"

#include "platform/win/DisplayBackend.h"
#include "platform/win/SystemMetrics.h"
#include "platform/win/Window.h"

namespace platform {

DesktopFrame desktopFrameOf(HWND window) {
    if (!IsWindow(window)) return {};
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    // WS_CAPTION consists of two style bits, so the whole mask is compared; a window with only a
    // border has one of them and gets no frame.
    if ((style & WS_CAPTION) != WS_CAPTION || (style & WS_CHILD)) return {};
    if (const auto reported = displayBackend().desktopFrame(window))
        return DesktopFrame{reported->left, reported->top, reported->right, reported->bottom};
    const LONG side = GetSystemMetrics(SM_CXDLGFRAME);
    const LONG edge = GetSystemMetrics(SM_CYDLGFRAME);
    // The top carries title bar plus edge: metrics of 20 and 3 give 23 above, 3 below.
    return DesktopFrame{side, GetSystemMetrics(SM_CYCAPTION) + edge, side, edge};
}

}  // namespace platform
