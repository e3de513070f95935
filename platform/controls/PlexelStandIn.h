// A plain command button that stands in for the themed button Plexel until that control is
// built; the themed button replaces it on every form, with the same members:
//
//   | member  | dispatch id | what it does                                              |
//   |---------|-------------|-----------------------------------------------------------|
//   | Caption | 0x6803001E  | text, cut at its first NUL; repaints                       |
//   | Picture | 0x6803002A  | picture object set by reference, drawn left of the caption |
//   | Click   | event 1     | the operator released the left button over the enabled button |
//
// Tag is the host's own text property of the control (HostedControl::Tag). A form declares one
// as a user control made by the factory below:
//
//     HostedControl cmdContinuar{*this, "cmdContinuar", platform::kPlexelStandInType,
//                                platform::newPlexelStandIn};
//     cmdContinuar.on(platform::PlexelStandIn::DispId::Click, [this](auto) { cmdContinuar_Click(); });
//
// It draws a raised button face with the caption centred in "Arial" 8.25 (the pressed face
// sunk while the left button is held over it) and takes no part in the keyboard. The second
// press of a double click is a press like the first, so a double click clicks twice.
#pragma once

#include <string>

#include "platform/com/ConnectionPoint.h"
#include "platform/forms/UserControl.h"

namespace platform {

inline constexpr const char* kPlexelStandInType = "Lantrix.PlexelStandIn";

class _PlexelStandIn : public IDispatch {
public:
    static constexpr IID iid = "{8E2B6C41-3F57-4A9D-B0C8-1D6E4F2A7B35}"_guid;
    using Base = IDispatch;

protected:
    ~_PlexelStandIn() = default;
};

inline constexpr IID iidPlexelStandInEvents = "{8E2B6C42-3F57-4A9D-B0C8-1D6E4F2A7B35}"_guid;

class PlexelStandIn final
    : public forms::UserControlObject<PlexelStandIn, _PlexelStandIn, EventSource<iidPlexelStandInEvents>> {
public:
    struct DispId {
        static constexpr DISPID Caption = 0x6803001E;
        static constexpr DISPID Picture = 0x6803002A;
        static constexpr DISPID Click = 1;  // event
    };

    PlexelStandIn();
    static const DispatchTable<PlexelStandIn>& dispatchTable();

    const std::string& Caption() const { return caption_; }
    void setCaption(std::string caption);
    Ref<IPictureDisp> buttonPicture() const { return picture_; }
    void setButtonPicture(Ref<IPictureDisp> picture);

protected:
    void UserControl_InitProperties() override;
    void UserControl_ReadProperties(PropertyBag& PropBag) override;
    void UserControl_WriteProperties(PropertyBag& PropBag) override;
    void UserControl_Paint() override;
    void UserControl_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y) override;
    void UserControl_DblClick() override;
    void UserControl_MouseMove(std::int16_t Button, std::int16_t Shift, float X, float Y) override;
    void UserControl_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y) override;

private:
    bool inside(float x, float y) const;
    void setPressed(bool pressed);
    void raiseClick();

    std::string caption_;
    Ref<IPictureDisp> picture_;
    Ref<IFontDisp> font_;
    bool leftHeld_ = false;  // the left button went down over the button and is still held
    bool pressed_ = false;   // drawn sunk
};

// A new stand-in button, for HostedControl's factory.
Ref<IUnknown> newPlexelStandIn();

}  // namespace platform
