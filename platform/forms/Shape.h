// The shape control: a rectangle, square, oval, circle or rounded rectangle drawn by its
// container, with a border (BorderStyle, BorderWidth, BorderColor) and a fill (FillStyle solid
// in FillColor, or BackStyle opaque in BackColor). Squares and circles take the shorter side of
// the control, centred. The border lies inside the control. Shapes take no pointer input.
#pragma once

#include "platform/forms/Control.h"

namespace platform::forms {

class Shape : public Control {
public:
    Shape(ControlContainer& container, std::string name);

    std::int16_t ShapeKind() const { return props_.shape; }  // the Shape property
    void setShapeKind(std::int16_t shape);
    std::int16_t BackStyle() const { return props_.backStyle; }
    void setBackStyle(std::int16_t style);
    OLE_COLOR BackColor() const { return props_.backColor; }
    void setBackColor(OLE_COLOR color);
    OLE_COLOR BorderColor() const { return props_.borderColor; }
    void setBorderColor(OLE_COLOR color);
    std::int16_t BorderStyle() const { return props_.borderStyle; }
    void setBorderStyle(std::int16_t style);
    std::int16_t BorderWidth() const { return props_.borderWidth; }
    void setBorderWidth(std::int16_t width);
    OLE_COLOR FillColor() const { return props_.fillColor; }
    void setFillColor(OLE_COLOR color);
    std::int16_t FillStyle() const { return props_.fillStyle; }
    void setFillStyle(std::int16_t style);

    bool isLightweight() const override { return true; }
    void paint(HDC dc) override;
    void resetProperties() override;
    void readProperties(const PropertyBag& properties) override;
    void copyPropertiesFrom(const Control& other) override;

private:
    struct Props {
        std::int16_t shape = vbShapeRectangle;
        std::int16_t backStyle = vbTransparent;
        OLE_COLOR backColor = 0x80000005;
        OLE_COLOR borderColor = 0x80000008;
        std::int16_t borderStyle = vbBSSolid;
        std::int16_t borderWidth = 1;
        OLE_COLOR fillColor = 0;
        std::int16_t fillStyle = vbFSTransparent;
    };
    Props props_;
};

}  // namespace platform::forms
