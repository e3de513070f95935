// BVlabel, the Unicode label of the library Tessary: a windowed user control that draws one
// caption of UTF-16 text itself, on its own background (opaque) or straight onto the form or
// frame that holds it (transparent), with alignment, word wrap, paddings, sizing to its text, an
// access key from an "&" in the caption, and mouse events including entering and leaving.
//
// Hosts place it by its class name "Tessary.BVlabel" and use the interface _BVlabel (dispatch
// ids below) and the events __BVlabel. While the host is in design mode, Caption is exchanged in
// its UTF-8 form, one character per byte, for property browsers without Unicode.
//
// Where the code lives: measuring, painting (also through a transparent background onto the
// container) and the two windows' messages in BVlabel.cpp; the interface, the saved properties
// (18 keys) and the design-time caption in BVlabelProperties.cpp. The label's window and its
// container's window are subclassed with the facility of SubclassFacility.h. User-interface
// thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/ConnectionPoint.h"
#include "platform/com/DispatchTable.h"
#include "platform/com/StdFont.h"
#include "platform/forms/UserControl.h"
#include "unicodecontrols/SubclassFacility.h"

namespace tessary {

using platform::operator""_guid;

inline constexpr std::string_view kBVlabelProgId = "Tessary.BVlabel";
inline constexpr platform::CLSID kBVlabelClsid = "{9A3D5E17-2C4B-4F80-B6E1-7D0C3A5F2B94}"_guid;

namespace labelid {
inline constexpr DISPID Alignment = 0x68030013;
inline constexpr DISPID AutoSize = -500;
inline constexpr DISPID BackColor = -501;
inline constexpr DISPID BackStyle = -502;
inline constexpr DISPID Caption = -518;
inline constexpr DISPID DesignTimeSafe = 0x68030012;
inline constexpr DISPID Font = -512;
inline constexpr DISPID FontBold = 0x68030011;
inline constexpr DISPID FontItalic = 0x68030010;
inline constexpr DISPID FontName = 0x6803000F;
inline constexpr DISPID FontSize = 0x6803000E;
inline constexpr DISPID FontStrikethru = 0x6803000D;
inline constexpr DISPID FontUnderline = 0x6803000C;
inline constexpr DISPID ForeColor = -513;
inline constexpr DISPID MouseIcon = 0x6803000B;
inline constexpr DISPID MouseOver = 0x60030014;
inline constexpr DISPID MousePointer = 0x6803000A;
inline constexpr DISPID PaddingBottom = 0x68030009;
inline constexpr DISPID PaddingLeft = 0x68030008;
inline constexpr DISPID PaddingRight = 0x68030007;
inline constexpr DISPID PaddingTop = 0x68030006;
inline constexpr DISPID RightToLeft = -611;
inline constexpr DISPID SetColor = 0x60030015;
inline constexpr DISPID SetPadding = 0x60030016;
inline constexpr DISPID UseEvents = 0x68030005;
inline constexpr DISPID UseMnemonic = 0x68030004;
inline constexpr DISPID WordWrap = 0x68030003;
}  // namespace labelid

enum BVlabelEvent : DISPID {
    BVlabelChange = 1,
    BVlabelClick = 2,
    BVlabelDblClick = 3,
    BVlabelMouseDown = 4,
    BVlabelMouseEnter = 5,
    BVlabelMouseLeave = 6,
    BVlabelMouseMove = 7,
    BVlabelMouseUp = 8,
};

// UniLabelBackStyle
enum UniLabelBackStyle : std::int32_t { TransparentBackground = 0, OpaqueBackground = 1 };
// UniLabelMouseButtonConstants: the buttons add up; an access key clicks with -1.
inline constexpr std::int32_t kAccessKeyButton = -1;

class _BVlabel : public platform::IDispatch {
public:
    static constexpr platform::IID iid = "{4F1B7C20-8E5A-4D39-A2C6-0B9E3D1F6A58}"_guid;
    using Base = platform::IDispatch;
};

struct __BVlabel {
    static constexpr platform::IID iid = "{C6E2A093-5B7F-4A14-9D38-2F0A6C8E1B75}"_guid;
};

class BVlabel final
    : public platform::forms::UserControlObject<BVlabel, _BVlabel, platform::EventSource<__BVlabel::iid>> {
public:
    static const platform::DispatchTable<BVlabel>& dispatchTable();

    BVlabel();
    ~BVlabel() override;

    // ---- _BVlabel (BVlabelProperties.cpp) ----
    std::int32_t Alignment() const { return alignment_; }
    void setAlignment(std::int32_t value);
    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool value);
    OLE_COLOR BackColor() const { return backColor_; }
    void setBackColor(OLE_COLOR value);
    std::int32_t BackStyle() const { return backStyle_; }
    void setBackStyle(std::int32_t value);
    std::u16string Caption();
    void setCaption(std::u16string_view value);
    bool DesignTimeSafe() const { return designTimeSafe_; }
    void setDesignTimeSafe(bool value);
    platform::Ref<platform::IFontDisp> Font() const { return font_; }
    void setFont(const platform::Ref<platform::IFontDisp>& value);
    bool FontBold() const;
    void setFontBold(bool value);
    bool FontItalic() const;
    void setFontItalic(bool value);
    std::string FontName() const;
    void setFontName(std::string value);
    float FontSize() const;
    void setFontSize(float value);
    bool FontStrikethru() const;
    void setFontStrikethru(bool value);
    bool FontUnderline() const;
    void setFontUnderline(bool value);
    OLE_COLOR ForeColor() const { return foreColor_; }
    void setForeColor(OLE_COLOR value);
    platform::Ref<platform::IPictureDisp> MouseIcon() const { return UserControl::MouseIcon(); }
    void setMouseIcon(platform::Ref<platform::IPictureDisp> value) { UserControl::setMouseIcon(std::move(value)); }
    bool MouseOver() const { return IsMouseOver; }
    std::int16_t MousePointer() const { return UserControl::MousePointer(); }
    void setMousePointer(std::int16_t value) { UserControl::setMousePointer(value); }
    std::uint8_t PaddingBottom() const { return paddingBottom_; }
    void setPaddingBottom(std::uint8_t value);
    std::uint8_t PaddingLeft() const { return paddingLeft_; }
    void setPaddingLeft(std::uint8_t value);
    std::uint8_t PaddingRight() const { return paddingRight_; }
    void setPaddingRight(std::uint8_t value);
    std::uint8_t PaddingTop() const { return paddingTop_; }
    void setPaddingTop(std::uint8_t value);
    bool RightToLeft() const { return rightToLeft_; }
    void setRightToLeft(bool value);
    void SetColor(OLE_COLOR BackColor, OLE_COLOR ForeColor);
    void SetPadding(std::uint8_t Left, std::uint8_t Top, std::uint8_t Right, std::uint8_t Bottom);
    bool UseEvents() const { return useEvents_; }
    void setUseEvents(bool value) { useEvents_ = value; }
    bool UseMnemonic() const { return useMnemonic_; }
    void setUseMnemonic(bool value);
    bool WordWrap() const { return wordWrap_; }
    void setWordWrap(bool value);

