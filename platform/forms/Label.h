// The label: a text drawn by its container, word-wrapped inside the label unless it sizes
// itself (AutoSize without WordWrap keeps one line per line of text). An "&" makes the next
// letter the label's access key (with UseMnemonic; "&&" shows one "&"): Alt with that letter
// moves the focus to the control that follows the label in the tab order. Transparent labels
// (BackStyle 0) show what lies under them.
#pragma once

#include "platform/forms/Control.h"

namespace platform::forms {

class Label : public Control, public MouseEvents {
public:
    Label(ControlContainer& container, std::string name);
    ~Label() override;

    const std::string& Caption() const { return props_.caption; }
    void setCaption(std::string caption);
    std::int16_t Alignment() const { return props_.alignment; }
    void setAlignment(std::int16_t alignment);
    bool AutoSize() const { return props_.autoSize; }
    void setAutoSize(bool autoSize);
    bool WordWrap() const { return props_.wordWrap; }
    void setWordWrap(bool wordWrap);
    bool UseMnemonic() const { return props_.useMnemonic; }
    void setUseMnemonic(bool useMnemonic);
    std::int16_t BackStyle() const { return props_.backStyle; }
    void setBackStyle(std::int16_t style);
    OLE_COLOR BackColor() const { return props_.backColor; }
    void setBackColor(OLE_COLOR color);
    OLE_COLOR ForeColor() const { return props_.foreColor; }
    void setForeColor(OLE_COLOR color);
    std::int16_t BorderStyle() const { return props_.borderStyle; }
    void setBorderStyle(std::int16_t style);
    const Ref<IFontDisp>& Font() const { return props_.font; }
    void setFont(Ref<IFontDisp> font);

    bool isLightweight() const override { return true; }
    void paint(HDC dc) override;
    bool hitTest(POINT point) const override;
    MouseEvents* mouseEvents() override { return this; }
    std::string accessKeys() const override;
    void accessKeyPressed(std::int16_t character) override;
    void resetProperties() override;
    void readProperties(const PropertyBag& properties) override;
    void copyPropertiesFrom(const Control& other) override;

private:
    struct Props {
        std::string caption;
        std::int16_t alignment = vbLeftJustify;
        bool autoSize = false;
        bool wordWrap = false;
        bool useMnemonic = true;
        std::int16_t backStyle = vbOpaque;
        OLE_COLOR backColor = 0x8000000F;
        OLE_COLOR foreColor = 0x80000012;
        std::int16_t borderStyle = 0;
        Ref<IFontDisp> font;
    };

    UINT textFormat() const;
    void sizeToText();
    void watchFont();

    Props props_;
    FontChangedConnection fontWatch_;
};

// The access key of a caption: the character after its first single "&" ("&&" is a plain "&"),
// in lower case, as UTF-8 ("&Ж" gives "ж"); empty when there is none.
std::string accessKeyOf(const std::string& caption);

}  // namespace platform::forms
