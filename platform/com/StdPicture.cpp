// The standard picture object and the OLE picture calls (StdPicture.h).
#include "platform/com/StdPicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>

#include "platform/com/PictureFile.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/IconPixels.h"
#include "platform/win/SystemMetrics.h"

namespace platform {

namespace {

// The pixels of a bitmap as 0xAARRGGBB words (premultiplied, as the drawing layer stores them),
// top row first.
std::optional<IconImage> bitmapPixels(HBITMAP bitmap) {
    BITMAP info{};
    // A dead or non-bitmap handle makes GetObjectW return 0. Empty sizes are refused as well, so
    // callers get either no image or one with at least one pixel.
    if (GetObjectW(bitmap, sizeof info, &info) == 0 || info.bmWidth <= 0 || info.bmHeight <= 0) return std::nullopt;
    IconImage image;
    image.width = info.bmWidth;
    image.height = info.bmHeight;
    image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header.bmiHeader.biWidth = image.width;
    // A negative height asks for rows from the top down, the order IconImage is filled in here. At
    // 32 bits per pixel the rows need no padding, so a buffer of width times height words fits
    // exactly.
    header.bmiHeader.biHeight = -image.height;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    // GetDIBits returns the number of rows copied, so a partial copy counts as a failure too.
    if (GetDIBits(nullptr, bitmap, 0, static_cast<UINT>(image.height), image.pixels.data(), &header,
                  DIB_RGB_COLORS) != image.height)
        return std::nullopt;
    return image;
}

// Undoes the scaling by alpha that bitmapOf applies, because a PNG holds straight colours. Each
// channel becomes c * 255 / a, rounded to nearest: with alpha 128, a stored 64 gives (16320 + 64)
// / 128 = 128. A channel larger than its alpha would pass 255 and spill into its neighbour, so it
// is capped.
std::uint32_t unpremultiplied(std::uint32_t argb) {
    const std::uint32_t a = argb >> 24;
    // Alpha 0 must leave here, before the division by a. Such a pixel has no recoverable colour
    // and becomes plain 0; an opaque pixel is already straight.
    if (a == 255 || a == 0) return a == 0 ? 0 : argb;
    auto scale = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (scale((argb >> 16) & 0xFF) << 16) | (scale((argb >> 8) & 0xFF) << 8) | scale(argb & 0xFF);
}

// The pixels of an icon with straight alpha; the mask gives the alpha when the colours carry none.
std::optional<IconImage> iconPixels(HICON icon) {
    const std::optional<gdi::Picture> picture = gdi::readIcon(icon);
    if (!picture) return std::nullopt;
    return IconImage{picture->width, picture->height, gdi::straightArgb(*picture)};
}

// One picture around one GDI handle. The kind, handle, size and transparency are set at
// construction and stay fixed; only the kept file bytes are added later. Default members make the
// empty picture, so each method that uses the handle first looks at type_.
class StdPicture final : public DispatchObject<StdPicture, IPictureDisp> {
public:
    // An empty picture.
    StdPicture() = default;
    // With `own` false the handle stays the caller's and must outlive the picture. The size is
    // passed in because the object never asks the handle for it; `transparent` promises
    // premultiplied 32-bit pixels, which drawBitmap and fileBytes rely on.
    StdPicture(SHORT type, HGDIOBJ handle, bool own, SIZE pixels, bool transparent)
        : type_(type), handle_(handle), own_(own), pixels_(pixels), transparent_(transparent) {}
    ~StdPicture() override {
        if (!own_ || handle_ == nullptr) return;
        // Icons and bitmaps have different destroy calls, so type_ must match the handle.
        if (type_ == PICTYPE_ICON) DestroyIcon(reinterpret_cast<HICON>(handle_));
        else DeleteObject(handle_);
    }