    // What the label draws with (for tests): the DrawText flags and the font handle.
    UINT drawTextFlags() const { return DrawTextFlags; }
    HFONT labelFont() const { return LabelFont; }
    HWND containerWindow() const { return ContainerWindow; }

protected:
    void UserControl_Initialize() override;
    void UserControl_InitProperties() override;
    void UserControl_ReadProperties(platform::PropertyBag& PropBag) override;
    void UserControl_WriteProperties(platform::PropertyBag& PropBag) override;
    void UserControl_Resize() override;
    void UserControl_Terminate() override;
    void UserControl_AmbientChanged(const std::string& PropertyName) override;
    void UserControl_AccessKeyPress(std::int16_t& KeyAscii) override;

private:
    // Drawing and sizing (BVlabel.cpp)
    void UpdateAccessKey();
    void InvalidateLabel(bool erase);
    void CreateLabelFont();
    void UpdateDrawTextFlags();
    void AutoSizeLabel();
    void SubclassLabelWindow();
    void resolveColors();
    void watchFont();
    void fontChanged();
    void repaintOrSize();
    RECT computeLabelRect();
    void drawCaption(HDC dc, RECT rect);
    void paintOpaque(bool& Handled);
    void paintOntoContainer();
    void containerShown(bool shown);
    void raiseMouse(DISPID event, WPARAM wParam, LPARAM lParam);

    void LabelWindowProc(bool IsBefore, bool& Handled, LRESULT& Result, HWND hWnd, UINT uMsg, WPARAM wParam,
                         LPARAM lParam, LONG& UserValue);
    void ContainerWindowProc(bool IsBefore, bool& Handled, LRESULT& Result, HWND hWnd, UINT uMsg, WPARAM wParam,
                             LPARAM lParam, LONG& UserValue);

    SubclassFacility subclass_;

    // Property values
    std::int32_t alignment_ = 0;
    bool autoSize_ = false;
    OLE_COLOR backColor_ = 0x8000000F;
    std::int32_t backStyle_ = OpaqueBackground;
    std::u16string caption_;
    bool designTimeSafe_ = false;
    platform::Ref<platform::IFontDisp> font_;
    platform::FontChangedConnection fontWatch_;
    OLE_COLOR foreColor_ = 0x80000012;
    std::uint8_t paddingBottom_ = 0;
    std::uint8_t paddingLeft_ = 0;
    std::uint8_t paddingRight_ = 0;
    std::uint8_t paddingTop_ = 0;
    bool rightToLeft_ = false;
    bool useEvents_ = true;
    bool useMnemonic_ = true;
    bool wordWrap_ = false;

    // Run-time state
    COLORREF BackRGB = 0;
    COLORREF ForeRGB = 0;
    UINT DrawTextFlags = 0;
    HFONT LabelFont = nullptr;
    bool IsDesignTime = false;
    std::int32_t ContainerScaleMode = 1;
    bool HasUnicodeDrawText = true;
    bool HasTrackMouseEvent = false;
    bool HasCommonTrackMouseEvent = false;
    bool IsMouseOver = false;
    RECT ClientRect{0, 0, 0, 0};
    HWND ContainerWindow = nullptr;
    bool ContainerIsForm = false;
    RECT ContainerClientRect{0, 0, 0, 0};
    RECT LabelRect{0, 0, 0, 0};
    RECT UpdateRect{0, 0, 0, 0};
    bool PartialUpdate = false;
};

}  // namespace tessary
