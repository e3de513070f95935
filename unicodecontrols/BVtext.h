// BVtext, the Unicode text box of the library Tessary: a user control that creates its own edit
// window ("Edit", UTF-16 text) as a child of its window, keeps it sized, coloured and bordered to
// match its properties, and turns the edit window's messages into its events.
//
// The host (the device search dialog) places such boxes on its forms (HostedControl "Tessary.BVtext"),
// reads and sets Text, sets Locked, calls SetSel and handles KeyPress: a handler that sets
// KeyAscii to 0 keeps the character out of the box. Other hosts use the whole interface _BVtext
// (dispatch ids below), the events __BVtext and LoadFile and SaveFile (BVtextFile.cpp).
//
// Where the code lives: the object, its edit window and its own window's messages here and in
// BVtext.cpp; properties, methods and saved properties in BVtextProperties.cpp; keys, pointer,
// focus and the in-place active object (which sees keys before the form does) in
// BVtextInput.cpp; files in BVtextFile.cpp. Both windows are subclassed with the facility of
// SubclassFacility.h. Everything runs on the host's user-interface thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/ConnectionPoint.h"
#include "platform/com/DispatchTable.h"
#include "platform/com/StdFont.h"
#include "platform/forms/Shape.h"
#include "platform/forms/UserControl.h"
#include "platform/win/PreTranslate.h"
#include "unicodecontrols/SubclassFacility.h"
#include "unicodecontrols/TextFileCodec.h"

namespace tessary {

using platform::operator""_guid;

inline constexpr std::string_view kBVtextProgId = "Tessary.BVtext";
inline constexpr platform::CLSID kBVtextClsid = "{6B0E3F52-8C7A-4E1D-9F24-3A5D7C1B9E60}"_guid;

// Dispatch ids of _BVtext.
namespace textid {
inline constexpr DISPID Alignment = 0x6803001E;
inline constexpr DISPID Appearance = 0x6803001D;
inline constexpr DISPID BackColor = -501;
inline constexpr DISPID BorderLineColor = 0x6803001C;
inline constexpr DISPID BOM = 0x6803001B;
inline constexpr DISPID BorderStyle = 0x6803001A;
inline constexpr DISPID CanUndo = 0x6003001F;
inline constexpr DISPID CaptureEnter = 0x68030019;
inline constexpr DISPID CaptureEsc = 0x68030018;
inline constexpr DISPID CaptureTab = 0x68030017;
inline constexpr DISPID ClearUndo = 0x60030020;
inline constexpr DISPID Enabled = 0x68030016;
inline constexpr DISPID FileCodepage = 0x68030015;
inline constexpr DISPID FirstVisibleLine = 0x60030021;
inline constexpr DISPID Font = -512;
inline constexpr DISPID FontBold = 0x68030014;
inline constexpr DISPID FontItalic = 0x68030013;
inline constexpr DISPID FontName = 0x68030012;
inline constexpr DISPID FontSize = 0x68030011;
inline constexpr DISPID FontStrikethru = 0x68030010;
inline constexpr DISPID FontUnderline = 0x6803000F;
inline constexpr DISPID ForeColor = -513;
inline constexpr DISPID GetLine = 0x60030022;
inline constexpr DISPID GetSel = 0x60030023;
inline constexpr DISPID hDC = 0x6803000E;
inline constexpr DISPID HideSelection = 0x6803000D;
inline constexpr DISPID hWnd = -515;
inline constexpr DISPID LastVisibleLine = 0x60030024;
inline constexpr DISPID Length = 0x60030025;
inline constexpr DISPID Line = 0x60030026;
inline constexpr DISPID LineHeight = 0x60030027;
inline constexpr DISPID Lines = 0x60030028;
inline constexpr DISPID LoadFile = 0x60030029;
inline constexpr DISPID Locked = 0x6803000C;
inline constexpr DISPID MaxLength = 0x6803000B;
inline constexpr DISPID Modified = 0x6803000A;
inline constexpr DISPID MouseIcon = 0x68030009;
inline constexpr DISPID MousePointer = 0x68030008;
inline constexpr DISPID MouseOver = 0x6003002A;
inline constexpr DISPID MultiLine = 0x68030007;
inline constexpr DISPID PasswordChar = 0x68030006;
inline constexpr DISPID RightToLeft = -611;
inline constexpr DISPID SaveFile = 0x60030038;
inline constexpr DISPID ScrollBars = 0x68030005;
inline constexpr DISPID ScrollHorizontal = 0x68030004;
inline constexpr DISPID ScrollToCaret = 0x60030039;
inline constexpr DISPID ScrollVertical = 0x68030003;
inline constexpr DISPID SelLength = 0x6003003A;
inline constexpr DISPID SelStart = 0x6003003B;
inline constexpr DISPID SelText = 0x68030002;
inline constexpr DISPID SetSel = 0x6003003C;
inline constexpr DISPID Text = -517;
inline constexpr DISPID Undo = 0x6003003E;
inline constexpr DISPID UseEvents = 0x68030001;
}  // namespace textid

// The events of __BVtext, by their ids.
enum BVtextEvent : DISPID {
    BVtextChange = 1,
    BVtextClick = 2,
    BVtextContextMenu = 3,
    BVtextDblClick = 4,
    BVtextFontChanged = 5,
    BVtextKeyDown = 6,
    BVtextKeyPress = 7,
    BVtextKeyUp = 8,
    BVtextMouseDown = 9,
    BVtextMouseEnter = 10,
    BVtextMouseLeave = 11,
    BVtextMouseMove = 12,
    BVtextMouseUp = 13,
    BVtextMouseWheel = 14,
    BVtextScroll = 15,
    BVtextUpdate = 16,
};

// Enumerations of the type library.
enum BVtextAppearance : std::int32_t { Classic3D = 0, Windows3D = 1 };
enum BVtextBorderStyle : std::int32_t { NoBorder = 0, Flat3D = 1, Border3D = 2, BorderLine = 3 };
enum BVtextScrollDirection : std::int32_t { ScrollHorizontalDirection = 1, ScrollVerticalDirection = 2 };
enum BVtextSelectionPosition : std::int32_t { SelectionStart = 0, SelectionEnd = 1 };

class _BVtext : public platform::IDispatch {
public:
    static constexpr platform::IID iid = "{2D7A1C64-9B3E-4F08-A5C1-6E8D0B2F4A17}"_guid;
    using Base = platform::IDispatch;
};

struct __BVtext {
    static constexpr platform::IID iid = "{8E4B2A19-7D6C-4B53-9A0F-1C3E5D7B9F28}"_guid;
};

class BVtext final : public platform::forms::UserControlObject<BVtext, _BVtext, platform::EventSource<__BVtext::iid>> {
public:
    static const platform::DispatchTable<BVtext>& dispatchTable();

