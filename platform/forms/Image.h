// The image control: a picture drawn by its container. Without Stretch the control takes the
// picture's own size whenever it gets a picture; with Stretch the picture fills the control.
// Transparent parts of the picture (icons, GIF and PNG transparency) show what lies under it.
#pragma once

#include "platform/forms/Control.h"

namespace platform::forms {

class Image : public Control, public MouseEvents {
public:
    Image(ControlContainer& container, std::string name);

    const Ref<IPictureDisp>& Picture() const { return props_.picture; }
    void setPicture(Ref<IPictureDisp> picture);
    bool Stretch() const { return props_.stretch; }
    void setStretch(bool stretch);
    std::int16_t BorderStyle() const { return props_.borderStyle; }
    void setBorderStyle(std::int16_t style);

    bool isLightweight() const override { return true; }
    void paint(HDC dc) override;
    bool hitTest(POINT point) const override;
    MouseEvents* mouseEvents() override { return this; }
    void resetProperties() override;
    void readProperties(const PropertyBag& properties) override;
    void copyPropertiesFrom(const Control& other) override;

private:
    struct Props {
        Ref<IPictureDisp> picture;
        bool stretch = false;
        std::int16_t borderStyle = vbBSNoBorder;
    };
    void sizeToPicture();

    Props props_;
};

}  // namespace platform::forms
