// The frame: a windowed container that groups controls under a caption, with an etched border
// (BorderStyle 1) whose top edge runs through the caption's middle. An "&" in the caption makes
// Alt with that letter move the focus to the control after the frame in the tab order.
#pragma once

#include "platform/forms/ContainerControl.h"

namespace platform::forms {

class Frame : public ContainerControl, public MouseEvents {
public:
    Frame(ControlContainer& container, std::string name);
    ~Frame() override;

    const std::string& Caption() const { return props_.caption; }
    void setCaption(std::string caption);
    std::int16_t BorderStyle() const { return props_.borderStyle; }
    void setBorderStyle(std::int16_t style);

    MouseEvents* mouseEvents() override { return this; }
    std::string accessKeys() const override;
    void accessKeyPressed(std::int16_t character) override;
    void resetProperties() override;
    void readProperties(const PropertyBag& properties) override;
    void copyPropertiesFrom(const Control& other) override;

protected:
    MouseEvents* containerMouseEvents() override { return this; }
    void paintDecoration(HDC dc) override;

private:
    struct Props {
        std::string caption;
        std::int16_t borderStyle = vbBSFixedSingle;
    };
    Props props_;
};

}  // namespace platform::forms