    BVtext();
    ~BVtext() override;

    // ---- _BVtext (BVtextProperties.cpp) ----
    std::int32_t Alignment() const { return alignment_; }
    void setAlignment(std::int32_t value);
    std::int32_t Appearance() const { return appearance_; }
    void setAppearance(std::int32_t value);
    OLE_COLOR BackColor() const { return UserControl::BackColor(); }
    void setBackColor(OLE_COLOR value);
    OLE_COLOR BorderLineColor() const { return borderLineColor_; }
    void setBorderLineColor(OLE_COLOR value);
    std::int32_t BOM() const { return bom_; }
    void setBOM(std::int32_t value) { bom_ = value; }
    std::int32_t BorderStyle() const { return borderStyle_; }
    void setBorderStyle(std::int32_t value);
    bool CanUndo();
    bool CaptureEnter() const { return captureEnter_; }
    void setCaptureEnter(bool value);
    bool CaptureEsc() const { return captureEsc_; }
    void setCaptureEsc(bool value);
    bool CaptureTab() const { return captureTab_; }
    void setCaptureTab(bool value);
    void ClearUndo();
    bool Enabled() const { return enabled_; }
    void setEnabled(bool value);
    std::int32_t FileCodepage() const { return fileCodepage_; }
    void setFileCodepage(std::int32_t value);
    std::int32_t FirstVisibleLine();
    platform::Ref<platform::IFontDisp> Font() const { return m_Font; }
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
    std::u16string GetLine(std::int32_t Line = 0, std::int16_t MaxLength = 1024);
    void GetSel(std::int32_t& SelStart, std::int32_t& SelEnd);
    std::int32_t hDC() const { return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(EditDC)); }
    bool HideSelection() const { return hideSelection_; }
    void setHideSelection(bool value);
    HWND hWnd() const { return EditWindow; }
    std::int32_t LastVisibleLine();
    std::int32_t Length();
    std::int32_t Line(std::int32_t Selection = SelectionStart);
    std::uint8_t LineHeight();
    std::int32_t Lines();
    bool LoadFile(const std::u16string& Filename, std::int32_t IfNoByteOrderMark = AutodetectUtf8);
    bool Locked() const { return locked_; }
    void setLocked(bool value);
    std::int32_t MaxLength();
    void setMaxLength(std::int32_t value);
    bool Modified();
    void setModified(bool value);
    platform::Ref<platform::IPictureDisp> MouseIcon() const { return UserControl::MouseIcon(); }
    void setMouseIcon(platform::Ref<platform::IPictureDisp> value);
    std::int16_t MousePointer() const { return UserControl::MousePointer(); }
    void setMousePointer(std::int16_t value);
    bool MouseOver() const { return IsMouseOver; }
    bool MultiLine() const { return multiLine_; }
    void setMultiLine(bool value);
    std::u16string PasswordChar() const { return passwordChar_; }
    void setPasswordChar(std::u16string_view value);
    bool RightToLeft() const { return rightToLeft_; }
    void setRightToLeft(bool value);
    bool SaveFile(const std::u16string& Filename, std::int32_t ByteOrderMark = BomNone_Utf8,
                  bool OverwriteExisting = true);
    std::int32_t ScrollBars() const { return scrollBars_; }
    void setScrollBars(std::int32_t value);
    std::int32_t ScrollHorizontal();
    void setScrollHorizontal(std::int32_t value);
    void ScrollToCaret();
    std::int32_t ScrollVertical();
    void setScrollVertical(std::int32_t value);
    std::int32_t SelLength();
    std::int32_t SelStart();
    std::u16string SelText();
    void setSelText(std::u16string_view value);
    void SetSel(std::int32_t SelStart, std::int32_t SelEnd);
    std::u16string Text();
    void setText(std::u16string_view value);
    void Undo();
    bool UseEvents() const { return useEvents_; }
    void setUseEvents(bool value) { useEvents_ = value; }