    // The table is built on the first call and shared by all pictures. Handle has dispatch id 0,
    // the default member, so a late-bound caller that names no member gets the handle. hPal
    // answers 0 because the object holds no palette.
    static const DispatchTable<StdPicture>& dispatchTable() {
        static const auto table =
            DispatchTable<StdPicture>("StdPicture")
                .get("Handle", 0,
                     [](StdPicture& p, std::span<Variant>) {
                         return Variant(static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(p.handle_)));
                     })
                .get("hPal", 2, [](StdPicture&, std::span<Variant>) { return Variant(std::int32_t{0}); })
                .get("Type", 3, &StdPicture::Type)
                .get("Width", 4, &StdPicture::Width)
                .get("Height", 5, &StdPicture::Height)
                .method("Render", 6, &StdPicture::renderByDispatch);
        return table;
    }

    // Called by pictureFromBytes right after construction. Once set, these bytes win over any
    // encoding in fileBytes, so a JPEG is not turned into a PNG on saving.
    void keepFileBytes(std::vector<std::uint8_t> bytes) { original_ = std::move(bytes); }

    HANDLE Handle() const override { return handle_; }
    SHORT Type() const override { return type_; }
    // Computed from the pixel size on each call and rounded: 32 pixels are 846.67, thus 847.
    // Render divides by this same rounded value, so a source width of 847 maps back to exactly 32
    // pixels.
    LONG Width() const override { return himetricFromPixels(pixels_.cx); }
    LONG Height() const override { return himetricFromPixels(pixels_.cy); }
    DWORD Attributes() const override { return transparent_ ? PICTURE_TRANSPARENT : 0; }
    SIZE pixelSize() const override { return pixels_; }

    // Destination values are in device context units, source values in HIMETRIC. An icon is drawn
    // whole, stretched to cx by cy, and its source rectangle has no effect; a bitmap has its
    // source rectangle turned into pixel rows and columns for drawBitmap. The bounds argument is
    // not read.
    HRESULT Render(HDC hdc, LONG x, LONG y, LONG cx, LONG cy, LONG xSrc, LONG ySrc, LONG cxSrc, LONG cySrc,
                   const RECT*) override {
        if (hdc == nullptr) return E_INVALIDARG;
        if (type_ == PICTYPE_ICON) {
            return DrawIconEx(hdc, x, y, reinterpret_cast<HICON>(handle_), cx, cy, 0, nullptr, DI_NORMAL) ? S_OK : E_FAIL;
        }
        if (type_ != PICTYPE_BITMAP) return S_OK;  // an empty picture draws nothing
        const LONG hmWidth = Width(), hmHeight = Height();
        // These are the divisors of the MulDiv calls below, so a zero must not get past here. A
        // bitmap with no extent counts as drawn.
        if (hmWidth == 0 || hmHeight == 0) return S_OK;
        // HIMETRIC, y pointing up from the bottom edge, to pixels from the top.
        const int sx = MulDiv(xSrc, pixels_.cx, hmWidth);
        // MulDiv keeps the product in 64 bits and rounds to nearest, so large HIMETRIC values do
        // not overflow on the way.
        const int sw = MulDiv(cxSrc, pixels_.cx, hmWidth);
        // For a picture 96 pixels high, Height is 2540. The upright call (ySrc 2540, cySrc -2540)
        // gives top 0 and sh 96. The lower half alone (1270, -1270) gives top 48 and sh 48. A
        // positive height (0, 2540) gives top 96 and sh -96, which drawBitmap takes as a copy that
        // runs upward.
        const int top = MulDiv(hmHeight - ySrc, pixels_.cy, hmHeight);
        const int sh = MulDiv(-cySrc, pixels_.cy, hmHeight);
        return drawBitmap(hdc, x, y, cx, cy, sx, top, sw, sh) ? S_OK : E_FAIL;
    }

