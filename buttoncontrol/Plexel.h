// Plexel, the themed command button of the library Plexor, as its host sees it: a user control
// that draws its whole surface itself in one of ten looks, with pictures and picture effects,
// caption effects, hover and pressed states, Standard, Toggle and DropDown modes, a caption
// colour fade and its own tooltip.
//
// A form hosts it by its class name (HostedControl cmdOk{*this, "cmdOk", "Plexor.Plexel"}), sets
// its properties by dispatch id or name (Caption, Picture, Enabled ...), saves and loads them
// with the form, and takes its events (Click ...). The host drives its life: Initialize, then
// InitProperties or ReadProperties, Resize, Show, Paint, and at the end Hide and Terminate.
//
// What the button is made of lives in its ButtonModel; every change of its look ends in
// mDraw_Redraw, which composes all layers off screen with a ButtonPainter and copies them to
// the control in one step. The control's procedures are spread over files by concern:
//   Plexel.cpp              life, redraw, the core properties, shaped mode
//   PlexelInput.cpp         mouse, keys, access keys, focus and their events
//   PlexelPersistence.cpp   saved properties and the defaults of a new button
//   PlexelFade.cpp          hover poll and caption fade
//   PlexelProperties.cpp    the property interface and its dispatch table
//   AppearancePresets.cpp   presets, colour themes, theme detection, the colour cache
//   PlexelToolTip.cpp       the button's own tooltip
// User-interface thread.
#pragma once

#include <cstdint>
#include <string>

#include "buttoncontrol/ButtonModel.h"
#include "buttoncontrol/PlexelInterface.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/ObjectSafety.h"
#include "platform/com/TypeInfo.h"
#include "platform/forms/Timer.h"
#include "platform/forms/UserControl.h"

