// The public face of the alpha image control P_BVAlphaImage: its class name in saved forms, its
// class and interface identities, the dispatch ids of every member and the ids of its events.
// Forms and callers bind late, by these ids (the search dialog calls GetImageBytes and
// LoadImage_FromArray by id on its antenna images).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/com/Dispatch.h"

namespace lantrix {

using platform::operator""_guid;

// The type name under which forms save the control (its ProgID in this runtime).
inline constexpr std::string_view kAlphaImageProgId = "Proj_Lantrix.P_BVAlphaImage";
inline constexpr platform::CLSID kAlphaImageClsid = "{6B2E4F0A-3C1D-4A57-9E21-7D40B5C8A913}"_guid;

class _P_BVAlphaImage : public platform::IDispatch {
public:
    static constexpr platform::IID iid = "{6B2E4F0B-3C1D-4A57-9E21-7D40B5C8A913}"_guid;
    using Base = platform::IDispatch;

protected:
    ~_P_BVAlphaImage() = default;
};

struct __P_BVAlphaImage {
    static constexpr platform::IID iid = "{6B2E4F0C-3C1D-4A57-9E21-7D40B5C8A913}"_guid;
};

namespace alphaimage {

// Dispatch ids of _P_BVAlphaImage: methods, in interface order.
namespace dispid {
inline constexpr DISPID ClearImage = 0x6003001A;
inline constexpr DISPID Refresh = 0x6003001B;
inline constexpr DISPID LoadImage_FromArray = 0x6003001C;
inline constexpr DISPID LoadImage_FromFile = 0x6003001D;
inline constexpr DISPID LoadImage_FromStdPicture = 0x6003001E;
inline constexpr DISPID LoadImage_FromClipboard = 0x6003001F;
inline constexpr DISPID LoadImage_FromHandle = 0x60030020;
inline constexpr DISPID LoadImage_FromResource = 0x60030021;
inline constexpr DISPID LoadImage_FromOrignalBytes = 0x60030022;
inline constexpr DISPID GetImageBytes = 0x60030023;
inline constexpr DISPID SetImageBytes = 0x60030024;
inline constexpr DISPID GetImageScales = 0x60030025;
inline constexpr DISPID FadeInOut = 0x60030026;
inline constexpr DISPID OffsetShadow = 0x60030027;
inline constexpr DISPID OffsetImage = 0x60030028;
inline constexpr DISPID isMouseOver = 0x60030029;

// Properties, in interface order.
inline constexpr DISPID ImageType = 0x68030019;
inline constexpr DISPID AutoRedraw = 0x68030018;
inline constexpr DISPID HitTest = 0x68030017;
inline constexpr DISPID MaskColor = 0x68030016;
inline constexpr DISPID MaskUsed = 0x68030015;
inline constexpr DISPID InversedImage = 0x68030014;
inline constexpr DISPID AutoSize = 0x68030013;
inline constexpr DISPID ScaleMethod = 0x68030012;
inline constexpr DISPID StretchQuality = 0x68030011;
inline constexpr DISPID Opacity = 0x68030010;
inline constexpr DISPID Mirror = 0x6803000F;
inline constexpr DISPID KeepOriginalFormat = 0x6803000E;
inline constexpr DISPID grayScale = 0x6803000D;
inline constexpr DISPID Rotates = 0x6803000C;
inline constexpr DISPID Rotation = 0x6803000B;
inline constexpr DISPID Enabled = -514;  // DISPID_ENABLED
inline constexpr DISPID ShadowEnabled = 0x6803000A;
inline constexpr DISPID ShadowColor = 0x68030009;
inline constexpr DISPID ShadowOffsetX = 0x68030008;
inline constexpr DISPID ShadowOffsetY = 0x68030007;
inline constexpr DISPID ShadowDepth = 0x68030006;
inline constexpr DISPID ShadowOpacity = 0x68030005;
inline constexpr DISPID MousePointer = 0x68030004;
inline constexpr DISPID MouseIcon = 0x68030003;
inline constexpr DISPID OLEDropMode = 0x68030002;
inline constexpr DISPID GDIplusToken = 0x68030000;
}  // namespace dispid

// Events of __P_BVAlphaImage. Parameters go by reference unless marked.
enum Event : DISPID {
    Click = 1,           // Button (by value)
    DblClick = 2,        // Button (by value)
    MouseExit = 3,
    MouseEnter = 4,
    MouseUp = 5,         // Button, Shift, X, Y
    MouseMove = 6,       // Button, Shift, X, Y
    MouseDown = 7,       // Button, Shift, X, Y
    KeyDown = 8,         // KeyCode, Shift
    KeyPress = 9,        // KeyAscii
    KeyUp = 10,          // KeyCode, Shift
    OLEDragDrop = 11,    // Data, Effect, Button, Shift, X, Y
    OLEDragOver = 12,    // Data, Effect, Button, Shift, X, Y, State
    FadeTerminated = 13, // CurrentOpacity (by value)
};

// ScaleMethod values.
enum ScaleMethods : std::int32_t { ScaleFit = 0, ScaleStretch = 1, ScaleShrinkOnly = 2, ScaleActualSize = 3, ScaleFixedSize = 4 };

// HitTest values.
enum HitTests : std::int32_t { HitWholeControl = 0, HitBoundingRect = 1, HitRowSpans = 2, HitVisiblePixels = 3 };

// Bits of the control's Props flags.
namespace props {
inline constexpr std::int32_t StretchQuality = 0x1;
inline constexpr std::int32_t AutoSize = 0x4;
inline constexpr std::int32_t AutoRedraw = 0x8;
inline constexpr std::int32_t KeepOriginalFormat = 0x10;
inline constexpr std::int32_t RedrawBufferInForce = 0x20;  // run time only, never stored
inline constexpr std::int32_t InversedImage = 0x40;
inline constexpr std::int32_t ShadowEnabled = 0x80;
inline constexpr std::int32_t Rotates = 0x100;
}  // namespace props

}  // namespace alphaimage
}  // namespace lantrix