    // Prefers the bytes the picture was read from and encodes the handle only when there are none.
    // An empty picture, or a handle whose pixels cannot be read, gives an empty vector rather than
    // an error, so callers must check for that.
    std::vector<std::uint8_t> fileBytes() const override {
        if (!original_.empty()) return original_;
        if (type_ == PICTYPE_BITMAP) {
            std::optional<IconImage> image = bitmapPixels(reinterpret_cast<HBITMAP>(handle_));
            if (!image) return {};
            // The encoder gets straight alpha. In an opaque bitmap the top byte means nothing and
            // may be 0, which would save as invisible pixels, so it is forced to 255.
            for (std::uint32_t& p : image->pixels) p = transparent_ ? unpremultiplied(p) : (p | 0xFF000000u);
            return picturefile::encodePng(*image);
        }
        if (type_ == PICTYPE_ICON) {
            const std::optional<IconImage> image = iconPixels(reinterpret_cast<HICON>(handle_));
            return image ? picturefile::encodeIco(*image) : std::vector<std::uint8_t>{};
        }
        return {};
    }

private:
    // The late-bound form of Render. Handles arrive as 32-bit integers, the last argument is
    // accepted but ignored, and a failed HRESULT becomes a runtime error because a script caller
    // has no return value to test.
    void renderByDispatch(std::int32_t hdc, std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy,
                          std::int32_t xSrc, std::int32_t ySrc, std::int32_t cxSrc, std::int32_t cySrc,
                          std::optional<Variant>) {
        const HRESULT hr = Render(reinterpret_cast<HDC>(static_cast<std::uintptr_t>(hdc)), x, y, cx, cy, xSrc, ySrc,
                                  cxSrc, cySrc, nullptr);
        if (FAILED(hr)) raiseError(vberr::InvalidProcedureCall);
    }

    // Copies source rows top .. top+sh (upward when sh is negative) and columns sx .. sx+sw.
    bool drawBitmap(HDC hdc, int x, int y, int cx, int cy, int sx, int top, int sw, int sh) {
        // The bitmap has to be selected into a memory context before it can be a blit source. A
        // null result from SelectObject means that failed; nothing is drawn then, but the context
        // is still deleted.
        HDC source = CreateCompatibleDC(hdc);
        if (source == nullptr) return false;
        HGDIOBJ previous = SelectObject(source, handle_);
        bool ok = previous != nullptr;
        if (ok && !transparent_) {
            // A source height below 0 runs upward from the row above `top` (a mirrored copy).
            ok = sh >= 0 ? StretchBlt(hdc, x, y, cx, cy, source, sx, top, sw, sh, SRCCOPY)
                         : StretchBlt(hdc, x, y, cx, cy, source, sx, top - 1, sw, sh, SRCCOPY);
        } else if (ok) {
            // Constant alpha 255 leaves the blending to each pixel's own alpha. AC_SRC_ALPHA
            // expects premultiplied colours, which is why bitmapOf stores them that way.
            BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
            if (sh >= 0) {
                ok = AlphaBlend(hdc, x, y, cx, cy, source, sx, top, sw, sh, blend);
            } else {
                // Blending does not mirror: mirror into a scratch section first.
                ok = blendMirrored(hdc, x, y, cx, cy, source, sx, top + sh, sw, -sh, blend);
            }
        }
        // The bitmap must leave the context before the context goes; a bitmap still selected
        // somewhere cannot be deleted or selected into another context.
        if (previous) SelectObject(source, previous);
        DeleteDC(source);
        return ok;
    }

    // Here sy is the top row of the source block and sh its positive height; the caller has
    // already turned the upward range round, so top 96 and sh -96 arrive as sy 0 and sh 96. The
    // block is flipped at its own size, then blended and stretched in one step.
    static bool blendMirrored(HDC hdc, int x, int y, int cx, int cy, HDC source, int sx, int sy, int sw, int sh,
                              BLENDFUNCTION blend) {
        // An empty source has nothing to draw and counts as success; CreateDIBSection would fail
        // on a zero size.
        if (sw <= 0 || sh <= 0) return true;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = sw;
        info.bmiHeader.biHeight = -sh;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP scratch = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (scratch == nullptr) return false;
        HDC scratchDc = CreateCompatibleDC(hdc);
        HBITMAP previous = SelectObject(scratchDc, scratch);
        // The target starts at the last row and has a negative height, so source row 0 lands in
        // row sh - 1. SRCCOPY carries the alpha byte along unchanged, and AlphaBlend needs it
        // afterwards.
        bool ok = StretchBlt(scratchDc, 0, sh - 1, sw, -sh, source, sx, sy, sw, sh, SRCCOPY) &&
                  AlphaBlend(hdc, x, y, cx, cy, scratchDc, 0, 0, sw, sh, blend);
        // Order matters: deselect the scratch bitmap, delete its context, then delete the bitmap.
        SelectObject(scratchDc, previous);
        DeleteDC(scratchDc);
        DeleteObject(scratch);
        return ok;
    }

