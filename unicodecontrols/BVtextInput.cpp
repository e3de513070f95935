// The text box's keys, pointer and focus (BVtext.h): the edit window's callback that turns its
// messages into events, the key events (a handler that sets the key to 0 keeps it from the edit
// window), and the box's in-place active object.
//
// The active object: whenever the box gets the focus it becomes the host's active object, which
// the host offers every key message before it translates and dispatches it (a pre-translate
// filter of the message loop, newest first, so before the form's own Tab, Enter and Esc
// handling). Its accelerator hook decides per key whether the box keeps it: Tab, Enter and Esc
// when captured, the navigation keys, and every other key and character of a locked box. One box
// per thread is the active object, and only while the focus is in it: the last one to get the
// focus, until the focus moves to another control.
#include <array>
#include <memory>

#include "platform/controls/EditControl.h"
#include "platform/forms/Form.h"
#include "platform/forms/HostedControl.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/Window.h"
#include "platform/win/WindowPosition.h"
#include "unicodecontrols/BVtext.h"

namespace tessary {

namespace {

constexpr std::int32_t kShiftMask = 1;
constexpr std::int32_t kCtrlMask = 2;
constexpr std::int32_t kAltMask = 4;

// The host's active object of this thread: the box and the filter through which the host offers
// it the keys.
struct ActiveObject {
    BVtext* owner = nullptr;
    std::unique_ptr<platform::PreTranslateHook> hook;
};
thread_local ActiveObject activeObject;

std::int32_t GetShiftState() {
    std::int32_t shift = 0;
    if (GetKeyState(VK_SHIFT) < 0) shift |= kShiftMask;
    if (GetKeyState(VK_CONTROL) < 0) shift |= kCtrlMask;
    if (GetKeyState(VK_MENU) < 0) shift |= kAltMask;
    return shift;
}

std::int32_t buttonsOf(WPARAM keys) {
    std::int32_t button = 0;
    if (keys & MK_LBUTTON) button |= 1;
    if (keys & MK_RBUTTON) button |= 2;
    if (keys & MK_MBUTTON) button |= 4;
    return button;
}

// The button a release or double click names.
std::int32_t releasedButton(UINT message) {
    switch (message) {
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK: return 1;
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK: return 2;
        default: return 4;
    }
}

}  // namespace

// ---- The edit window's callback ------------------------------------------------------------------

void BVtext::EditWindowProc(bool IsBefore, bool& Handled, LRESULT& Result, HWND hWnd, UINT uMsg, WPARAM wParam,
                            LPARAM lParam, LONG&) {
    (void)Result;
    if (IsDesignTime && !HasDesignFocus) return;
    if (IsBefore) {
        switch (uMsg) {
            case WM_MOUSEACTIVATE:
                if (GetFocus() != hWnd) SetFocus(hwnd());
                return;
            case WM_CONTEXTMENU:
                if (useEvents_) {
                    bool cancel = Handled;
                    RaiseEvent(BVtextContextMenu, cancel);
                    Handled = cancel;
                }
                return;
            default: break;
        }
        if (!useEvents_) return;
        switch (uMsg) {
            case WM_KEYDOWN:
            case WM_CHAR:
                if (RaiseKeyEvent(uMsg, wParam) == 1) Handled = true;
                return;
            case WM_LBUTTONDOWN:
            case WM_RBUTTONDOWN:
            case WM_MBUTTONDOWN: raiseMouseEvent(BVtextMouseDown, wParam, lParam); return;
            default: return;
        }
    }

    switch (uMsg) {
        case WM_SETFOCUS:
            ActivateInPlaceObject();
            if (EditWindow) SetFocus(EditWindow);
            return;
        case WM_CONTEXTMENU: return;
        case WM_KEYUP: RaiseKeyEvent(uMsg, wParam); return;
        case WM_HSCROLL:
            RaiseEvent(BVtextScroll, platform::forms::ByVal(std::int32_t{ScrollHorizontalDirection}));
            return;
        case WM_VSCROLL:
            RaiseEvent(BVtextScroll, platform::forms::ByVal(std::int32_t{ScrollVerticalDirection}));
            return;
        case WM_MOUSEMOVE:
            if (!IsMouseOver) {
                if (HasTrackMouseEvent || HasCommonTrackMouseEvent) {
                    TRACKMOUSEEVENT track;
                    track.cbSize = sizeof(TRACKMOUSEEVENT);  // the record's size on this platform
                    track.dwFlags = TME_LEAVE;
                    track.hwndTrack = hWnd;
                    track.dwHoverTime = 0;
                    if (HasTrackMouseEvent) TrackMouseEvent(&track);
                    else _TrackMouseEvent(&track);
                }
                IsMouseOver = true;
                if (useEvents_ && !IsDesignTime) RaiseEvent(BVtextMouseEnter);
            }
            if (useEvents_) raiseMouseEvent(BVtextMouseMove, wParam, lParam);
            return;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            if (!useEvents_) return;
            raiseMouseEvent(BVtextMouseUp, wParam, lParam);
            if (IsMouseOver) {
                std::int32_t button = releasedButton(uMsg);
                RaiseEvent(BVtextClick, button);
            }
            return;
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDBLCLK:
            if (useEvents_) {
                std::int32_t button = releasedButton(uMsg);
                RaiseEvent(BVtextDblClick, button);
            }
            return;
        case WM_MOUSEWHEEL:
            if (useEvents_ && !IsDesignTime) {
                const std::int32_t wheel = static_cast<std::int32_t>(static_cast<DWORD>(wParam)) > 0 ? 1 : 0;
                RaiseEvent(BVtextMouseWheel, platform::forms::ByVal(wheel), platform::forms::ByVal(GetShiftState()));
            }
            return;
        case WM_MOUSELEAVE:
            IsMouseOver = false;
            if (useEvents_ && !IsDesignTime) RaiseEvent(BVtextMouseLeave);
            return;
        default: return;
    }
}

void BVtext::raiseMouseEvent(DISPID event, WPARAM wParam, LPARAM lParam) {
    std::int32_t button = buttonsOf(wParam);
    const auto x = static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(lParam)));
    const auto y = static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(lParam)));
    float X = static_cast<float>(ScaleX(x, platform::forms::vbPixels, static_cast<std::int16_t>(ContainerScaleMode)));
    float Y = static_cast<float>(ScaleY(y, platform::forms::vbPixels, static_cast<std::int16_t>(ContainerScaleMode)));
    RaiseEvent(event, button, platform::forms::ByVal(GetShiftState()), X, Y);
}

