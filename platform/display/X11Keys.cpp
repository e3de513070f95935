/*
 * Maps X key symbols to virtual-key codes and tells which symbols count as extended keys. Both
 * functions look only at the symbol passed in, so they keep no state and need no order of calls.
 * The first merges keys that the second tells apart: XK_Home and XK_KP_Home both become VK_HOME,
 * but only XK_Home is extended, so a caller must keep the original symbol to ask both questions.
 */
#include "platform/display/X11Keys.h"

#include "platform/win/Input.h"

#include <X11/keysym.h>

namespace platform::display {

UINT virtualKeyOfKeysym(unsigned long sym) {
    // Works by offset, as both sides number the letters consecutively: XK_c is 2 past XK_a and
    // gives 'A' + 2, 'C'.
    if (sym >= XK_a && sym <= XK_z) return static_cast<UINT>('A' + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z) return static_cast<UINT>('A' + (sym - XK_A));
    if (sym >= XK_0 && sym <= XK_9) return static_cast<UINT>('0' + (sym - XK_0));
    if (sym >= XK_F1 && sym <= XK_F24) return VK_F1 + static_cast<UINT>(sym - XK_F1);
    // The keypad's digit symbols come with Num Lock on; with it off the same keys send XK_KP_Home
    // and the like, which the switch turns into navigation keys.
    if (sym >= XK_KP_0 && sym <= XK_KP_9) return VK_NUMPAD0 + static_cast<UINT>(sym - XK_KP_0);
    switch (sym) {
        case XK_BackSpace: return VK_BACK;
        case XK_Tab:
        // X layouts commonly send this symbol for Shift+Tab.
        case XK_ISO_Left_Tab: return VK_TAB;
        case XK_Return:
        case XK_KP_Enter: return VK_RETURN;
        case XK_Escape: return VK_ESCAPE;
        case XK_space: return VK_SPACE;
        case XK_Shift_L: return VK_LSHIFT;
        case XK_Shift_R: return VK_RSHIFT;
        case XK_Control_L: return VK_LCONTROL;
        case XK_Control_R: return VK_RCONTROL;
        case XK_Alt_L:
        case XK_Meta_L: return VK_LMENU;
        case XK_Alt_R:
        case XK_Meta_R:
        // AltGr on many layouts, hence the right Alt key.
        case XK_ISO_Level3_Shift: return VK_RMENU;
        case XK_Caps_Lock: return VK_CAPITAL;
        case XK_Num_Lock: return VK_NUMLOCK;
        case XK_Scroll_Lock: return VK_SCROLL;
        case XK_Pause: return VK_PAUSE;
        case XK_Print: return VK_SNAPSHOT;
        case XK_Prior:
        case XK_KP_Prior: return VK_PRIOR;
        case XK_Next:
        case XK_KP_Next: return VK_NEXT;
        case XK_End:
        case XK_KP_End: return VK_END;
        case XK_Home:
        case XK_KP_Home: return VK_HOME;
        case XK_Left:
        case XK_KP_Left: return VK_LEFT;
        case XK_Up:
        case XK_KP_Up: return VK_UP;
        case XK_Right:
        case XK_KP_Right: return VK_RIGHT;
        case XK_Down:
        case XK_KP_Down: return VK_DOWN;
        case XK_Insert:
        case XK_KP_Insert: return VK_INSERT;
        case XK_Delete:
        case XK_KP_Delete: return VK_DELETE;
        case XK_Super_L: return VK_LWIN;
        case XK_Super_R: return VK_RWIN;
        case XK_Menu: return VK_APPS;
        case XK_KP_Multiply: return VK_MULTIPLY;
        case XK_KP_Add: return VK_ADD;
        case XK_KP_Subtract: return VK_SUBTRACT;
        case XK_KP_Decimal: return VK_DECIMAL;
        case XK_KP_Divide: return VK_DIVIDE;
        case XK_semicolon: return VK_OEM_1;
        case XK_equal: return VK_OEM_PLUS;
        case XK_comma: return VK_OEM_COMMA;
        case XK_minus: return VK_OEM_MINUS;
        case XK_period: return VK_OEM_PERIOD;
        case XK_slash: return VK_OEM_2;
        case XK_grave: return VK_OEM_3;
        case XK_bracketleft: return VK_OEM_4;
        case XK_backslash: return VK_OEM_5;
        case XK_bracketright: return VK_OEM_6;
        case XK_apostrophe: return VK_OEM_7;
        // The extra key of ISO keyboards; on a US layout this symbol is a shifted comma, so
        // passing shifted symbols would give the wrong key.
        case XK_less: return VK_OEM_102;
    }
    return 0;
}

bool isExtendedKeysym(unsigned long sym) {
    switch (sym) {
        case XK_Prior:
        case XK_Next:
        case XK_End:
        case XK_Home:
        case XK_Left:
        case XK_Up:
        case XK_Right:
        case XK_Down:
        case XK_Insert:
        case XK_Delete:
        case XK_Control_R:
        case XK_Alt_R:
        // Both Enter keys become VK_RETURN; this flag is what separates them.
        case XK_KP_Enter:
        case XK_KP_Divide: return true;
    }
    return false;
}

}  // namespace platform::display