    SHORT type_ = PICTYPE_NONE;
    // An HBITMAP or an HICON depending on type_; null in an empty picture.
    HGDIOBJ handle_ = nullptr;
    bool own_ = false;
    SIZE pixels_{};
    // Only ever true for bitmaps. It selects blending over copying, sets PICTURE_TRANSPARENT and
    // makes fileBytes undo the premultiplication.
    bool transparent_ = false;
    // The source file as read; empty for pictures made from a handle.
    std::vector<std::uint8_t> original_;
};

// Never returns, so callers may use an optional straight after checking it with this call.
// OleLoadPicture recognises the error number and turns it into CTL_E_INVALIDPICTURE.
[[noreturn]] void invalidPicture(const std::string& reason) {
    raiseError(kInvalidPictureError, {}, "Invalid picture (" + reason + ")");
}

// A bitmap of the pixels: a 32-bit premultiplied DIB section when they carry transparency,
// else an opaque device bitmap.
HBITMAP bitmapOf(const IconImage& image, bool transparent) {
    // Works on a copy because the image is const. The alpha byte is set to 255 so that later
    // readers of the bitmap do not see stray transparency.
    if (!transparent) {
        std::vector<std::uint32_t> opaque(image.pixels);
        for (std::uint32_t& p : opaque) p |= 0xFF000000u;
        return CreateBitmap(image.width, image.height, 1, 32, opaque.data());
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = image.width;
    info.bmiHeader.biHeight = -image.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (section == nullptr) return nullptr;
    // The section is top-down with unpadded 32-bit rows, so one running index serves both buffers.
    auto* out = static_cast<std::uint32_t*>(bits);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const std::uint32_t p = image.pixels[i], a = p >> 24;
        // Scales a channel by alpha with rounding: 128 at alpha 128 gives (16384 + 127) / 255 =
        // 64, which unpremultiplied turns back into 128. Low alphas lose precision, so not every
        // colour survives the round trip.
        auto scale = [a](std::uint32_t c) { return (c * a + 127) / 255; };
        out[i] = (a << 24) | (scale((p >> 16) & 0xFF) << 16) | (scale((p >> 8) & 0xFF) << 8) | scale(p & 0xFF);
    }
    return section;
}

// Hands the new picture out under the requested interface. QueryInterface adds the caller's
// reference, which keeps the object alive once the local Ref is gone. The result is nulled first,
// so a failure never leaves an old pointer there.
HRESULT answer(const Ref<StdPicture>& picture, const platform::IID& riid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    return picture->QueryInterface(riid, object);
}

}  // namespace

// 2540 HIMETRIC units and 96 pixels both make an inch: 96 gives 2540, and 1 gives 26.46, rounded
// to 26.
LONG himetricFromPixels(double pixels) { return static_cast<LONG>(std::lround(pixels * 2540.0 / 96.0)); }

// Returns the unrounded value, so a caller that needs whole pixels rounds for itself: 847 gives
// about 32.01.
double pixelsFromHimetric(double himetric) { return himetric * 96.0 / 2540.0; }

Ref<IPictureDisp> emptyPicture() { return makeObject<StdPicture>(); }

namespace {

// A picture that owns the handle `description` names; null when none can be made.
Ref<IPictureDisp> owningPicture(const PICTDESC& description) {
    void* object = nullptr;
    if (FAILED(OleCreatePictureIndirect(&description, IPictureDisp::iid, TRUE, &object)) || object == nullptr)
        return {};
    // The call above already counted a reference for this pointer; adopt takes that one over.
    return Ref<IPictureDisp>::adopt(static_cast<IPictureDisp*>(object));
}

}  // namespace

// Takes the bitmap over in every case, so the caller must not delete it afterwards. If the handle
// is not a bitmap, no picture was made to own it, and it is deleted here.
Ref<IPictureDisp> pictureOwningBitmap(HBITMAP bitmap) {
    PICTDESC description;
    description.picType = PICTYPE_BITMAP;
    description.bmp.hbitmap = bitmap;
    Ref<IPictureDisp> picture = owningPicture(description);
    if (!picture) DeleteObject(bitmap);
    return picture;
}