// KeyDown, KeyUp or KeyPress for a key message; 1 when the handler set the key to 0. A
// character above U+7FFF arrives as the negative number of its 16 bits, as a signed 16-bit
// character code holds it.
std::int32_t BVtext::RaiseKeyEvent(UINT message, WPARAM wParam) {
    std::int16_t key = static_cast<std::int16_t>(static_cast<std::uint16_t>(wParam & 0xFFFF));
    switch (message) {
        case WM_KEYDOWN: RaiseEvent(BVtextKeyDown, key, platform::forms::ByVal(GetShiftState())); break;
        case WM_KEYUP: RaiseEvent(BVtextKeyUp, key, platform::forms::ByVal(GetShiftState())); break;
        case WM_CHAR: RaiseEvent(BVtextKeyPress, key); break;
        default: return 0;
    }
    return key == 0 ? 1 : 0;
}

// ---- Focus -----------------------------------------------------------------------------------------

void BVtext::UserControl_GotFocus() {
    if (IsDesignTime) HasDesignFocus = true;
    ActivateInPlaceObject();
    if (EditWindow && GetFocus() != EditWindow) SetFocus(EditWindow);
}

void BVtext::UserControl_LostFocus() {
    // The focus passing on to the box's own edit window is no loss of focus.
    if (!IsDesignTime || (EditWindow && GetFocus() == EditWindow)) return;
    PropertyChanged("Text");
    HasDesignFocus = false;
}

// The focus left the box for another control, which the host now makes its active object: the
// box's accelerator hook no longer sees the keys (it would otherwise pull the focus back into
// the box at every key pressed on that control). The control's own window sees no loss of
// focus when the focus leaves from the edit window, so the designer is told here as well.
void BVtext::UserControl_ExitFocus() {
    releaseActiveObject();
    if (IsDesignTime && HasDesignFocus) UserControl_LostFocus();
}

