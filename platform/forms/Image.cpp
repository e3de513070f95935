// Image controls (Image.h).
#include "platform/forms/Image.h"

#include "platform/forms/ControlContainer.h"
#include "platform/forms/Drawing.h"

namespace platform::forms {

Image::Image(ControlContainer& container, std::string name) : Control(container, std::move(name), "Image") {}

void Image::sizeToPicture() {
    // A stretched image keeps its bounds, and one without a picture keeps the size it had last.
    if (props_.stretch || !props_.picture || props_.picture->Type() == PICTYPE_NONE) return;
    const SIZE px = props_.picture->pixelSize();
    // The border takes one pixel on each side: a 32 by 32 picture makes a bordered control of 34
    // by 34, and paint() insets by one to get the 32 back.
    const int border = props_.borderStyle == vbBSFixedSingle ? 2 : 0;
    setBoundsTwips(common_.left, common_.top, pixelsToTwips(px.cx + border), pixelsToTwips(px.cy + border));
}

void Image::setPicture(Ref<IPictureDisp> picture) {
    props_.picture = std::move(picture);
    sizeToPicture();
    invalidate();
}

void Image::setStretch(bool stretch) {
    props_.stretch = stretch;
    // Turning Stretch off snaps the control back to the picture's size; turning it on leaves the
    // bounds alone.
    sizeToPicture();
    invalidate();
}

void Image::setBorderStyle(std::int16_t style) {
    if (style != vbBSNoBorder && style != vbBSFixedSingle) raiseError(vberr::InvalidPropertyValue);
    props_.borderStyle = style;
    invalidate();
}

void Image::paint(HDC dc) {
    RECT rect = pixelRect();
    if (props_.borderStyle == vbBSFixedSingle) {
        drawing::frameRect(dc, rect, RGB(0, 0, 0));
        rect = RECT{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    }
    const Ref<IPictureDisp>& picture = props_.picture;
    if (!picture || picture->Type() == PICTYPE_NONE) return;
    const SIZE own = picture->pixelSize();
    const int width = props_.stretch ? rect.right - rect.left : own.cx;
    const int height = props_.stretch ? rect.bottom - rect.top : own.cy;
    // Render takes its source rectangle in HIMETRIC with y running upwards, so it starts at the
    // picture's height and goes down by a negative height; a positive one would draw it upside
    // down.
    picture->Render(dc, rect.left, rect.top, width, height, 0, picture->Height(), picture->Width(), -picture->Height(),
                    nullptr);
}

bool Image::hitTest(POINT point) const {
    const RECT r = pixelRect();
    // The right and bottom edges lie outside: a control at x = 10 and 20 pixels wide is hit from
    // 10 to 29.
    return point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
}

void Image::resetProperties() {
    Control::resetProperties();
    props_ = Props{};
}

void Image::readProperties(const PropertyBag& properties) {
    Control::readProperties(properties);
    readDesignValue(properties, "Picture", props_.picture);
    readDesignValue(properties, "Stretch", props_.stretch);
    readDesignValue(properties, "BorderStyle", props_.borderStyle);
    // Sized once at the end, because the result depends on all three values read above.
    sizeToPicture();
}

void Image::copyPropertiesFrom(const Control& other) {
    Control::copyPropertiesFrom(other);
    // Both images then refer to the same picture object.
    props_ = static_cast<const Image&>(other).props_;
}

}  // namespace platform::forms