Ref<IPictureDisp> pictureOwningIcon(HICON icon) {
    PICTDESC description;
    description.picType = PICTYPE_ICON;
    description.icon.hicon = icon;
    Ref<IPictureDisp> picture = owningPicture(description);
    if (!picture) DestroyIcon(icon);
    return picture;
}

// Recognises the format first, then decodes to pixels, makes a GDI handle and wraps it in a
// picture that owns it. Failures are raised as errors, so a returned picture is never null.
Ref<IPictureDisp> pictureFromBytes(std::span<const std::uint8_t> bytes) {
    const picturefile::Format format = picturefile::detect(bytes);
    Ref<StdPicture> picture;
    if (format == picturefile::Format::Unknown) invalidPicture("unknown format");
    if (format == picturefile::Format::Ico) {
        IconFileError error = IconFileError::None;
        const int side = GetSystemMetrics(SM_CXICON);
        // The system icon width is requested for both sides, but the picture records the size of
        // the image that came back, which may differ.
        const std::optional<IconImage> image = readIconImage(bytes, side, side, &error);
        if (!image) invalidPicture("unreadable icon file");
        HICON icon = makeIcon(*image);
        if (icon == nullptr) raiseError(vberr::OutOfMemory);
        picture = makeObject<StdPicture>(PICTYPE_ICON, reinterpret_cast<HGDIOBJ>(icon), true,
                                         SIZE{image->width, image->height}, false);
    } else {
        std::string reason;
        const std::optional<IconImage> image = picturefile::decodeRaster(bytes, format, &reason);
        if (!image) invalidPicture(reason);
        // Only images that really use alpha take the premultiplied section and the slower blending
        // path. The flag given to bitmapOf and to the picture must be the same one, or drawing
        // would misread the pixels.
        const bool transparent = picturefile::hasTransparency(*image);
        HBITMAP bitmap = bitmapOf(*image, transparent);
        if (bitmap == nullptr) raiseError(vberr::OutOfMemory);
        picture = makeObject<StdPicture>(PICTYPE_BITMAP, reinterpret_cast<HGDIOBJ>(bitmap), true,
                                         SIZE{image->width, image->height}, transparent);
    }
    // The whole input is copied, since the span belongs to the caller. An icon file with several
    // sizes is thus saved complete, though one image was decoded.
    picture->keepFileBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    return picture;
}

Ref<IPictureDisp> LoadPicture(const std::string& path) {
    if (path.empty()) return emptyPicture();
    std::error_code error;
    // The error_code overload reports trouble through its result instead of throwing a filesystem
    // exception. A directory is not a regular file, so it also ends as file not found; a file that
    // exists but cannot be opened gets the access error below.
    if (!std::filesystem::is_regular_file(path, error)) raiseError(vberr::FileNotFound);
    std::ifstream in(path, std::ios::binary);
    if (!in) raiseError(vberr::PathFileAccessError);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return pictureFromBytes(bytes);
}

}  // namespace platform