    // The key filter of the box's in-place active object (BVtextInput.cpp): true when the box
    // handled the key and the host must neither translate nor dispatch it.
    bool TranslateAcceleratorHook(MSG& msg);
    // The box is the host's active object (it got the focus last).
    bool isActiveObject() const;

protected:
    void UserControl_Initialize() override;
    void UserControl_InitProperties() override;
    void UserControl_ReadProperties(platform::PropertyBag& PropBag) override;
    void UserControl_WriteProperties(platform::PropertyBag& PropBag) override;
    void UserControl_Resize() override;
    void UserControl_Terminate() override;
    void UserControl_AmbientChanged(const std::string& PropertyName) override;
    void UserControl_GotFocus() override;
    void UserControl_LostFocus() override;
    void UserControl_ExitFocus() override;

private:
    // The frame around the property values of InitProperties and ReadProperties.
    void beginProperties();
    void endProperties();
    void CreateEditWindow();
    void destroyEditWindow();
    DWORD editStyle() const;
    RECT editPlacement() const;
    void placeEditWindow();
    std::int32_t ScaleModeFromUnits();
    void m_Font_FontChanged(const std::string& PropertyName);
    void watchFont();
    void resolveBackColor();
    void resolveForeColor();
    void report(const char* property);
    void invalidateEdit();
    LRESULT send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    std::optional<std::int32_t> lastVisibleCharacter();

    // The two callbacks (ordinal 1: the control's window, ordinal 2: the edit window).
    void ControlWindowProc(bool IsBefore, bool& Handled, LRESULT& Result, HWND hWnd, UINT uMsg, WPARAM wParam,
                           LPARAM lParam, LONG& UserValue);
    void EditWindowProc(bool IsBefore, bool& Handled, LRESULT& Result, HWND hWnd, UINT uMsg, WPARAM wParam,
                        LPARAM lParam, LONG& UserValue);

    // Input (BVtextInput.cpp)
    std::int32_t RaiseKeyEvent(UINT message, WPARAM wParam);
    void raiseMouseEvent(DISPID event, WPARAM wParam, LPARAM lParam);
    void ActivateInPlaceObject();
    void InitActiveObjectWrapper();
    void ClearActiveObjectWrapper();
    // The host no longer offers this box its keys (another control became active).
    void releaseActiveObject();
    void handToContainer(const MSG& msg);

    platform::forms::Shape ShapeBorder{*this, "ShapeBorder"};
    SubclassFacility subclass_;

    // Stored property values
    std::int32_t alignment_ = 0;
    std::int32_t appearance_ = Windows3D;
    OLE_COLOR borderLineColor_ = 0xFF0000;
    std::int32_t borderStyle_ = BorderLine;
    std::int32_t bom_ = BomNone_Ansi;
    bool captureEnter_ = false;
    bool captureEsc_ = false;
    bool captureTab_ = false;
    bool enabled_ = true;
    std::int32_t fileCodepage_ = 0;
    OLE_COLOR foreColor_ = 0x80000008;
    bool hideSelection_ = true;
    bool locked_ = false;
    std::int32_t maxLength_ = 0;
    bool multiLine_ = false;
    std::u16string passwordChar_;
    bool rightToLeft_ = false;
    std::int32_t scrollBars_ = 0;
    bool useEvents_ = true;

    // Run-time state
    platform::Ref<platform::IFontDisp> m_Font;
    platform::FontChangedConnection fontWatch_;
    std::u16string TextBuffer;
    COLORREF BackRGB = 0;
    HBRUSH BackBrush = nullptr;
    COLORREF ForeRGB = 0;
    UINT EffectiveCodepage = 1252;
    bool HasDesignFocus = false;
    bool IsMouseOver = false;
    HDC EditDC = nullptr;
    HWND EditWindow = nullptr;
    bool activeObjectBuilt_ = false;  // the in-place active object exists (run time)
    RECT ClientRect{0, 0, 0, 0};
    std::int32_t ContainerScaleMode = 1;
    bool HasCommonTrackMouseEvent = false;
    bool HasTrackMouseEvent = false;
    bool IsDesignTime = false;
    TextConverters converters_{EffectiveCodepage};
};

}  // namespace tessary
