// The pointer of the process (internal to platform/win): where it is, the rectangle it is
// confined to, and the cursor it shows. Guarded by its own mutex; any thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <optional>

namespace platform::detail {

POINT pointerPosition();
// Moves the pointer (within the confinement) and returns where it went.
POINT movePointer(POINT to);
std::optional<RECT> pointerClip();
void setPointerClip(std::optional<RECT> clip);
HCURSOR currentCursor();
// Returns the previous cursor.
HCURSOR exchangeCursor(HCURSOR cursor);

// The window that gets the pointer at a screen point, and its hit-test answer (HTNOWHERE when
// no window of ours lies there). Sends WM_NCHITTEST.
struct PointerHit {
    HWND hwnd = nullptr;
    LRESULT hitTest = 0;
};
PointerHit hitTestAt(POINT screen);

}  // namespace platform::detail