namespace plexor {

// The library's type library: the class Plexel, _Plexel (from Plexel's dispatch table), the
// events __Plexel, the enumerations and the record RECT (PlexorTypeLibrary.cpp).
const platform::TypeLibrary& typeLibrary();

class Plexel final
    : public platform::forms::UserControlObject<Plexel, _Plexel, platform::SafeForScripting,
                                                platform::EventSource<__Plexel::iid>> {
public:
    static const platform::DispatchTable<Plexel>& dispatchTable();

    Plexel();
    ~Plexel() override;

    // What the button is made of (for its painter and for tests).
    const ButtonModel& model() const { return model_; }

    // ---- _Plexel: the core ----
    OLE_COLOR BackColor() const { return model_.props.m_BackColor; }
    void setBackColor(OLE_COLOR value);
    OLE_COLOR ForeColor() const { return model_.props.m_ForeColor; }
    void setForeColor(OLE_COLOR value);
    bool Enabled() const { return UserControl::Enabled(); }
    void setEnabled(bool value);
    Ref<platform::IFontDisp> Font() const { return model_.props.m_Font; }
    void setFont(Ref<platform::IFontDisp> value);
    void Refresh() { mDraw_Redraw(); }

    // ---- _Plexel: looks ----
    std::int32_t Appearance() const { return model_.props.m_Appearance; }
    void setAppearance(std::int32_t value);
    std::int32_t DefaultThemes() const { return model_.props.m_DefaultThemes; }
    void setDefaultThemes(std::int32_t value);
    std::int32_t hwnd() const;
    OLE_COLOR MaskColor() const { return model_.props.m_MaskColor; }
    void setMaskColor(OLE_COLOR value);
    Ref<platform::IPictureDisp> MouseIcon() const { return UserControl::MouseIcon(); }
    void setMouseIcon(Ref<platform::IPictureDisp> value);
    std::int16_t MousePointer() const { return UserControl::MousePointer(); }
    void setMousePointer(std::int16_t value);
    Ref<platform::IPictureDisp> Picture() const { return model_.props.m_Picture; }
    void setPicture(Ref<platform::IPictureDisp> value);
    bool RightToLeft() const { return m_RightToLeft; }
    void setRightToLeft(bool value);
    std::int32_t AppearanceMode() const { return model_.props.m_AppearanceMode; }
    void setAppearanceMode(std::int32_t value);
    std::int32_t AppearanceThemes() const { return model_.props.m_AppearanceThemes; }
    void setAppearanceThemes(std::int32_t value);
    OLE_COLOR BackColorDown() const { return model_.props.m_BackColorDown; }
    void setBackColorDown(OLE_COLOR value);
    OLE_COLOR BackColorOver() const { return model_.props.m_BackColorOver; }
    void setBackColorOver(OLE_COLOR value);
    OLE_COLOR BackColorFocus() const { return model_.props.m_BackColorFocus; }
    void setBackColorFocus(OLE_COLOR value);
    OLE_COLOR BackColorDisabled() const { return model_.props.m_BackColorDisabled; }
    void setBackColorDisabled(OLE_COLOR value);
    OLE_COLOR BorderColor() const { return model_.props.m_BorderColor; }
    void setBorderColor(OLE_COLOR value);
    std::int32_t BorderDrawEvent() const { return model_.props.m_BorderDrawEvent; }
    void setBorderDrawEvent(std::int32_t value);
    std::int16_t BorderWidth() const { return model_.props.m_BorderWidth; }
    void setBorderWidth(std::int16_t value);
    OLE_COLOR TransparentColor() const { return model_.props.m_TransparentColor; }
    void setTransparentColor(OLE_COLOR value);

    // ---- _Plexel: caption ----
    std::string Caption() const { return model_.props.m_Caption; }
    void setCaption(std::string value);
    std::int32_t CaptionAlignment() const { return model_.props.m_CaptionAlignment; }
    void setCaptionAlignment(std::int32_t value);
    std::int32_t CaptionEffect() const { return model_.props.m_CaptionEffect; }
    void setCaptionEffect(std::int32_t value);
    std::int32_t CaptionEffectEvent() const { return model_.props.m_CaptionEffectEvent; }
    void setCaptionEffectEvent(std::int32_t value);
    std::int16_t CaptionOffsetX() const { return model_.props.m_CaptionOffsetX; }
    void setCaptionOffsetX(std::int16_t value);
    std::int16_t CaptionOffsetY() const { return model_.props.m_CaptionOffsetY; }
    void setCaptionOffsetY(std::int16_t value);
    std::int32_t CaptionPosition() const { return model_.props.m_CaptionPosition; }
    void setCaptionPosition(std::int32_t value);
    std::int16_t Depth() const { return model_.props.m_Depth; }
    void setDepth(std::int16_t value);
    std::int32_t DepthMode() const { return model_.props.m_DepthMode; }
    void setDepthMode(std::int32_t value);
    std::int32_t DepthEvent() const { return model_.props.m_DepthEvent; }
    void setDepthEvent(std::int32_t value);
    std::int32_t DropDownWidth() const { return model_.props.m_DropDownWidth; }
    void setDropDownWidth(std::int32_t value);
    OLE_COLOR ForeColorDisabled() const { return model_.props.m_ForeColorDisabled; }
    void setForeColorDisabled(OLE_COLOR value);
    OLE_COLOR ForeColorOver() const { return model_.props.m_ForeColorOver; }
    void setForeColorOver(OLE_COLOR value);
    OLE_COLOR ForeColorFocus() const { return model_.props.m_ForeColorFocus; }
    void setForeColorFocus(OLE_COLOR value);
    OLE_COLOR ForeColorDown() const { return model_.props.m_ForeColorDown; }
    void setForeColorDown(OLE_COLOR value);

    // ---- _Plexel: pictures ----
    std::int32_t PictureAlignment() const { return model_.props.m_PictureAlignment; }
    void setPictureAlignment(std::int32_t value);
    Ref<platform::IPictureDisp> PictureDisabled() const { return model_.props.m_PictureDisabled; }
    void setPictureDisabled(Ref<platform::IPictureDisp> value);
    Ref<platform::IPictureDisp> PictureDown() const { return model_.props.m_PictureDown; }
    void setPictureDown(Ref<platform::IPictureDisp> value);
    Ref<platform::IPictureDisp> PictureFocus() const { return model_.props.m_PictureFocus; }
    void setPictureFocus(Ref<platform::IPictureDisp> value);
    std::int16_t PictureOffsetX() const { return model_.props.m_PictureOffsetX; }
    void setPictureOffsetX(std::int16_t value);
    std::int16_t PictureOffsetY() const { return model_.props.m_PictureOffsetY; }
    void setPictureOffsetY(std::int16_t value);
    bool PictureStretch() const { return model_.props.m_PictureStretch; }
    void setPictureStretch(bool value);
    Ref<platform::IPictureDisp> PictureOver() const { return model_.props.m_PictureOver; }
    void setPictureOver(Ref<platform::IPictureDisp> value);
    std::int32_t PictureDisabledEffect() const { return model_.props.m_PictureDisabledEffect; }
    void setPictureDisabledEffect(std::int32_t value);
    std::int32_t PictureFocusEffect() const { return model_.props.m_PictureFocusEffect; }
    void setPictureFocusEffect(std::int32_t value);
    std::int32_t PictureDownEffect() const { return model_.props.m_PictureDownEffect; }
    void setPictureDownEffect(std::int32_t value);
    std::int32_t PictureOverEffect() const { return model_.props.m_PictureOverEffect; }
    void setPictureOverEffect(std::int32_t value);
    Ref<platform::IPictureDisp> DropDownPicture() const { return model_.props.m_DropDownPicture; }
    void setDropDownPicture(Ref<platform::IPictureDisp> value);
    bool ShowFocus() const { return model_.props.m_ShowFocus; }
    void setShowFocus(bool value);
    bool ToggleValue() const { return model_.props.m_ToggleValue; }
    void setToggleValue(bool value);
    std::string Version() const { return model_.props.m_Version; }
    void setVersion(const std::string& value);

    // ---- _Plexel: tooltip, drag, value, gradient, fade ----
    OLE_COLOR ToolTipBackColor() const { return model_.props.m_ToolTipBackColor; }
    void setToolTipBackColor(OLE_COLOR value);
    OLE_COLOR ToolTipForeColor() const { return model_.props.m_ToolTipForeColor; }
    void setToolTipForeColor(OLE_COLOR value);
    std::string ToolTipTitle() const { return model_.props.m_ToolTipTitle; }
    void setToolTipTitle(std::string value);
    std::int32_t ToolTipStyle() const { return model_.props.m_ToolTipStyle; }
    void setToolTipStyle(std::int32_t value);
    std::int32_t ToolTipIcon() const { return model_.props.m_ToolTipIcon; }
    void setToolTipIcon(std::int32_t value);
    // Whether the button's window takes OLE drops (vbOLEDropNone, vbOLEDropManual).
    std::int16_t OLEDropMode() const { return UserControl::OLEDropMode(); }
    void setOLEDropMode(std::int16_t value);
    // Starts an OLE drag from the button; its events follow (PlexelOleDrag.cpp).
    void OLEDrag() { UserControl::OLEDrag(); }
    std::int16_t OLEDragMode() const { return model_.props.m_OLEDragMode; }
    void setOLEDragMode(std::int16_t value);
    bool Value() const { return model_.props.m_Value; }
    void setValue(bool value);
    std::int32_t GradientType() const { return model_.props.m_GradientType; }
    void setGradientType(std::int32_t value);
    OLE_COLOR TextFadeToColor() const { return model_.props.m_TextFadeToColor; }
    void setTextFadeToColor(OLE_COLOR value);
    std::int16_t TextFadeCycle() const { return model_.props.m_TextFadeCycle; }
    void setTextFadeCycle(std::int16_t value);
    std::int32_t TextFadeEvents() const { return model_.props.m_TextFadeEvents; }
    void setTextFadeEvents(std::int32_t value);
    std::int16_t TextFadeSpeed() const { return model_.props.m_TextFadeSpeed; }
    void setTextFadeSpeed(std::int16_t value);
    void TextFade_Start() { mFade_Start(true); }
    void TextFade_Stop() { mFade_Stop(true); }

    // The tooltip window while one exists (0 otherwise).
    HWND toolTipWindow() const { return m_hToolTip; }
    // How many times a redraw was asked for (for tests that count repaints).
    std::int32_t redrawCount() const { return redraws_; }

protected:
    // ---- The user control's life ----
    void UserControl_Initialize() override;
    void UserControl_InitProperties() override;
    void UserControl_ReadProperties(platform::PropertyBag& PropBag) override;
    void UserControl_WriteProperties(platform::PropertyBag& PropBag) override;
    void UserControl_Resize() override;
    void UserControl_Show() override;
    void UserControl_Hide() override;
    void UserControl_Paint() override;
    void UserControl_AmbientChanged(const std::string& PropertyName) override;
    void UserControl_Terminate() override;

    // ---- Input ----
    void UserControl_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y) override;
    void UserControl_MouseMove(std::int16_t Button, std::int16_t Shift, float X, float Y) override;
    void UserControl_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y) override;
    void UserControl_Click() override {}
    void UserControl_DblClick() override;
    void UserControl_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;
    void UserControl_KeyPress(std::int16_t& KeyAscii) override;
    void UserControl_KeyUp(std::int16_t& KeyCode, std::int16_t Shift) override;
    void UserControl_AccessKeyPress(std::int16_t& KeyAscii) override;
    void UserControl_GotFocus() override;
    void UserControl_LostFocus() override;
    void UserControl_ExitFocus() override;
    void UserControl_HitTest(float X, float Y, std::int16_t& HitResult) override;

    // ---- OLE drag and drop: the window's events, forwarded (PlexelOleDrag.cpp) ----
    void UserControl_OLEDragOver(Ref<platform::forms::DataObject>& Data, std::int32_t& Effect, std::int16_t& Button,
                                 std::int16_t& Shift, float& X, float& Y, std::int16_t& State) override;
    void UserControl_OLEDragDrop(Ref<platform::forms::DataObject>& Data, std::int32_t& Effect, std::int16_t& Button,
                                 std::int16_t& Shift, float& X, float& Y) override;
    void UserControl_OLEGiveFeedback(std::int32_t& Effect, bool& DefaultCursors) override;
    void UserControl_OLEStartDrag(Ref<platform::forms::DataObject>& Data, std::int32_t& AllowedEffects) override;
    void UserControl_OLESetData(Ref<platform::forms::DataObject>& Data, std::int16_t& DataFormat) override;
    void UserControl_OLECompleteDrag(std::int32_t& Effect) override;
    // Shaped mode paints its kept image itself, only where it is not the mask colour.
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // ---- Redraw ----
    void mDraw_Redraw();
    void mSystem_CheckUnicode();
    void measureClient();
    void showShapedImage(HDC dc);

    // ---- Input helpers ----
    void mouseDownSteps(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y);
    void keyDownSteps(std::int16_t& KeyCode, std::int16_t& Shift);
    void flipToggleValue();
    void raiseClickWithValue();

    // ---- Hover and fade ----
    void timerOver_Timer();
    void timerFading_Timer();
    void mFade_Start(bool force);
    void mFade_Stop(bool force);
    void mFade_Next();
    std::int32_t mFade_StepSize(std::int32_t from, std::int32_t to);

    // ---- Looks and colours ----
    void mColor_Update();
    void mAppearance_Preset();
    void mAppearance_ThemeColors();
    void mAppearance_SetShape();
    void mTheme_Detect();
    // Stores a colour property with its cache entry and tells the host (no redraw).
    void storeColor(OLE_COLOR& property, std::int32_t& cacheEntry, OLE_COLOR value, const char* name);
    // A colour property's full set: store, cache, notify, redraw.
    void colorSet(OLE_COLOR& property, std::int32_t& cacheEntry, OLE_COLOR value, const char* name);
    std::int32_t ambientBackRgb() const;
    void setSystemBorderShades();

    // ---- Pictures, caption, tooltip ----
    void mPicture_CreateEffects();
    void setStatePicture(Ref<platform::IPictureDisp>& picture, Ref<platform::IPictureDisp> value, const char* name,
                         std::int32_t& effect, const char* effectName);
    void mCaption_SetAccessKeys();
    void mToolTip_Create();
    void mToolTip_Destroy();

    // A standard set: store, notify, redraw.
    template <class T>
    void standardSet(T& member, T value, const char* name) {
        member = std::move(value);
        PropertyChanged(name);
        mDraw_Redraw();
    }

    ButtonModel model_;
    platform::forms::Timer timerOver{*this, "timerOver"};
    platform::forms::Timer timerFading{*this, "timerFading"};
    HWND m_hToolTip = nullptr;
    bool m_RightToLeft = false;       // held here: the runtime's user control has none
    bool shaped_ = false;             // shaped mode: transparent outside the kept image's shape
    HBITMAP shapeImage_ = nullptr;    // the kept image of the last redraw in shaped mode
    std::int32_t shapeMask_ = 0;      // its mask colour
    std::int32_t redraws_ = 0;
};

// The Version text: major, minor and revision in plain decimal joined by ".".
std::string versionText();

}  // namespace plexor
