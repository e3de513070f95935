// What a Plexel button is made of, apart from its window: the stored property values, the
// run-time state, the colour cache with the theme index, the caption fade's counters, the
// caption rectangles and the colour matrix.
//
// The control (Plexel.h) owns one ButtonModel; the painter (ButtonPainter.h) reads it to draw
// and writes only the colour matrix, the caption rectangles and an empty Font. Member names are
// those of the control's properties with the prefix m_. Every member starts as 0, False, empty
// or no object: defaults come from a new instance's initialisation or from the saved
// properties (PlexelPersistence.cpp). User-interface thread.
#pragma once

#include <cstdint>
#include <string>

#include "buttoncontrol/ColorMatrix.h"
#include "platform/com/StdFont.h"
#include "platform/com/StdPicture.h"
#include "platform/gdi/GdiTypes.h"

namespace plexor {

using platform::Ref;

// The RGB values of every colour property, and the three border shades (0x00BBGGRR each).
struct ColorCache {
    std::int32_t BackColor = 0;
    std::int32_t BackColorDown = 0;
    std::int32_t BackColorOver = 0;
    std::int32_t BackColorFocus = 0;
    std::int32_t BackColorDisabled = 0;
    std::int32_t BorderColor = 0;
    std::int32_t BorderDarkShadow = 0;
    std::int32_t BorderShadow = 0;
    std::int32_t BorderLight = 0;
    std::int32_t TransparentColor = 0;
    std::int32_t ForeColor = 0;
    std::int32_t ForeColorDisabled = 0;
    std::int32_t ForeColorOver = 0;
    std::int32_t ForeColorFocus = 0;
    std::int32_t ForeColorDown = 0;
    std::int32_t MaskColor = 0;
    std::int32_t ToolTipBackColor = 0;
    std::int32_t ToolTipForeColor = 0;
    std::int32_t TextFadeToColor = 0;
};

// The property values the control keeps itself. Enabled, MousePointer, MouseIcon, RightToLeft
// and OLEDropMode are the control window's own settings and live there.
struct ButtonProperties {
    OLE_COLOR m_BackColor = 0;
    OLE_COLOR m_ForeColor = 0;
    Ref<platform::IFontDisp> m_Font;
    std::int32_t m_Appearance = 0;
    OLE_COLOR m_MaskColor = 0;
    Ref<platform::IPictureDisp> m_Picture;
    std::int32_t m_AppearanceMode = 0;
    std::int32_t m_AppearanceThemes = 0;
    OLE_COLOR m_BackColorDown = 0;
    OLE_COLOR m_BackColorOver = 0;
    OLE_COLOR m_BackColorFocus = 0;
    OLE_COLOR m_BackColorDisabled = 0;
    OLE_COLOR m_BorderColor = 0;
    std::int32_t m_BorderDrawEvent = 0;
    std::int16_t m_BorderWidth = 0;
    OLE_COLOR m_TransparentColor = 0;
    std::string m_Caption;
    std::int32_t m_CaptionAlignment = 0;
    std::int32_t m_CaptionEffect = 0;
    std::int32_t m_CaptionEffectEvent = 0;
    std::int16_t m_CaptionOffsetX = 0;
    std::int16_t m_CaptionOffsetY = 0;
    std::int32_t m_CaptionPosition = 0;
    std::int16_t m_Depth = 0;
    std::int32_t m_DepthMode = 0;
    std::int32_t m_DepthEvent = 0;
    std::int32_t m_DropDownWidth = 0;
    std::int32_t m_DefaultThemes = 0;
    Ref<platform::IPictureDisp> m_DropDownPicture;
    OLE_COLOR m_ForeColorDisabled = 0;
    OLE_COLOR m_ForeColorOver = 0;
    OLE_COLOR m_ForeColorFocus = 0;
    OLE_COLOR m_ForeColorDown = 0;
    Ref<platform::IPictureDisp> m_PictureDisabled;
    Ref<platform::IPictureDisp> m_PictureDown;
    Ref<platform::IPictureDisp> m_PictureFocus;
    std::int16_t m_PictureOffsetX = 0;
    std::int16_t m_PictureOffsetY = 0;
    Ref<platform::IPictureDisp> m_PictureOver;
    std::int32_t m_PictureAlignment = 0;
    bool m_PictureStretch = false;
    std::int32_t m_PictureDisabledEffect = 0;
    std::int32_t m_PictureFocusEffect = 0;
    std::int32_t m_PictureDownEffect = 0;
    std::int32_t m_PictureOverEffect = 0;
    bool m_ShowFocus = false;
    bool m_ToggleValue = false;
    OLE_COLOR m_ToolTipBackColor = 0;
    OLE_COLOR m_ToolTipForeColor = 0;
    std::string m_ToolTipTitle;
    std::int32_t m_ToolTipStyle = 0;
    std::int32_t m_ToolTipIcon = 0;
    std::int16_t m_OLEDragMode = 0;
    bool m_Value = false;
    std::int32_t m_GradientType = 0;
    OLE_COLOR m_TextFadeToColor = 0;
    std::int16_t m_TextFadeCycle = 0;
    std::int32_t m_TextFadeEvents = 0;
    std::int16_t m_TextFadeSpeed = 0;
    std::string m_Version;
};

// The run-time state; none of it is saved.
struct ButtonState {
    bool m_MouseOver = false;    // the cursor is over the control's window
    bool m_MouseDown = false;    // the button is shown pressed
    bool m_DropDownHit = false;  // the last left press fell into the drop-down zone
    bool m_ClickArmed = false;   // a release over the control may raise Click
    bool m_HasFocus = false;
    bool m_Hidden = false;  // nothing is drawn
    std::int32_t m_Width = 0;
    std::int32_t m_Height = 0;
    bool m_UnicodeText = false;  // captions go to the wide-character text call
    std::string m_ToolTipText;
};

// Three colour channels (red, green, blue) of the caption fade.
struct FadeChannels {
    std::int32_t red = 0, green = 0, blue = 0;
};

struct FadeState {
    std::int16_t m_FadeStep = 0;        // steps made in the current half cycle
    std::int16_t m_FadeHalfCycles = 0;  // half cycles completed since the fade started
    FadeChannels m_FadeFrom;
    FadeChannels m_FadeTo;
    FadeChannels m_FadeColor;  // the caption's colour while the fade runs, 0..255 each
    FadeChannels m_FadeDelta;  // the change per step
};

// The rectangles the picture layer lays out for the caption layer.
struct CaptionRects {
    RECT m_CaptionRect{};
    RECT m_CaptionLeftRect{};
    RECT m_CaptionRightRect{};
    RECT m_CaptionTopRect{};
    RECT m_CaptionBottomRect{};
};

struct ButtonModel {
    ButtonProperties props;
    ButtonState state;
    ColorCache m_Colors;
    std::int32_t m_ThemeIndex = kThemeBlue;
    ColorMatrix m_ColorMatrix;
    FadeState fade;
    CaptionRects rects;
    // Read from the control's window and the host at each redraw.
    bool enabled = true;
    bool fadeRunning = false;        // timerFading is enabled
    bool displayAsDefault = false;   // the host's ambient DisplayAsDefault
    Ref<platform::IFontDisp> ambientFont;  // the host's font, for an empty Font
};

// The event condition of an ecEvents value (BorderDrawEvent, DepthEvent, CaptionEffectEvent):
// whether the effect shows in the current state.
bool eventConditionHolds(std::int32_t event, const ButtonState& state);

// Whether the button is drawn pushed: shown pressed, or toggled down in Toggle Mode.
bool isPushed(const ButtonModel& model);

}  // namespace plexor
