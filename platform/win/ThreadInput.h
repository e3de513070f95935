// The input state of one thread (internal to platform/win): focus, activation, capture, leave
// tracking, key states and what double clicks and TranslateMessage remember. Owned by the
// thread's loop; read and changed on that thread only.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/win/Messages.h"

#include <array>
#include <string>

namespace platform::detail {

struct ThreadInput {
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    HWND tracking = nullptr;  // TrackMouseEvent TME_LEAVE: waits for the pointer to leave it
    HWND pointerWindow = nullptr;  // under the pointer at the last mouse event routed
    bool pointerInClient = false;
    std::array<BYTE, 256> keys{};

    // The last button press, for double clicks.
    HWND lastPressWindow = nullptr;
    UINT lastPressMessage = 0;
    DWORD lastPressTime = 0;
    POINT lastPressPoint;
    bool lastPressWasDouble = false;

    // The characters of the last key press routed, for TranslateMessage.
    MSG lastKeyDown;
    std::u16string lastKeyText;
};

// The calling thread's input state; null on a thread that is ending.
ThreadInput* threadInput();

// Whether `hwnd` is a live window of the calling thread (else the last error says why: a stale
// handle, or a window of another thread). Focus, capture and tracking take only such windows.
bool isOwnWindow(HWND hwnd);

}  // namespace platform::detail