// Wraps an existing handle without copying it. The size is read from the handle here, once, and
// each failure return in the kind checks comes before a picture exists, leaving the handle with
// the caller.
HRESULT OleCreatePictureIndirect(const PICTDESC* description, const platform::IID& riid, BOOL own, void** object) {
    using namespace platform;
    // picType is unsigned, so the default -1 is stored as 0xFFFFFFFF; the cast to SHORT brings
    // back -1 for the comparisons.
    const SHORT type = description ? static_cast<SHORT>(description->picType) : PICTYPE_UNINITIALIZED;
    Ref<StdPicture> picture;
    if (type == PICTYPE_UNINITIALIZED || type == PICTYPE_NONE) {
        picture = makeObject<StdPicture>();
    } else if (type == PICTYPE_BITMAP) {
        BITMAP info{};
        if (GetObjectW(description->bmp.hbitmap, sizeof info, &info) == 0) return E_INVALIDARG;
        // The picture is opaque unless the bitmap is a 32-bit section whose pixels show alpha.
        DIBSECTION section{};
        bool transparent = false;
        // GetObjectW fills a whole DIBSECTION only for a section; for a device bitmap it returns
        // the smaller BITMAP size. Device bitmaps therefore stay opaque whatever their top bytes
        // hold. One pixel with alpha below 255 is enough to mark the whole picture transparent.
        if (GetObjectW(description->bmp.hbitmap, sizeof section, &section) == static_cast<int>(sizeof section) &&
            section.dsBm.bmBitsPixel == 32) {
            if (const std::optional<IconImage> image = bitmapPixels(description->bmp.hbitmap))
                for (const std::uint32_t p : image->pixels) transparent = transparent || (p >> 24) != 0xFF;
        }
        picture = makeObject<StdPicture>(PICTYPE_BITMAP, reinterpret_cast<HGDIOBJ>(description->bmp.hbitmap),
                                         own != FALSE, SIZE{info.bmWidth, info.bmHeight}, transparent);
    } else if (type == PICTYPE_ICON) {
        ICONINFO info;
        // GetIconInfo returns new copies of the colour and mask bitmaps. They belong to this
        // function and are deleted below once measured; the icon itself is untouched.
        if (!GetIconInfo(description->icon.hicon, &info)) return E_INVALIDARG;
        BITMAP mask{};
        // A monochrome icon has no colour bitmap, and its mask stacks two images, so a 32 by 64
        // mask means a 32 by 32 icon.
        if (info.hbmColor) GetObjectW(info.hbmColor, sizeof mask, &mask);
        else if (info.hbmMask) GetObjectW(info.hbmMask, sizeof mask, &mask), mask.bmHeight /= 2;
        if (info.hbmColor) DeleteObject(info.hbmColor);
        if (info.hbmMask) DeleteObject(info.hbmMask);
        picture = makeObject<StdPicture>(PICTYPE_ICON, reinterpret_cast<HGDIOBJ>(description->icon.hicon),
                                         own != FALSE, SIZE{mask.bmWidth, mask.bmHeight}, false);
    } else if (type == PICTYPE_METAFILE || type == PICTYPE_ENHMETAFILE) {
        return E_NOTIMPL;
    } else {
        return E_INVALIDARG;
    }
    return answer(picture, riid, object);
}

// Reads the remaining bytes, or at most `size` of them, into memory and lets pictureFromBytes do
// the work. The stream is read before the data is judged, so its position has moved even when the
// picture is refused.
HRESULT OleLoadPicture(platform::IStream* stream, LONG size, BOOL, const platform::IID& riid, void** object) {
    using namespace platform;
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (stream == nullptr) return E_POINTER;
    std::uint64_t length = 0, position = 0;
    if (FAILED(stream->Size(&length)) || FAILED(stream->Seek(0, STREAM_SEEK_CUR, &position))) return E_FAIL;
    // The comparison keeps the unsigned subtraction from wrapping when the position lies past the
    // end. With 40 bytes left, size 100 reads 40; a size of 0 or less reads to the end.
    std::uint64_t count = position < length ? length - position : 0;
    if (size > 0) count = std::min<std::uint64_t>(count, static_cast<std::uint64_t>(size));
    // Read takes its count as a ULONG, so a larger count would be cut off silently by the cast.
    if (count > std::numeric_limits<ULONG>::max()) return CTL_E_INVALIDPICTURE;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
    ULONG read = 0;
    if (FAILED(stream->Read(bytes.data(), static_cast<ULONG>(count), &read))) return E_FAIL;
    // Drops the zero bytes at the tail if the stream delivered fewer than asked; otherwise they
    // would be decoded and kept as part of the file.
    bytes.resize(read);
    try {
        const Ref<IPictureDisp> picture = pictureFromBytes(bytes);
        return picture->QueryInterface(riid, object);
    } catch (const VbError& error) {
        // Callers of this function expect an HRESULT, so the runtime error is translated here.
        // Anything but the invalid picture error is reported as lack of memory.
        return error.number() == kInvalidPictureError ? CTL_E_INVALIDPICTURE : E_OUTOFMEMORY;
    }
}
