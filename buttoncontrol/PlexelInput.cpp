// Plexel's input: mouse presses and releases with the drop-down zone, double clicks, Space and
// Enter as keyboard clicks, arrow keys moving the focus, access keys (and Enter and Esc for the
// default and cancel roles), focus changes, the property Value, and the events of each, in the
// order hosts rely on. Part of Plexel.
#include <cstdint>

#include "buttoncontrol/ButtonPainter.h"
#include "buttoncontrol/Plexel.h"
#include "platform/display/TestDriver.h"
#include "platform/runtime/VbError.h"
#include "platform/text/CaseMapping.h"
#include "platform/text/CodePage.h"
#include "platform/win/Input.h"

namespace plexor {

namespace {

constexpr std::int16_t kKeyEnter = 13;
constexpr std::int16_t kKeyEsc = 27;
constexpr std::int16_t kKeySpace = 32;
constexpr std::int16_t kKeyLeft = 37;
constexpr std::int16_t kKeyUp = 38;
constexpr std::int16_t kKeyRight = 39;
constexpr std::int16_t kKeyDown = 40;

// The keystroke "{Tab}" (or "+{Tab}", with Shift) sent to the active window, which moves the
// focus to the next (previous) control of the host form.
void sendTab(bool backward) {
    namespace keys = platform::display;
    if (backward) keys::queueKeyDown(VK_SHIFT);
    keys::queueKeyDown(VK_TAB);
    keys::queueKeyUp(VK_TAB);
    if (backward) keys::queueKeyUp(VK_SHIFT);
}

bool fadeFollowsFocus(std::int32_t textFadeEvents) {
    return textFadeEvents == OnFocus || textFadeEvents == OnFocusOrMouseOver ||
           textFadeEvents == OnFocusOrMouseOverOrClick;
}

}  // namespace

void Plexel::flipToggleValue() {
    if (model_.props.m_AppearanceMode == kToggleMode) model_.props.m_ToggleValue = !model_.props.m_ToggleValue;
}

void Plexel::raiseClickWithValue() {
    // Value reads True while the host's Click runs.
    model_.props.m_Value = true;
    RaiseEvent(Click);
    model_.props.m_Value = false;
}

// ---- Mouse --------------------------------------------------------------------------------------

void Plexel::mouseDownSteps(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) {
    RaiseEvent(MouseDown, Button, Shift, X, Y);
    ButtonState& s = model_.state;
    s.m_MouseDown = true;
    if (Button != platform::forms::vbLeftButton) {
        // Another button's press shows only at the next redraw and arms no click.
        s.m_ClickArmed = false;
        return;
    }
    s.m_ClickArmed = true;
    s.m_DropDownHit = X > static_cast<float>(s.m_Width - model_.props.m_DropDownWidth) &&
                      model_.props.m_AppearanceMode == kDropDownMode;
    mDraw_Redraw();
    if (s.m_DropDownHit) RaiseEvent(DropDownClick);
}

void Plexel::UserControl_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y) {
    mouseDownSteps(Button, Shift, X, Y);
}

void Plexel::UserControl_MouseMove(std::int16_t Button, std::int16_t Shift, float X, float Y) {
    timerOver.setEnabled(true);
    RaiseEvent(MouseMove, Button, Shift, X, Y);
    mToolTip_Create();
}

void Plexel::UserControl_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y) {
    ButtonState& s = model_.state;
    const bool inside = X >= 0 && X <= static_cast<float>(s.m_Width) && Y >= 0 && Y <= static_cast<float>(s.m_Height);
    if (inside && s.m_ClickArmed && !s.m_DropDownHit) {
        flipToggleValue();
        raiseClickWithValue();
    }
    RaiseEvent(MouseUp, Button, Shift, X, Y);
    s.m_MouseDown = false;
    mDraw_Redraw();
}

void Plexel::UserControl_DblClick() {
    ButtonState& s = model_.state;
    if (!s.m_ClickArmed) return;
    s.m_MouseDown = true;
    mDraw_Redraw();
    s.m_MouseDown = false;  // the release that follows redraws
    RaiseEvent(s.m_DropDownHit ? DropDownClick : DblClick);
}

