// The standard picture object: what Picture, MouseIcon and Icon properties hold, what a
// property bag saves under a picture key, and what the OLE picture calls make.
//
// A picture is of one kind: none (an empty picture object, Type 0), a bitmap (Type 1, Handle an
// HBITMAP) or an icon (Type 3, Handle an HICON). Its Width and Height are in HIMETRIC units
// (hundredths of a millimetre; 2540 per inch, so 96 pixels are 2540). Render draws it on a
// device context, its source rectangle given in HIMETRIC with the y axis pointing up, as the
// platform has it: the whole picture upright is (0, Height, Width, -Height). A bitmap whose
// pixels carry transparency (a PNG or GIF with alpha) is kept as a 32-bit premultiplied DIB
// section, answers PICTURE_TRANSPARENT in Attributes and is blended when rendered.
//
// Pictures are read from BMP, GIF, JPEG, PNG and ICO data (OleLoadPicture, LoadPicture); the
// format is recognised by its signature and decoded by gdk-pixbuf (icons by the platform's icon
// reader), never by any other loader. A picture keeps the bytes it was read from, so saving it
// (fileBytes, property bags) gives them back unchanged; a picture made from a handle is saved
// as PNG (bitmaps) or ICO (icons). Data that is no picture, or larger than 64 megapixels or
// 32767 pixels on a side, is refused with error 481 "Invalid picture". User-interface thread.
#pragma once

#include <string_view>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/com/DispatchTable.h"
#include "platform/com/Stream.h"
#include "platform/gdi/GdiTypes.h"

// Picture kinds (Type).
constexpr SHORT PICTYPE_UNINITIALIZED = -1;
constexpr SHORT PICTYPE_NONE = 0;
constexpr SHORT PICTYPE_BITMAP = 1;
constexpr SHORT PICTYPE_METAFILE = 2;
constexpr SHORT PICTYPE_ICON = 3;
constexpr SHORT PICTYPE_ENHMETAFILE = 4;

// Attributes.
constexpr DWORD PICTURE_SCALABLE = 0x1;
constexpr DWORD PICTURE_TRANSPARENT = 0x2;

// The description OleCreatePictureIndirect takes. Only the member of picType is read.
struct PICTDESC {
    UINT cbSizeofstruct = sizeof(PICTDESC);
    UINT picType = static_cast<UINT>(PICTYPE_UNINITIALIZED);
    struct {
        HBITMAP hbitmap = nullptr;
        HPALETTE hpal = nullptr;
    } bmp;
    struct {
        HICON hicon = nullptr;
    } icon;
};

// The runtime's error for data that is no picture.
constexpr std::int32_t kInvalidPictureError = 481;
constexpr HRESULT CTL_E_INVALIDPICTURE = static_cast<HRESULT>(0x800A01E1u);

namespace platform {

class IPictureDisp : public IDispatch {
public:
    static constexpr IID iid = "{7BF80981-BF32-101A-8BBB-00AA00300CAB}"_guid;
    using Base = IDispatch;
    static constexpr std::string_view typeName = "Picture";  // as type information names it

    // The HBITMAP or HICON; null for an empty picture. The picture keeps it.
    virtual HANDLE Handle() const = 0;
    virtual SHORT Type() const = 0;
    virtual LONG Width() const = 0;   // HIMETRIC
    virtual LONG Height() const = 0;  // HIMETRIC
    virtual DWORD Attributes() const = 0;
    virtual HRESULT Render(HDC hdc, LONG x, LONG y, LONG cx, LONG cy, LONG xSrc, LONG ySrc, LONG cxSrc,
                           LONG cySrc, const RECT* bounds) = 0;

    // The size in pixels (96 per inch).
    virtual SIZE pixelSize() const = 0;
    // The picture as a file: the bytes it was read from, else PNG (bitmap) or ICO (icon) bytes;
    // empty for an empty picture.
    virtual std::vector<std::uint8_t> fileBytes() const = 0;

protected:
    ~IPictureDisp() = default;
};

// HIMETRIC lengths and pixels at 96 pixels per inch, rounded to the nearest.
LONG himetricFromPixels(double pixels);
double pixelsFromHimetric(double himetric);

// A picture read from the bytes of a picture file (see the file comment); raises 481.
Ref<IPictureDisp> pictureFromBytes(std::span<const std::uint8_t> bytes);
// An empty picture object (Type 0).
Ref<IPictureDisp> emptyPicture();

// A bitmap picture that owns `bitmap` (deleted with the picture); null, with the bitmap deleted,
// when no picture can be made.
Ref<IPictureDisp> pictureOwningBitmap(HBITMAP bitmap);
// The same for an icon (destroyed with the picture, or at once when none can be made).
Ref<IPictureDisp> pictureOwningIcon(HICON icon);
// The runtime's LoadPicture: the picture file at `path`; an empty path gives an empty picture.
// A missing file raises 53, data that is no picture 481.
Ref<IPictureDisp> LoadPicture(const std::string& path = {});

}  // namespace platform

// A picture around a handle: a bitmap or an icon (PICTYPE_NONE / PICTYPE_UNINITIALIZED, or a
// null description: an empty picture). With `own` the picture destroys the handle when its last
// reference goes. E_INVALIDARG for a handle of the wrong kind, E_NOTIMPL for metafiles,
// E_NOINTERFACE for an interface the picture does not have.
HRESULT OleCreatePictureIndirect(const PICTDESC* description, const platform::IID& riid, BOOL own, void** object);
// A picture read from `stream` (`size` bytes from its position; 0: to its end). CTL_E_INVALIDPICTURE
// for data that is no picture.
HRESULT OleLoadPicture(platform::IStream* stream, LONG size, BOOL runMode, const platform::IID& riid, void** object);
