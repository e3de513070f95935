// Labels (Label.h).
#include "platform/forms/Label.h"


#include "platform/forms/ControlContainer.h"
#include "platform/forms/Drawing.h"
#include "platform/forms/Form.h"
#include "platform/gdi/Gdi.h"
#include "platform/text/CaseMapping.h"

namespace platform::forms {

// Finds the first "&" that is not doubled. "Save && E&xit" gives "x", and "Fish && Chips" gives an
// empty string. The loop stops one short of the end, so a lone "&" in last place marks no key and
// nothing is read past it.
std::string accessKeyOf(const std::string& caption) {
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') {
            // Steps over the second "&" of the pair, which would otherwise be taken as the start
            // of a mark.
            ++i;
            continue;
        }
        // The whole character after the "&" (one UTF-8 sequence), in lower case.
        std::size_t end = i + 2;
        while (end < caption.size() && (static_cast<unsigned char>(caption[end]) & 0xC0) == 0x80) ++end;
        // In "&É" the letter takes two bytes: end starts at 2, moves past the continuation byte to
        // 3, and the two bytes from index 1 come back as "é".
        return lowerCaseText(std::string_view(caption).substr(i + 1, end - i - 1));
    }
    return {};
}

Label::Label(ControlContainer& container, std::string name) : Control(container, std::move(name), "Label") {
    // A fresh Props has no font, and measuring and painting need one; the reset supplies it.
    resetProperties();
}

Label::~Label() = default;

// Must run after every replacement of props_.font, or the label would go on listening to the old
// font object. It catches changes made inside the font, such as a new size, which do not pass
// through setFont.
void Label::watchFont() {
    fontWatch_ = FontChangedConnection(props_.font, [this](const std::string&) {
        if (props_.autoSize) sizeToText();
        invalidate();
    });
}

void Label::setCaption(std::string caption) {
    props_.caption = std::move(caption);
    if (props_.autoSize) sizeToText();
    invalidate();
}

void Label::setAlignment(std::int16_t alignment) {
    // The range test relies on the three alignments being consecutive values, with vbCenter the
    // highest.
    if (alignment < vbLeftJustify || alignment > vbCenter) raiseError(vberr::InvalidPropertyValue);
    props_.alignment = alignment;
    invalidate();
}

void Label::setAutoSize(bool autoSize) {
    props_.autoSize = autoSize;
    if (autoSize) sizeToText();
    invalidate();
}

void Label::setWordWrap(bool wordWrap) {
    props_.wordWrap = wordWrap;
    if (props_.autoSize) sizeToText();
    invalidate();
}

void Label::setUseMnemonic(bool useMnemonic) {
    props_.useMnemonic = useMnemonic;
    invalidate();
}

void Label::setBackStyle(std::int16_t style) {
    if (style != vbTransparent && style != vbOpaque) raiseError(vberr::InvalidPropertyValue);
    props_.backStyle = style;
    invalidate();
}

void Label::setBackColor(OLE_COLOR color) {
    props_.backColor = color;
    invalidate();
}

void Label::setForeColor(OLE_COLOR color) {
    props_.foreColor = color;
    invalidate();
}

void Label::setBorderStyle(std::int16_t style) {
    if (style != vbBSNoBorder && style != vbBSFixedSingle) raiseError(vberr::InvalidPropertyValue);
    props_.borderStyle = style;
    invalidate();
}

void Label::setFont(Ref<IFontDisp> font) {
    // A null font is refused because measuring and painting use the font without testing it.
    if (!font) raiseError(vberr::InvalidPropertyValue);
    props_.font = std::move(font);
    watchFont();
    if (props_.autoSize) sizeToText();
    invalidate();
}

UINT Label::textFormat() const {
    UINT format = props_.alignment == vbRightJustify ? DT_RIGHT : props_.alignment == vbCenter ? DT_CENTER : DT_LEFT;
    // Only an autosized label without WordWrap stays unwrapped and grows sideways. A label of
    // fixed size breaks its lines whatever WordWrap says.
    if (!(props_.autoSize && !props_.wordWrap)) format |= DT_WORDBREAK;
    if (!props_.useMnemonic) format |= DT_NOPREFIX;
    return format;
}

void Label::sizeToText() {
    const int border = props_.borderStyle == vbBSFixedSingle ? 2 : 0;
    // With WordWrap the present width is the limit and the height follows the text: a bordered
    // label 102 pixels wide measures its text within 100. Otherwise 32767 stands for no practical
    // limit. The border is added back to the result below.
    const int width = props_.wordWrap ? pixelRect().right - pixelRect().left - border : 32767;
    const SIZE size = drawing::measureText(props_.caption, props_.font->hFont(), textFormat(), width);
    setBoundsTwips(common_.left, common_.top, pixelsToTwips(size.cx + border), pixelsToTwips(size.cy + border));
}

void Label::paint(HDC dc) {
    RECT rect = pixelRect();
    // The background goes first so that the border and text lie on top; a transparent label leaves
    // what its container has drawn.
    if (props_.backStyle == vbOpaque) drawing::fillRect(dc, rect, resolveColor(props_.backColor));
    if (props_.borderStyle == vbBSFixedSingle) {
        drawing::frameRect(dc, rect, RGB(0, 0, 0));
        rect = RECT{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    }
    const COLORREF color = isEnabledChain() ? resolveColor(props_.foreColor) : resolveColor(vbGrayText);
    drawing::drawText(dc, props_.caption, rect, textFormat(), props_.font->hFont(), color);
}

bool Label::hitTest(POINT point) const {
    const RECT r = pixelRect();
    return point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
}

std::string Label::accessKeys() const { return props_.useMnemonic ? accessKeyOf(props_.caption) : std::string(); }

// The label passes the focus on to the next control in the tab order, which is how its access key
// serves the field it describes.
void Label::accessKeyPressed(std::int16_t) { focusNextControlAfter(*this); }

void Label::resetProperties() {
    Control::resetProperties();
    props_ = Props{};
    // Props{} has just cleared the font, so a new one is made before watchFont() connects to it.
    props_.font = newStdFont();
    watchFont();
}

void Label::readProperties(const PropertyBag& properties) {
    Control::readProperties(properties);
    readDesignValue(properties, "Caption", props_.caption);
    readDesignValue(properties, "Alignment", props_.alignment);
    readDesignValue(properties, "AutoSize", props_.autoSize);
    readDesignValue(properties, "WordWrap", props_.wordWrap);
    readDesignValue(properties, "UseMnemonic", props_.useMnemonic);
    readDesignValue(properties, "BackStyle", props_.backStyle);
    readDesignValue(properties, "BackColor", props_.backColor);
    readDesignValue(properties, "ForeColor", props_.foreColor);
    readDesignValue(properties, "BorderStyle", props_.borderStyle);
    readDesignValue(properties, "Font", props_.font);
    // The design may leave the font null, which the code below cannot work with.
    if (!props_.font) props_.font = newStdFont();
    watchFont();
    // Left until everything is read, since caption, font, wrapping and border all count towards
    // the size.
    if (props_.autoSize) sizeToText();
}

void Label::copyPropertiesFrom(const Control& other) {
    Control::copyPropertiesFrom(other);
    props_ = static_cast<const Label&>(other).props_;
    // The assignment above shares the source's font object; the clone separates them, so that
    // changing the font of one label does not change the other's.
    props_.font = props_.font->Clone();
    watchFont();
}

}  // namespace platform::forms