// ---- Keys ---------------------------------------------------------------------------------------

void Plexel::keyDownSteps(std::int16_t& KeyCode, std::int16_t& Shift) {
    RaiseEvent(KeyDown, KeyCode, Shift);
    ButtonState& s = model_.state;
    switch (KeyCode) {
        case kKeySpace:
        case kKeyEnter:
            // The host's Click comes before ToggleValue flips; Enter shows pressed until released.
            raiseClickWithValue();
            flipToggleValue();
            s.m_MouseDown = KeyCode == kKeyEnter;
            s.m_ClickArmed = true;
            mDraw_Redraw();
            break;
        case kKeyRight:
        case kKeyDown: sendTab(false); break;
        case kKeyLeft:
        case kKeyUp: sendTab(true); break;
        default: break;
    }
}

void Plexel::UserControl_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) { keyDownSteps(KeyCode, Shift); }

void Plexel::UserControl_KeyPress(std::int16_t& KeyAscii) { RaiseEvent(KeyPress, KeyAscii); }

void Plexel::UserControl_KeyUp(std::int16_t& KeyCode, std::int16_t Shift) {
    RaiseEvent(KeyUp, KeyCode, Shift);
    if (KeyCode == kKeySpace || KeyCode == kKeyEnter) {
        model_.state.m_MouseDown = false;
        model_.state.m_ClickArmed = false;
        mDraw_Redraw();
    }
}

void Plexel::UserControl_AccessKeyPress(std::int16_t& KeyAscii) {
    if (!Enabled()) return;
    std::int16_t button = platform::forms::vbLeftButton, shift = 0;
    float x = 0, y = 0;
    mouseDownSteps(button, shift, x, y);
    ButtonState& s = model_.state;
    // The first character of the access keys against the typed one, both in lower case: the
    // host delivered the key because the two are the same letter, whatever case either has.
    const std::u16string keys = platform::utf8ToUtf16(AccessKeys());
    const int firstLower = keys.empty() ? -1 : platform::lowerCaseUnit(keys[0]);
    if (KeyAscii == kKeyEnter) {
        std::int16_t keyCode = kKeyEnter, keyShift = 0;
        keyDownSteps(keyCode, keyShift);
        if (s.m_MouseOver) {
            s.m_MouseDown = false;
            s.m_ClickArmed = false;
            mDraw_Redraw();
        }
    } else if (KeyAscii == kKeyEsc ||
               platform::lowerCaseUnit(static_cast<char16_t>(static_cast<std::uint16_t>(KeyAscii))) == firstLower) {
        flipToggleValue();
        s.m_MouseDown = true;
        s.m_ClickArmed = true;
        mDraw_Redraw();
        raiseClickWithValue();
    } else {
        KeyAscii = 0;  // the key goes no further
    }
    // The next tick releases the pressed look unless the cursor is over the button.
    timerOver.setEnabled(true);
}

// ---- Focus --------------------------------------------------------------------------------------

void Plexel::UserControl_GotFocus() {
    model_.state.m_HasFocus = true;
    if (fadeFollowsFocus(model_.props.m_TextFadeEvents)) mFade_Start(false);
    mDraw_Redraw();
}

void Plexel::UserControl_LostFocus() {
    model_.state.m_MouseDown = false;
    model_.state.m_HasFocus = false;
    mDraw_Redraw();
}

void Plexel::UserControl_ExitFocus() {
    if (fadeFollowsFocus(model_.props.m_TextFadeEvents)) mFade_Stop(false);
    mDraw_Redraw();
}

// ---- Value --------------------------------------------------------------------------------------

void Plexel::setValue(bool value) {
    if (!Ambient().UserMode()) platform::raiseError(platform::vberr::SetNotPermitted);
    model_.props.m_Value = value;
    PropertyChanged("Value");
    if (!value) return;
    RaiseEvent(Click);
    model_.props.m_Value = false;
    PropertyChanged("Value");
}

}  // namespace plexor