void BVtext::releaseActiveObject() {
    if (activeObject.owner != this) return;
    activeObject.hook.reset();
    activeObject.owner = nullptr;
}

// ---- The in-place active object ----------------------------------------------------------------------

void BVtext::InitActiveObjectWrapper() { activeObjectBuilt_ = true; }

void BVtext::ClearActiveObjectWrapper() {
    activeObjectBuilt_ = false;
    releaseActiveObject();
}

bool BVtext::isActiveObject() const { return activeObject.owner == this; }

void BVtext::ActivateInPlaceObject() {
    // Without a host there is no frame to make the box its active object.
    if (!activeObjectBuilt_ || !isHosted()) return;
    activeObject.hook.reset();
    activeObject.owner = this;
    activeObject.hook = std::make_unique<platform::PreTranslateHook>([this](MSG& msg) {
        // The host offers the keys of its own windows: those of the form that holds the box.
        if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST || !hwnd()) return false;
        const HWND root = GetAncestor(hwnd(), GA_ROOT);
        if (msg.hwnd == nullptr || GetAncestor(msg.hwnd, GA_ROOT) != root) return false;
        return TranslateAcceleratorHook(msg);
    });
}

// The container's accelerator handling of Ctrl+Tab and Shift+Tab: the form moves the focus, back
// for Shift+Tab and forward otherwise.
void BVtext::handToContainer(const MSG& msg) {
    if (!isHosted()) return;
    auto* form = dynamic_cast<platform::forms::Form*>(&Extender().Container().rootContainer());
    if (!form || msg.message != WM_KEYDOWN) return;
    std::array<BYTE, 256> state{};
    GetKeyboardState(state.data());
    std::array<BYTE, 256> withoutCtrl = state;
    withoutCtrl[VK_CONTROL] = 0;
    withoutCtrl[VK_LCONTROL] = 0;
    withoutCtrl[VK_RCONTROL] = 0;
    SetKeyboardState(withoutCtrl.data());
    MSG tab = msg;
    tab.hwnd = form->hWnd();  // the form's own key: no control's dialog code is asked
    form->preTranslateKey(tab);
    SetKeyboardState(state.data());
}

bool BVtext::TranslateAcceleratorHook(MSG& msg) {
    if (EditWindow && GetFocus() != EditWindow) SetFocus(EditWindow);
    if (msg.message < WM_KEYDOWN) return false;
    if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) {
        const auto key = static_cast<UINT>(msg.wParam);
        switch (key) {
            case VK_TAB: {
                if (!captureTab_) return false;
                if (GetShiftState() & (kShiftMask | kCtrlMask)) {
                    handToContainer(msg);
                    return true;
                }
                std::array<BYTE, 256> state{};
                GetKeyboardState(state.data());
                const BYTE control = state[VK_CONTROL];
                state[VK_CONTROL] = state[VK_TAB];
                SetKeyboardState(state.data());
                send(msg.message, msg.wParam, msg.lParam);
                state[VK_CONTROL] = control;
                SetKeyboardState(state.data());
                return true;
            }
            case VK_RETURN: {
                if (!captureEnter_) return false;
                send(msg.message, msg.wParam, msg.lParam);
                if (msg.message == WM_KEYDOWN && !IsDesignTime) {
                    std::int16_t keyAscii = 13;
                    RaiseEvent(BVtextKeyPress, keyAscii);
                    if (keyAscii == 13) {
                        send(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"\r\n"));
                    } else if (keyAscii != 0) {
                        const char16_t typed[] = {static_cast<char16_t>(keyAscii), 0};
                        send(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(typed));
                    }
                }
                return true;
            }
            case VK_ESCAPE: {
                if (!captureEsc_) return false;
                send(msg.message, msg.wParam, msg.lParam);
                if (msg.message == WM_KEYDOWN) {
                    std::int16_t keyAscii = 27;
                    RaiseEvent(BVtextKeyPress, keyAscii);
                }
                return true;
            }
            default:
                if (key >= VK_PRIOR && key <= VK_DOWN) {
                    send(msg.message, msg.wParam, msg.lParam);
                    return true;
                }
                return locked_;
        }
    }
    if (msg.message == WM_CHAR) return locked_ || !enabled_;
    return false;
}

}  // namespace tessary
