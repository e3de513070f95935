// Picture boxes (PictureBox.h).
#include "platform/forms/PictureBox.h"

#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/Window.h"
#include "platform/win/WindowPosition.h"

namespace platform::forms {

// Returns true for the key and focus messages even when no handler is set, so the result says what
// kind of message it was, not whether someone acted on it.
bool raiseKeyEvents(KeyEvents& events, UINT message, WPARAM wParam) {
    std::int16_t key = static_cast<std::int16_t>(wParam);
    switch (message) {
        case WM_KEYDOWN:
            if (events.onKeyDown) events.onKeyDown(key, shiftState());
            return true;
        case WM_KEYUP:
            if (events.onKeyUp) events.onKeyUp(key, shiftState());
            return true;
        case WM_CHAR:
            if (events.onKeyPress) events.onKeyPress(key);
            return true;
        case WM_SETFOCUS:
            if (events.onGotFocus) events.onGotFocus();
            return true;
        case WM_KILLFOCUS:
            if (events.onLostFocus) events.onLostFocus();
            return true;
        default: return false;
    }
}

PictureBox::PictureBox(ControlContainer& container, std::string name)
    : ContainerControl(container, std::move(name), "PictureBox") {
    resetContainerProperties(vbButtonFace, vbButtonText);
}

// Called in the body, while this class's own members still exist.
PictureBox::~PictureBox() { containerUnloading(); }

// A flat border is a window style and a sunken one an extended style; borderExStyleBits tests the
// opposite appearance, so no more than one of the two is set.
DWORD PictureBox::borderStyleBits() const {
    return props_.borderStyle == vbBSFixedSingle && props_.appearance == 0 ? WS_BORDER : 0;
}

DWORD PictureBox::borderExStyleBits() const {
    return props_.borderStyle == vbBSFixedSingle && props_.appearance != 0 ? WS_EX_CLIENTEDGE : 0;
}

void PictureBox::sizeToPicture() {
    const Ref<IPictureDisp>& picture = Picture();
    if (!props_.autoSize || !picture || picture->Type() == PICTYPE_NONE) return;
    const SIZE px = picture->pixelSize();
    // The border's pixels on both sides together: 2 for the flat line, 4 for the sunken edge. A 32
    // by 32 picture with a sunken edge makes the box 36 by 36, and its top-left corner stays.
    const int frame = props_.borderStyle != vbBSFixedSingle ? 0 : props_.appearance != 0 ? 4 : 2;
    setBoundsTwips(leftTwips(), topTwips(), pixelsToTwips(px.cx + frame), pixelsToTwips(px.cy + frame));
}

void PictureBox::setPicture(Ref<IPictureDisp> picture) {
    // Stored first, since sizeToPicture reads the picture back through Picture().
    ControlContainer::setPicture(std::move(picture));
    sizeToPicture();
}

void PictureBox::setAutoSize(bool autoSize) {
    // Turning it off leaves the box at its present size.
    props_.autoSize = autoSize;
    sizeToPicture();
}

void PictureBox::setBorderStyle(std::int16_t style) {
    // Checked before it is stored; borderChanged comes after, when the style bits give the new
    // border.
    if (style != vbBSNoBorder && style != vbBSFixedSingle) raiseError(vberr::InvalidPropertyValue);
    props_.borderStyle = style;
    borderChanged();
}

void PictureBox::setAppearance(std::int16_t appearance) {
    // Any value but 0 counts as sunken.
    props_.appearance = appearance;
    borderChanged();
}

bool PictureBox::canTakeFocus() const { return hasWindow() && isShown() && isEnabledChain(); }

void PictureBox::SetFocus() {
    if (!canTakeFocus()) raiseError(vberr::InvalidProcedureCall);
    ::SetFocus(hwnd());
}

void PictureBox::resetProperties() {
    Control::resetProperties();
    resetContainerProperties(vbButtonFace, vbButtonText);
    props_ = Props{};
}

void PictureBox::readProperties(const PropertyBag& properties) {
    Control::readProperties(properties);
    readContainerProperties(properties);
    readDesignValue(properties, "AutoSize", props_.autoSize);
    readDesignValue(properties, "BorderStyle", props_.borderStyle);
    readDesignValue(properties, "Appearance", props_.appearance);
    // The values were read straight into props_, past the setters, so the box is sized once here,
    // when the border that adds to its size is known.
    sizeToPicture();
}

void PictureBox::copyPropertiesFrom(const Control& other) {
    Control::copyPropertiesFrom(other);
    // The other control has to be a PictureBox; the cast doesn't check it.
    const auto& box = static_cast<const PictureBox&>(other);
    copyContainerPropertiesFrom(box);
    props_ = box.props_;
}

LRESULT PictureBox::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE: {
            // The container handles the new size before onResize runs.
            const LRESULT result = ControlContainer::handleMessage(message, wParam, lParam);
            if (onResize) onResize();
            return result;
        }
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR:
        case WM_SETFOCUS:
        // These messages end here, with or without a handler, and don't go on to ControlContainer.
        case WM_KILLFOCUS: raiseKeyEvents(*this, message, wParam); return 0;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            // A press moves the focus here before ControlContainer gets the message, so onGotFocus
            // runs first. A box that has the focus already isn't given it again.
            if (canTakeFocus() && GetFocus() != hwnd()) ::SetFocus(hwnd());
            break;
        default: break;
    }
    return ControlContainer::handleMessage(message, wParam, lParam);
}

}  // namespace platform::forms
