// Plexel's behaviour over time: the hover poll (every 10 ms while the cursor may be over the
// button: MouseOver and MouseOut, releasing the pressed look, removing the tooltip) and the
// caption fade (every 50 ms the caption colour moves from ForeColor to TextFadeToColor and
// back, a number of times or without end). Part of Plexel.
#include "buttoncontrol/ColorArithmetic.h"
#include "buttoncontrol/Plexel.h"
#include "buttoncontrol/ButtonPainter.h"
#include "platform/win/Input.h"
#include "platform/win/WindowPosition.h"

namespace plexor {

// ---- Hover poll ---------------------------------------------------------------------------------

void Plexel::timerOver_Timer() {
    ButtonState& s = model_.state;
    const bool wasOver = s.m_MouseOver;
    POINT cursor{};
    GetCursorPos(&cursor);
    if (WindowFromPoint(cursor) == UserControl::hWnd()) {
        s.m_MouseOver = true;
        if (!wasOver) {
            mFade_Start(false);
            mDraw_Redraw();
        }
        RaiseEvent(MouseOver);  // on every tick while the cursor stays
        return;
    }
    s.m_MouseOver = false;
    s.m_MouseDown = false;
    s.m_DropDownHit = false;
    mFade_Stop(false);
    timerOver.setEnabled(false);
    mDraw_Redraw();
    RaiseEvent(MouseOut);
    mToolTip_Destroy();
}

// ---- Caption fade -------------------------------------------------------------------------------

namespace {

// Whether TextFadeEvents starts a fade in this state (any flag that is set is enough; values
// outside the enumeration start it like "Always").
bool fadeStarts(std::int32_t events, const ButtonState& s) {
    switch (events) {
        case Never: return false;
        case OnFocus: return s.m_HasFocus;
        case OnClick: return s.m_MouseDown;
        case OnMouseOver: return s.m_MouseOver;
        case OnFocusOrMouseOver: return s.m_HasFocus || s.m_MouseOver;
        case OnFocusOrMouseOverOrClick: return s.m_HasFocus || s.m_MouseOver || s.m_MouseDown;
        default: return true;
    }
}

// Whether a running fade goes on in this state (for 5 and 6 every named state must hold).
bool fadeGoesOn(std::int32_t events, const ButtonState& s) {
    switch (events) {
        case OnFocus: return s.m_HasFocus;
        case OnClick: return s.m_MouseDown;
        case OnMouseOver: return s.m_MouseOver;
        case OnFocusOrMouseOver: return s.m_HasFocus && s.m_MouseOver;
        case OnFocusOrMouseOverOrClick: return s.m_HasFocus && s.m_MouseOver && s.m_MouseDown;
        default: return true;
    }
}

FadeChannels split(std::int32_t color) {
    FadeChannels channels;
    mColor_Split(color, channels.red, channels.green, channels.blue);
    return channels;
}

std::int32_t clampChannel(std::int32_t value) { return value < 0 ? 0 : value > 255 ? 255 : value; }

}  // namespace

void Plexel::mFade_Start(bool force) {
    if (timerFading.Enabled()) return;  // a running fade is never restarted
    if (!force && !fadeStarts(model_.props.m_TextFadeEvents, model_.state)) return;
    FadeState& f = model_.fade;
    f.m_FadeFrom = split(model_.m_Colors.ForeColor);
    f.m_FadeTo = split(model_.m_Colors.TextFadeToColor);
    f.m_FadeDelta.red = mFade_StepSize(f.m_FadeFrom.red, f.m_FadeTo.red);
    f.m_FadeDelta.green = mFade_StepSize(f.m_FadeFrom.green, f.m_FadeTo.green);
    f.m_FadeDelta.blue = mFade_StepSize(f.m_FadeFrom.blue, f.m_FadeTo.blue);
    f.m_FadeHalfCycles = 0;
    f.m_FadeStep = 0;
    f.m_FadeColor = f.m_FadeFrom;
    timerFading.setEnabled(true);
}

std::int32_t Plexel::mFade_StepSize(std::int32_t from, std::int32_t to) {
    // A speed below 1 (possible after loading) becomes 10 when a fade starts.
    if (model_.props.m_TextFadeSpeed < 1) model_.props.m_TextFadeSpeed = 10;
    return roundHalfEven(static_cast<double>(to - from) / model_.props.m_TextFadeSpeed);
}

void Plexel::timerFading_Timer() {
    mFade_Next();
    mDraw_Redraw();
}

void Plexel::mFade_Next() {
    FadeState& f = model_.fade;
    f.m_FadeColor.red = clampChannel(f.m_FadeColor.red + f.m_FadeDelta.red);
    f.m_FadeColor.green = clampChannel(f.m_FadeColor.green + f.m_FadeDelta.green);
    f.m_FadeColor.blue = clampChannel(f.m_FadeColor.blue + f.m_FadeDelta.blue);
    ++f.m_FadeStep;
    if (f.m_FadeStep <= model_.props.m_TextFadeSpeed) return;
    // A half cycle ends after TextFadeSpeed + 1 steps: the fade turns.
    f.m_FadeDelta.red = -f.m_FadeDelta.red;
    f.m_FadeDelta.green = -f.m_FadeDelta.green;
    f.m_FadeDelta.blue = -f.m_FadeDelta.blue;
    ++f.m_FadeHalfCycles;
    f.m_FadeStep = 0;
    if (model_.props.m_TextFadeCycle <= 0) return;  // without end
    if (f.m_FadeHalfCycles / 2.0 >= model_.props.m_TextFadeCycle) mFade_Stop(true);
}

void Plexel::mFade_Stop(bool force) {
    if (!timerFading.Enabled()) return;
    if (!force && fadeGoesOn(model_.props.m_TextFadeEvents, model_.state)) return;
    timerFading.setEnabled(false);
    RaiseEvent(TextFadeEnd);
    mDraw_Redraw();
}

}  // namespace plexor
