// The line control: a line from (X1, Y1) to (X2, Y2) in the container's scale, drawn by its
// container in BorderColor, BorderWidth pixels wide (a transparent BorderStyle draws nothing).
// Its Left, Top, Width and Height are those of the rectangle around its ends. Lines take no
// pointer input.
#pragma once

#include "platform/forms/Control.h"

namespace platform::forms {

class Line : public Control {
public:
    Line(ControlContainer& container, std::string name);

    float X1() const;
    void setX1(float x);
    float Y1() const;
    void setY1(float y);
    float X2() const;
    void setX2(float x);
    float Y2() const;
    void setY2(float y);
    OLE_COLOR BorderColor() const { return props_.borderColor; }
    void setBorderColor(OLE_COLOR color);
    std::int16_t BorderStyle() const { return props_.borderStyle; }
    void setBorderStyle(std::int16_t style);
    std::int16_t BorderWidth() const { return props_.borderWidth; }
    void setBorderWidth(std::int16_t width);

    bool isLightweight() const override { return true; }
    void paint(HDC dc) override;
    RECT paintBounds() const override;
    void resetProperties() override;
    void readProperties(const PropertyBag& properties) override;
    void copyPropertiesFrom(const Control& other) override;

private:
    struct Props {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // twips
        OLE_COLOR borderColor = 0x80000008;
        std::int16_t borderStyle = vbBSSolid;
        std::int16_t borderWidth = 1;
    };
    void endsChanged();
    Props props_;
};

}  // namespace platform::forms
