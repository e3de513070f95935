// The picture box: a windowed control that shows a picture, holds controls, keeps drawing
// (AutoRedraw, PaintPicture, Cls, Image, hDC; see ControlContainer.h) and takes the focus.
// With AutoSize it takes the size of its picture (plus its border). BorderStyle 1 gives a
// sunken frame (Appearance 1) or a single line (Appearance 0). onPaint runs when it is drawn
// and does not keep its drawing; onResize when its size changes.
#pragma once

#include "platform/forms/ContainerControl.h"

namespace platform::forms {

class PictureBox : public ContainerControl, public MouseEvents, public KeyEvents {
public:
    PictureBox(ControlContainer& container, std::string name);
    ~PictureBox() override;

    void setPicture(Ref<IPictureDisp> picture);
    bool AutoSize() const { return props_.autoSize; }
    void setAutoSize(bool autoSize);
    std::int16_t BorderStyle() const { return props_.borderStyle; }
    void setBorderStyle(std::int16_t style);
    std::int16_t Appearance() const { return props_.appearance; }
    void setAppearance(std::int16_t appearance);
    void SetFocus();

    std::function<void()> onPaint;
    std::function<void()> onResize;

    MouseEvents* mouseEvents() override { return this; }
    bool canTakeFocus() const override;
    void resetProperties() override;
    void readProperties(const PropertyBag& properties) override;
    void copyPropertiesFrom(const Control& other) override;

protected:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    MouseEvents* containerMouseEvents() override { return this; }
    void raisePaint() override {
        if (onPaint) onPaint();
    }
    DWORD borderStyleBits() const override;
    DWORD borderExStyleBits() const override;

private:
    struct Props {
        bool autoSize = false;
        std::int16_t borderStyle = vbBSFixedSingle;
        std::int16_t appearance = 1;
    };
    void sizeToPicture();

    Props props_;
};

// Key and focus messages of a windowed control as its KeyEvents (PictureBox, ComboBox); true
// when the message was one of them.
bool raiseKeyEvents(KeyEvents& events, UINT message, WPARAM wParam);

}  // namespace platform::forms
