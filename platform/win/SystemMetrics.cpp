// System sizes (see SystemMetrics.h).
#include "platform/win/SystemMetrics.h"

#include "platform/win/DisplayBackend.h"

// Only the screen sizes come from the display backend, asked anew on each call; the rest are
// constants that need no display.
int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN:
        case SM_CXFULLSCREEN:
        case SM_CXMAXIMIZED:
        // Full-screen, maximized and virtual widths all equal the screen width: nothing is
        // deducted for captions or borders, and the virtual screen spans the single monitor
        // reported below.
        case SM_CXVIRTUALSCREEN: return platform::displayBackend().screenSize().cx;
        case SM_CYSCREEN:
        case SM_CYFULLSCREEN:
        case SM_CYMAXIMIZED:
        case SM_CYVIRTUALSCREEN: return platform::displayBackend().screenSize().cy;
        case SM_CXVSCROLL:
        case SM_CYHSCROLL: return 17;
        case SM_CYCAPTION: return 23;
        case SM_CXBORDER:
        case SM_CYBORDER: return 1;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME: return 3;
        case SM_CXICON:
        case SM_CYICON:
        case SM_CXCURSOR:
        case SM_CYCURSOR: return 32;
        case SM_CYMENU: return 20;
        case SM_CXDOUBLECLK:
        case SM_CYDOUBLECLK: return 4;
        case SM_CXEDGE:
        case SM_CYEDGE: return 2;
        case SM_CXSMICON:
        case SM_CYSMICON: return 16;
        case SM_CMONITORS: return 1;
        // No last error is set here, so the 0 is the caller's only sign of an unknown index.
        default: return 0;
    }
}
