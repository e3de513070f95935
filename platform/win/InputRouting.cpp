// Raw mouse and keyboard events become window messages: the loop routes each one as it takes it
// from the input queue (see Input.h for the rules), and TranslateMessage adds the characters of
// key presses.
#include "platform/gdi/Region.h"
#include "platform/thread/Thread.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/KeyboardLayout.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/PointerState.h"
#include "platform/win/ThreadInput.h"
#include "platform/win/Timers.h"
#include "platform/win/Window.h"
#include "platform/win/WindowClass.h"
#include "platform/win/WindowGeometry.h"
#include "platform/win/WindowPosition.h"
#include "platform/win/WindowSystem.h"

#include <cstdlib>

namespace platform::detail {

// Turns one raw event into at most one MSG for the calling thread. routeInput hands key events to
// routeKey and the rest to routeMouse, and both update the thread's ThreadInput before they look
// for a target, so key and button states are kept even when no message results. routeMouse can run
// window procedures on the way, so it checks again that its target still exists. routeKey leaves
// the last press and its text in ThreadInput, where TranslateMessage later picks them up.
HWND activateWindow(HWND top, WPARAM how);

namespace {

using Kind = RawInput::Kind;

constexpr UINT kButtonDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
constexpr UINT kButtonUp[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
constexpr UINT kButtonKey[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
constexpr LONG kDoubleClickSlop = 2;  // half of SM_CXDOUBLECLK

bool held(const ThreadInput& input, UINT vk) { return (input.keys[vk] & 0x80) != 0; }

WPARAM mouseKeys(const ThreadInput& input) {
    WPARAM flags = 0;
    if (held(input, VK_LBUTTON)) flags |= MK_LBUTTON;
    if (held(input, VK_RBUTTON)) flags |= MK_RBUTTON;
    if (held(input, VK_MBUTTON)) flags |= MK_MBUTTON;
    if (held(input, VK_SHIFT)) flags |= MK_SHIFT;
    if (held(input, VK_CONTROL)) flags |= MK_CONTROL;
    return flags;
}

// Bit 0x80 means held and bit 0x01 is the toggle. From 0x00 a press gives 0x81, an auto-repeated
// press leaves 0x81, the release gives 0x01, and the next press gives 0x80.
void pressKey(ThreadInput& input, UINT vk, bool down) {
    BYTE& state = input.keys[vk];
    if (down) {
        if (!(state & 0x80)) state ^= 0x01;  // toggles at each new press
        state |= 0x80;
    } else {
        state &= static_cast<BYTE>(~0x80);
    }
}

// The generic modifier keys follow their left and right keys, and the other way round.
void pressModifier(ThreadInput& input, UINT vk, bool down) {
    pressKey(input, vk, down);
    struct Pair {
        UINT generic, left, right;
    };
    for (const Pair& p : {Pair{VK_SHIFT, VK_LSHIFT, VK_RSHIFT}, Pair{VK_CONTROL, VK_LCONTROL, VK_RCONTROL},
                          Pair{VK_MENU, VK_LMENU, VK_RMENU}}) {
        if (vk == p.generic) pressKey(input, p.left, down);
        // A generic key stays down while either side is held: with both Shift keys down, releasing
        // the left one leaves VK_SHIFT pressed until the right one goes up too.
        if (vk == p.left || vk == p.right) {
            const bool any = held(input, p.left) || held(input, p.right);
            if (any != held(input, p.generic)) pressKey(input, p.generic, any);
        }
    }
}

bool classWantsDoubleClicks(HWND hwnd) {
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    const Window* window = table.find(hwnd);
    return window && (window->windowClass->style & CS_DBLCLKS);
}

// False when the window is gone, belongs to another thread, or has a disabled top-level window.
// The lock ends with the call, before routing sends messages.
bool topLevelEnabled(HWND hwnd, HWND* top) {
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    Window* window = table.find(hwnd);
    if (!window) return false;
    Window& root = topLevelOf(table, *window);
    *top = root.handle;
    return !(root.style & WS_DISABLED) && window->threadId == GetCurrentThreadId();
}

bool noActivate(HWND top) { return (GetWindowLongPtrW(top, GWL_EXSTYLE) & WS_EX_NOACTIVATE) != 0; }

LPARAM clientPoint(HWND hwnd, POINT screen) {
    ScreenToClient(hwnd, &screen);
    // Each coordinate keeps its low 16 bits, so a captured pointer 5 pixels left of the client
    // area arrives as 0xFFFB and has to be read as a signed word.
    return MAKELPARAM(screen.x, screen.y);
}

std::optional<MSG> routeMouse(ThreadInput& input, const RawInput& raw) {
    const POINT at = raw.point && raw.kind != Kind::PointerLeft ? movePointer(*raw.point) : pointerPosition();
    // The button state changes before mouseKeys reads it, so WM_LBUTTONDOWN carries MK_LBUTTON and
    // WM_LBUTTONUP no longer does.
    if (raw.kind == Kind::ButtonDown || raw.kind == Kind::ButtonUp)
        pressKey(input, kButtonKey[raw.button], raw.kind == Kind::ButtonDown);

    const PointerHit hit = raw.kind == Kind::PointerLeft ? PointerHit{} : hitTestAt(at);
    input.pointerWindow = hit.hwnd;
    input.pointerInClient = hit.hitTest == HTCLIENT;
    // Compares with the window under the pointer, not the capture. Moving onto the tracked
    // window's non-client area counts as leaving, and clearing the field keeps the message from
    // repeating.
    if (input.tracking && (hit.hwnd != input.tracking || hit.hitTest != HTCLIENT)) {
        PostMessageW(input.tracking, WM_MOUSELEAVE, 0, 0);
        input.tracking = nullptr;
    }
    if (raw.kind == Kind::PointerLeft) return std::nullopt;

    UINT message = WM_MOUSEMOVE;
    if (raw.kind == Kind::ButtonDown) message = kButtonDown[raw.button];
    if (raw.kind == Kind::ButtonUp) message = kButtonUp[raw.button];
    if (raw.kind == Kind::Wheel) message = WM_MOUSEWHEEL;
    if (raw.kind == Kind::HorizontalWheel) message = WM_MOUSEHWHEEL;

    MSG msg;
    msg.time = raw.time;
    msg.pt = at;
    const bool wheel = raw.kind == Kind::Wheel || raw.kind == Kind::HorizontalWheel;
    HWND capture = IsWindow(input.capture) ? input.capture : nullptr;
    HWND target = capture ? capture : hit.hwnd;
    bool client = capture || hit.hitTest == HTCLIENT;
    if (wheel && IsWindow(input.focus)) {
        target = input.focus;  // the wheel turns what has the keyboard focus
        client = true;
    }
    if (!target) return std::nullopt;
    HWND top = nullptr;
    if (!topLevelEnabled(target, &top)) return std::nullopt;
    if (!capture && !wheel)
        SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit.hitTest, message));
    if (!IsWindow(target)) return std::nullopt;

    if (raw.kind == Kind::ButtonDown) {
        if (top != GetActiveWindow() && !noActivate(top)) {
            const LRESULT answer = SendMessageW(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                                MAKELPARAM(hit.hitTest, message));
            // Activation and delivery are separate: MA_NOACTIVATE skips the first,
            // MA_ACTIVATEANDEAT the second, MA_NOACTIVATEANDEAT both. An eaten press returns
            // before the lastPress fields are written, so it cannot begin a double click.
            if (answer != MA_NOACTIVATE && answer != MA_NOACTIVATEANDEAT) activateWindow(top, 2 /*WA_CLICKACTIVE*/);
            if (answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT || !IsWindow(target)) return std::nullopt;
        }
        // The distance limit is inclusive: after a press at x = 100, 98 to 102 count and 103 does
        // not. A press already reported as double cannot pair again, so three quick clicks give
        // down, double, down.
        const bool again = input.lastPressWindow == target && input.lastPressMessage == message &&
                           !input.lastPressWasDouble && raw.time - input.lastPressTime <= GetDoubleClickTime() &&
                           std::labs(at.x - input.lastPressPoint.x) <= kDoubleClickSlop &&
                           std::labs(at.y - input.lastPressPoint.y) <= kDoubleClickSlop;
        input.lastPressWindow = target;
        input.lastPressMessage = message;
        input.lastPressTime = raw.time;
        input.lastPressPoint = at;
        input.lastPressWasDouble = false;
        if (again && (!client || classWantsDoubleClicks(target))) {
            message += 2;  // WM_xBUTTONDOWN + 2 is WM_xBUTTONDBLCLK
            input.lastPressWasDouble = true;
        }
    }

    msg.hwnd = target;
    if (wheel) {
        msg.message = message;
        // The delta's low 16 bits go in the high word, so -120 is stored as 0xFF88. The position
        // stays in screen coordinates, unlike that of client messages.
        msg.wParam = MAKELONG(static_cast<WORD>(mouseKeys(input)), static_cast<WORD>(raw.wheelDelta));
        msg.lParam = MAKELPARAM(at.x, at.y);
    } else if (client) {
        msg.message = message;
        msg.wParam = mouseKeys(input);
        msg.lParam = clientPoint(target, at);
    } else {
        // The non-client messages run in the same order as the client ones, so one offset maps
        // them: WM_LBUTTONDOWN gives 0x0201 - 0x0200 + 0x00A0 = 0x00A1, WM_NCLBUTTONDOWN.
        msg.message = message - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
        msg.wParam = static_cast<WPARAM>(hit.hitTest);
        msg.lParam = MAKELPARAM(at.x, at.y);
    }
    return msg;
}

std::optional<MSG> routeKey(ThreadInput& input, const RawInput& raw) {
    const UINT vk = raw.virtualKey & 0xFF;
    const bool down = raw.kind == Kind::KeyDown;
    // Must be read before pressModifier sets the new state, or a first press would look like a
    // repeat in bit 30.
    const bool wasDown = held(input, vk);
    pressModifier(input, vk, down);
    HWND target = IsWindow(input.focus) ? input.focus : nullptr;
    const bool noFocus = !target;
    if (!target) target = IsWindow(input.active) ? input.active : nullptr;
    if (!target) return std::nullopt;
    HWND top = nullptr;
    if (!topLevelEnabled(target, &top)) return std::nullopt;

    const bool alt = held(input, VK_MENU);
    // Ctrl with Alt stays an ordinary key message. F10 and keys that arrive with no focus window
    // are system keys even without Alt.
    const bool system = (alt && !held(input, VK_CONTROL)) || vk == VK_F1 + 9 || noFocus;
    MSG msg;
    msg.hwnd = target;
    msg.message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    // Messages name the modifier keys without their side; the key states keep both.
    msg.wParam = vk;
    if (vk == VK_LSHIFT || vk == VK_RSHIFT) msg.wParam = VK_SHIFT;
    if (vk == VK_LCONTROL || vk == VK_RCONTROL) msg.wParam = VK_CONTROL;
    if (vk == VK_LMENU || vk == VK_RMENU) msg.wParam = VK_MENU;
    const UINT scan = raw.scanCode ? raw.scanCode : scanCodeOf(vk);
    // With scan code 0x1E, a first press gives 0x001E0001, a repeat 0x401E0001 and the release
    // 0xC01E0001; bit 29 is added while Alt is held.
    std::uint32_t bits = 1u | ((scan & 0xFFu) << 16);
    if (raw.extendedKey) bits |= 1u << 24;
    if (alt) bits |= 1u << 29;
    if (wasDown || !down) bits |= 1u << 30;
    if (!down) bits |= 1u << 31;
    msg.lParam = static_cast<LPARAM>(static_cast<std::int32_t>(bits));
    msg.time = raw.time;
    msg.pt = pointerPosition();
    if (down) {
        input.lastKeyDown = msg;
        input.lastKeyText = raw.text;
    }
    return msg;
}

}  // namespace

std::optional<MSG> routeInput(const RawInput& raw) {
    ThreadInput* input = threadInput();
    if (!input) return std::nullopt;
    if (raw.kind == Kind::KeyDown || raw.kind == Kind::KeyUp) return routeKey(*input, raw);
    return routeMouse(*input, raw);
}

}  // namespace platform::detail

using namespace platform::detail;

BOOL TranslateMessage(const MSG* msg) {
    if (!msg) return FALSE;
    const bool keyDown = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    if (!keyDown) return msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP ? TRUE : FALSE;
    ThreadInput* input = threadInput();
    if (!input) return FALSE;
    const MSG& last = input->lastKeyDown;
    // The stored text belongs to one press, so the fields compared here must all match. Other key
    // messages fall back to the layout and the thread's present key states.
    const bool same = last.hwnd == msg->hwnd && last.message == msg->message && last.wParam == msg->wParam &&
                      last.lParam == msg->lParam && last.time == msg->time;
    const std::u16string text = same ? input->lastKeyText : charactersOfKey(static_cast<UINT>(msg->wParam), input->keys);
    const UINT charMessage = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    // One message per UTF-16 unit, so a character outside the BMP arrives as two. A key without
    // text posts nothing, yet the call still returns TRUE.
    for (char16_t unit : text) PostMessageW(msg->hwnd, charMessage, unit, msg->lParam);
    return TRUE;
}
