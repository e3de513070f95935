// Frames (Frame.h).
#include "platform/forms/Frame.h"

#include "platform/forms/Drawing.h"
#include "platform/forms/Form.h"
#include "platform/forms/Label.h"
#include "platform/gdi/Gdi.h"

namespace platform::forms {

Frame::Frame(ControlContainer& container, std::string name) : ContainerControl(container, std::move(name), "Frame") {
    resetContainerProperties(vbButtonFace, vbButtonText);
}

// The call is made here because the Frame part still exists; from a base destructor, virtual calls
// would no longer reach Frame's overrides.
Frame::~Frame() { containerUnloading(); }

void Frame::setCaption(std::string caption) {
    props_.caption = std::move(caption);
    invalidateArea(nullptr);
}

void Frame::setBorderStyle(std::int16_t style) {
    // The check comes before the assignment, so a refused style leaves the frame as it was.
    if (style != vbBSNoBorder && style != vbBSFixedSingle) raiseError(vberr::InvalidPropertyValue);
    props_.borderStyle = style;
    invalidateArea(nullptr);
}

void Frame::paintDecoration(HDC dc) {
    const SIZE client = clientPixels();
    HFONT font = Font()->hFont();
    const SIZE text = drawing::measureText(props_.caption, font, DT_SINGLELINE, 32767);
    // The line height comes from a fixed sample, not the caption, so the top edge stays at the
    // same height when the caption is empty.
    const int lineHeight = drawing::measureText("Ag", font, DT_SINGLELINE, 32767).cy;
    if (props_.borderStyle == vbBSFixedSingle) {
        // With a line height of 16 pixels the border starts at y = 8, level with the middle of the
        // caption.
        RECT edge{0, lineHeight / 2, client.cx, client.cy};
        DrawEdge(dc, &edge, EDGE_ETCHED, BF_RECT);
    }
    if (props_.caption.empty()) return;
    // The gap is filled after the edge is drawn, since it wipes out the stretch of border behind
    // the text. A caption 40 pixels wide clears x from 6 to 50, and the text is drawn from 8 to
    // 50.
    const RECT gap{6, 0, 6 + text.cx + 4, lineHeight};
    drawing::fillRect(dc, gap, resolveColor(BackColor()));
    const COLORREF color = isEnabledChain() ? resolveColor(ForeColor()) : resolveColor(vbGrayText);
    drawing::drawText(dc, props_.caption, RECT{8, 0, 8 + text.cx + 2, lineHeight}, DT_SINGLELINE, font, color);
}

std::string Frame::accessKeys() const { return accessKeyOf(props_.caption); }

void Frame::accessKeyPressed(std::int16_t) { focusNextControlAfter(*this); }

void Frame::resetProperties() {
    Control::resetProperties();
    resetContainerProperties(vbButtonFace, vbButtonText);
    props_ = Props{};
}

void Frame::readProperties(const PropertyBag& properties) {
    Control::readProperties(properties);
    readContainerProperties(properties);
    readDesignValue(properties, "Caption", props_.caption);
    readDesignValue(properties, "BorderStyle", props_.borderStyle);
}

void Frame::copyPropertiesFrom(const Control& other) {
    Control::copyPropertiesFrom(other);
    // The cast is unchecked: the caller must pass a Frame.
    copyContainerPropertiesFrom(static_cast<const Frame&>(other));
    props_ = static_cast<const Frame&>(other).props_;
}

}  // namespace platform::forms
