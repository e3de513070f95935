// The public face of the themed button library Plexor: the identifiers of its type library,
// of the control class Plexel and of its interfaces _Plexel and __Plexel, the dispatch ids of
// every member and event, and the library's enums. Hosts bind late, by these ids.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/com/Dispatch.h"

namespace plexor {

using platform::operator""_guid;

// COM clients can create the control from this name, which stands for the class id below, so the
// two must be changed or kept as a pair.
inline constexpr std::string_view kPlexelProgId = "Plexor.Plexel";
inline constexpr platform::CLSID kPlexelClsid = "{45A04CCB-5F99-4FF4-9D36-766926DDEC2A}"_guid;
inline constexpr std::string_view kTypeLibraryId = "{C51BABEB-441D-4297-AF0D-7C5C00FED991}";
// The type library counts its versions apart from the library itself: 2.2 here, 5.1.2 below.
inline constexpr std::string_view kTypeLibraryVersion = "2.2";

// The library's own version numbers (file version 5.01.0002), shown by Version as "5.1.2".
inline constexpr int kVersionMajor = 5;
inline constexpr int kVersionMinor = 1;
inline constexpr int kVersionRevision = 2;

// Adds no methods of its own to IDispatch: callers reach the members through Invoke with the
// numbers in dispid, so those numbers, not a vtable order, are the contract.
class _Plexel : public platform::IDispatch {
public:
    static constexpr platform::IID iid = "{11E6FEBE-3BE0-4F1B-9793-A74082C3323E}"_guid;
    using Base = platform::IDispatch;

protected:
    // Protected and not virtual, so nobody can delete a button through a _Plexel pointer; its life
    // is governed by the reference count of IDispatch.
    ~_Plexel() = default;
};

// Carries only the identifier of the event interface. It has no methods because events reach the
// host as dispatch calls numbered by PlexelEvent.
struct __Plexel {
    static constexpr platform::IID iid = "{44A1A736-B9B2-46A7-B617-1E98BE2BC293}"_guid;
};

// Dispatch ids of _Plexel, in interface order.
namespace dispid {
// Properties have 0x6803 in the high word and methods 0x6003. Within a block the low word mostly
// falls while the list goes down, here from 0x33 to 0x00 at Version. Compiled hosts hold these
// numbers, so a new member needs an unused id and the old ones must stay.
inline constexpr DISPID BackColor = 0x68030033;
inline constexpr DISPID ForeColor = 0x68030032;
inline constexpr DISPID Enabled = 0x68030031;
// The standard COM id for a font property, negative and outside the numbering of the others, so
// that containers recognise it without knowing this library.
inline constexpr DISPID Font = -512;  // DISPID_FONT
inline constexpr DISPID Refresh = 0x60030034;
inline constexpr DISPID Appearance = 0x68030030;
inline constexpr DISPID DefaultThemes = 0x6803002F;
inline constexpr DISPID hwnd = 0x6803002E;
inline constexpr DISPID MaskColor = 0x6803002D;
inline constexpr DISPID MouseIcon = 0x6803002C;
inline constexpr DISPID MousePointer = 0x6803002B;
inline constexpr DISPID Picture = 0x6803002A;
inline constexpr DISPID RightToLeft = 0x68030029;
inline constexpr DISPID AppearanceMode = 0x68030028;
inline constexpr DISPID AppearanceThemes = 0x68030027;
inline constexpr DISPID BackColorDown = 0x68030026;
inline constexpr DISPID BackColorOver = 0x68030025;
inline constexpr DISPID BackColorFocus = 0x68030024;
inline constexpr DISPID BackColorDisabled = 0x68030023;
inline constexpr DISPID BorderColor = 0x68030022;
inline constexpr DISPID BorderDrawEvent = 0x68030021;
inline constexpr DISPID BorderWidth = 0x68030020;
inline constexpr DISPID TransparentColor = 0x6803001F;
inline constexpr DISPID Caption = 0x6803001E;
inline constexpr DISPID CaptionAlignment = 0x6803001D;
inline constexpr DISPID CaptionEffect = 0x6803001C;
inline constexpr DISPID CaptionEffectEvent = 0x6803001B;
inline constexpr DISPID CaptionOffsetX = 0x6803001A;
inline constexpr DISPID CaptionOffsetY = 0x68030019;
inline constexpr DISPID CaptionPosition = 0x68030018;
inline constexpr DISPID Depth = 0x68030017;
inline constexpr DISPID DepthMode = 0x68030016;
inline constexpr DISPID DepthEvent = 0x68030015;
inline constexpr DISPID DropDownWidth = 0x68030014;
inline constexpr DISPID ForeColorDisabled = 0x68030013;
inline constexpr DISPID ForeColorOver = 0x68030012;
inline constexpr DISPID ForeColorFocus = 0x68030011;
inline constexpr DISPID ForeColorDown = 0x68030010;
inline constexpr DISPID PictureAlignment = 0x6803000F;
inline constexpr DISPID PictureDisabled = 0x6803000E;
inline constexpr DISPID PictureDown = 0x6803000D;
inline constexpr DISPID PictureFocus = 0x6803000C;
inline constexpr DISPID PictureOffsetX = 0x6803000B;
inline constexpr DISPID PictureOffsetY = 0x6803000A;
inline constexpr DISPID PictureStretch = 0x68030009;
inline constexpr DISPID PictureOver = 0x68030008;
inline constexpr DISPID PictureDisabledEffect = 0x68030007;
inline constexpr DISPID PictureFocusEffect = 0x68030006;
inline constexpr DISPID PictureDownEffect = 0x68030005;
inline constexpr DISPID PictureOverEffect = 0x68030004;
inline constexpr DISPID DropDownPicture = 0x68030003;
inline constexpr DISPID ShowFocus = 0x68030002;
inline constexpr DISPID ToggleValue = 0x68030001;
inline constexpr DISPID Version = 0x68030000;
// A second block starts here and falls from 0x39 to 0x35; the next one falls from 0x41 to 0x3A,
// with the method OLEDrag in between.
inline constexpr DISPID ToolTipBackColor = 0x68030039;
inline constexpr DISPID ToolTipForeColor = 0x68030038;
inline constexpr DISPID ToolTipTitle = 0x68030037;
inline constexpr DISPID ToolTipStyle = 0x68030036;
inline constexpr DISPID ToolTipIcon = 0x68030035;
inline constexpr DISPID OLEDropMode = 0x68030041;
inline constexpr DISPID OLEDrag = 0x60030051;
inline constexpr DISPID OLEDragMode = 0x68030040;
inline constexpr DISPID Value = 0x6803003F;
inline constexpr DISPID GradientType = 0x6803003E;
inline constexpr DISPID TextFadeToColor = 0x6803003D;
inline constexpr DISPID TextFadeCycle = 0x6803003C;
inline constexpr DISPID TextFadeEvents = 0x6803003B;
inline constexpr DISPID TextFadeSpeed = 0x6803003A;
inline constexpr DISPID TextFade_Start = 0x60030089;
inline constexpr DISPID TextFade_Stop = 0x6003008A;
}  // namespace dispid

// Events of __Plexel (all parameters by reference).
enum PlexelEvent : DISPID {
    // The enumerators are unscoped and share the namespace with those of the enums below, so a new
    // name must differ from all of them.
    Click = 1,
    DblClick = 2,
    KeyDown = 3,        // KeyCode, Shift
    KeyPress = 4,       // KeyAscii
    KeyUp = 5,          // KeyCode, Shift
    MouseDown = 6,      // Button, Shift, X, Y
    MouseMove = 7,      // Button, Shift, X, Y
    MouseUp = 8,        // Button, Shift, X, Y
    MouseOver = 9,
    MouseOut = 10,
    // Comes on the press, or on a double click, in the drop-down zone; the release there raises no
    // Click.
    DropDownClick = 11,
    // Data, Effect, Button, Shift, X, Y, State; OLEDragDrop carries the same without State.
    OLEDragOver = 12,
    OLEDragDrop = 13,
    OLEGiveFeedback = 14,
    OLEStartDrag = 15,
    OLESetData = 16,
    OLECompleteDrag = 17,
    // Raised by mFade_Stop whenever it really stops a running fade, whether the cycles ran out or
    // the state ended it.
    TextFadeEnd = 18,
};

// ecToolTipStyle
enum ToolTipStyle : std::int32_t { Classic = 0, Balloon = 1, Rectangular = 2 };

// ecEvents
enum Events : std::int32_t {
    // TextFadeEvents is saved as one of these numbers, so renumbering would change the meaning of
    // saved forms.
    Always = 0,
    Never = 1,
    OnFocus = 2,
    OnClick = 3,
    OnMouseOver = 4,
    // For the caption fade either state starts it but both are needed to keep it: with the focus
    // held, the fade ends once the cursor leaves.
    OnFocusOrMouseOver = 5,
    OnFocusOrMouseOverOrClick = 6,
};

// ecAppearanceThemes
enum AppearanceThemes : std::int32_t {
    XpAutoDetectTheme = 0,
    XpBlueTheme = 1,
    XpOliveTheme = 2,
    XpSilverTheme = 3,
    RoyalTheme = 4,
    BlackTheme = 5,
};

// ecAppearanceThemesDefault
enum AppearanceThemesDefault : std::int32_t {
    // The numbers do not match AppearanceThemes: blue is 0 here and 1 there, royal 3 here and 4
    // there. Convert by name and never by a cast.
    XpBlueThemeDefault = 0,
    XpOliveThemeDefault = 1,
    XpSilverThemeDefault = 2,
    RoyalThemeDefault = 3,
    Standard3DDefault = 4,
    BlackThemeDefault = 5,
};

}  // namespace plexor
