// cAlphaDIB: one picture of the image library, held as a 32-bit DIB section with premultiplied
// alpha. Every other part of the library works on it: the readers create and fill it, the
// renderer draws it, the transforms rewrite its pixels, the writers encode it, and the alpha
// image control owns one for its picture (and makes temporary ones for copies, shadows and
// scaling).
//
// Pixel layout (the library's one image format, see PixelView.h): 4 bytes per pixel in the
// order blue, green, red, alpha; colours premultiplied by alpha (no colour byte exceeds its
// alpha, a fully transparent pixel is four zero bytes); rows of Width x 4 bytes without padding,
// stored bottom-up: the pixel at column x, row y from the top lies at byte
// ((Height - y - 1) x Width + x) x 4 from BitsPointer(). Colours exchanged as one number are
// 0x00BBGGRR (red in the lowest byte).
//
// How a reader fills an image:
//  1. the loader calls DestroyDIB() on the host first, so a reader starts from an empty host;
//  2. the reader calls InitializeDIB(width, height): a zero-filled image, ImageType 0, Alpha True
//     (False when the size is refused: bad, over the pixel budget, or not allocatable);
//  3. it writes the pixels in place through Pixels() (a PixelView over the bitmap's memory that
//     must not outlive the call), premultiplied, or runs modAlphaImages::ClassifyAlpha with
//     premultiplication requested;
//  4. it stores the transparency flag with Alpha(bool) and its type code with ImageType(int);
//  5. it returns True; the loader judges success by Handle() != nullptr.
// Readers never touch the kept original bytes (the loader's SetOriginalFormat does).
//
// The image object, its bitmap and its device context belong to the user-interface thread.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "imaging/GdiplusFlat.h"
#include "imaging/PixelView.h"
#include "platform/com/Variant.h"
#include "platform/base/WinTypes.h"

namespace lantrix {

class cPNGwriter;

// Image type codes (ImageType), shared by every image object of the library.
namespace ImageTypes {
constexpr std::int32_t NoImage = -1;       // after DestroyDIB
constexpr std::int32_t Blank = 0;          // new object, or a blank bitmap
constexpr std::int32_t Bitmap = 1;         // no transparency: BMP data or a bitmap picture
constexpr std::int32_t Metafile = 2;
constexpr std::int32_t MaskedIcon = 3;
constexpr std::int32_t EnhancedMetafile = 4;
constexpr std::int32_t MaskedCursor = 5;
constexpr std::int32_t StraightAlphaBmp = 6;      // also the classification's "straight alpha"
constexpr std::int32_t PremultipliedAlphaBmp = 7;  // also a drop shadow
constexpr std::int32_t AlphaIcon = 8;
constexpr std::int32_t Gif = 9;
constexpr std::int32_t Png = 10;
constexpr std::int32_t PngInIcon = 11;
constexpr std::int32_t AlphaCursor = 12;
constexpr std::int32_t CheckerBoard = 64;
}  // namespace ImageTypes

// Capability flags (CapFlags).
namespace CapabilityFlags {
constexpr std::int32_t AlphaBlendFriendly = 1;  // AlphaBlend may draw this image
constexpr std::int32_t GdiplusEnabled = 2;      // GDI+ may be used
constexpr std::int32_t SystemAlphaBlend = 8;    // the system has a usable AlphaBlend
constexpr std::int32_t Windows9x = 16;          // Windows 98 or ME
constexpr std::int32_t NoGdiplus = 32;          // GDI+ must not be enabled
}  // namespace CapabilityFlags

// The operating-system version the capability flags are derived from.
struct SystemVersion {
    static constexpr std::uint32_t Win32Windows = 1;  // the Windows 95 family
    static constexpr std::uint32_t Win32NT = 2;
    std::uint32_t platformId = Win32NT;
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t servicePackMajor = 0;

    // The version this platform reports: a current NT system, so the flags are those of
    // NT 5 and later (AlphaBlend usable, GDI+ allowed).
    static SystemVersion Running();
};

// CapFlags for a system: 98/ME 24, 95 32, NT 5 and later 9, NT 4 before SP6 32, else 0.
std::int32_t CapFlagsForSystem(const SystemVersion& version);

class cAlphaDIB {
public:
    using GdiplusToken = gdiplus::GdiplusToken;

    // A new object: no image, ImageType 0, capability flags from the running system, GDI+
    // probed once (HighQualityInterpolation is on exactly when GDI+ is usable).
    cAlphaDIB();
    explicit cAlphaDIB(const SystemVersion& system);
    ~cAlphaDIB();
    cAlphaDIB(const cAlphaDIB&) = delete;
    cAlphaDIB& operator=(const cAlphaDIB&) = delete;

    // ---- The image -----------------------------------------------------------------------
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    HBITMAP Handle() const { return handle_; }
    std::uint8_t* BitsPointer() const { return bits_; }
    std::int32_t scanWidth() const { return width_ * kBytesPerPixel; }
    // The pixel memory as (byte within the row, memory row); empty without an image.
    PixelView Pixels() const { return PixelView(bits_, scanWidth(), height_); }

    std::int32_t ImageType() const { return imageType_; }
    void ImageType(std::int32_t code) { imageType_ = code; }  // library-internal write
    bool Alpha() const { return alpha_; }
    void Alpha(bool hasTransparency) { alpha_ = hasTransparency; }  // library-internal write

    bool HighQualityInterpolation() const { return highQualityInterpolation_; }
    void HighQualityInterpolation(bool Value) { highQualityInterpolation_ = Value; }

    // A zero-filled Width x |Height| image (ImageType 0, Alpha True) in place of any old one.
    // False, leaving the object empty, for Width <= 0, Height 0, a size over the pixel budget or
    // a section that cannot be made.
    bool InitializeDIB(std::int32_t Width, std::int32_t Height);
    // Frees the image (and the own DC): ImageType -1, kept original bytes erased when an image
    // was there.
    void DestroyDIB();
    // Blanks the image's pixels (ImageType 0, Alpha True); nothing without an image.
    void EraseDIB();

    // ---- The own memory device context ----------------------------------------------------
    // True: the own DC with the image selected into it (selected once however often called);
    // nullptr without an image. False: the previous bitmap goes back, and the DC is deleted
    // unless ManageOwnDC is on; nullptr.
    HDC LoadDIBinDC(bool bLoad);
    bool ManageOwnDC() const { return manageOwnDC_; }
    void ManageOwnDC(bool bManage);
    // True while the image's bitmap is selected into the own DC (callers note it before they
    // select, so they undo only their own selection).
    bool isSelectedInOwnDC() const { return prevBitmap_ != nullptr; }
    HDC OwnDC() const { return ownDC_; }

    // ---- Capabilities -----------------------------------------------------------------------
    std::int32_t CapFlags() const { return capFlags_; }
    bool isAlphaBlendFriendly() const { return (capFlags_ & CapabilityFlags::AlphaBlendFriendly) != 0; }
    // Off always works; on only where the system has AlphaBlend.
    void isAlphaBlendFriendly(bool Enabled);
    bool isGDIplusEnabled() const { return (capFlags_ & CapabilityFlags::GdiplusEnabled) != 0; }
    // On probes GDI+ (never where the system forbids it); off clears the flag.
    void isGDIplusEnabled(bool Enabled);
    // True when zlib is present (probed anew at every read).
    bool isZlibEnabled() const;

    // ---- GDI+ session -----------------------------------------------------------------------
    // The token handed to GDI+ calls made for this image (0: each call starts its own session).
    // The object never starts or stops this session itself.
    GdiplusToken gdiToken() const { return gdiToken_; }
    void gdiToken(GdiplusToken Token) { gdiToken_ = Token; }
    // Starts a GDI+ session that stays open and returns its token (0 when GDI+ cannot start);
    // the object does not keep it.
    GdiplusToken CreateGDIplusToken();
    // Shuts the session `Token` down; False and nothing done for 0, True after a shutdown.
    bool DestroyGDIplusToken(GdiplusToken& Token);

    // ---- Original file bytes ----------------------------------------------------------------
    // The file bytes the image was loaded from, when the loader kept them; empty when none.
    const std::vector<std::uint8_t>& OriginalBytes() const { return originalBytes_; }
    // Library-internal: replaces the kept bytes by a copy of `bytes` (empty keeps none).
    void SetOriginalFormat(std::span<const std::uint8_t> bytes);

    // ---- Pixel access, copying and resizing --------------------------------------------------
    // Coordinates count from the top-left corner. A region of Width or Height 0 stands for the
    // image's own width or height and is cut at the right and bottom edges.

    // The colour (0x00BBGGRR) at (X, Y), straight unless `asPreMultiplied`; -1 outside the image.
    // `AlphaValue` (optional) receives the pixel's alpha (0 outside).
    std::int32_t GetPixel(std::int32_t X, std::int32_t Y, std::int32_t* AlphaValue = nullptr,
                          bool asPreMultiplied = false) const;
    // Writes the colour at (X, Y) with `AlphaValue` (premultiplying it unless `isPreMultiplied`;
    // a premultiplied component above the alpha is scaled too). Returns the pixel's address, or
    // nullptr (nothing written) outside the image or for an alpha outside 0..255.
    std::uint8_t* SetPixel(std::int32_t X, std::int32_t Y, std::int32_t Color, std::int32_t AlphaValue = 255,
                           bool isPreMultiplied = false);
    // Copies a region out into `outStream` in the layout asked for: two-dimensional (row bytes x
    // rows) or one-dimensional; blue-first or red-first; 32 or 24 bits (24-bit rows padded to 4
    // bytes when `asWordAligned`); bottom row first or top row first; premultiplied or straight.
    // False, `outStream` untouched, without an image, for negative X or Y or an empty region.
    bool GetDIBbits(ByteArray2D& outStream, bool as2dArray = true, bool asBGRformat = true, bool as32bpp = true,
                    bool asWordAligned = true, bool asBottomUp = true, std::int32_t X = 0, std::int32_t Y = 0,
                    std::int32_t Width = 0, std::int32_t Height = 0, bool asPreMultiplied = true) const;
    // Copies `inStream` (rows of the layout described as for GetDIBbits) into a region, then
    // classifies the whole image's alpha (premultiplying straight alpha, making an image without
    // usable alpha opaque). False without an image, for negative dstX or dstY, an undimensioned
    // array or one smaller than its row bytes x the image's full height.
    bool SetDIBbits(const ByteArray2D& inStream, bool isBGRformat = true, bool is32bpp = true,
                    bool isWordAligned = true, bool isBottomUp = true, std::int32_t dstX = 0, std::int32_t dstY = 0,
                    std::int32_t dstWidth = 0, std::int32_t dstHeight = 0);
    // The alpha bytes of a region, one per pixel, rows laid out as for GetDIBbits.
    bool GetAlphaMask(ByteArray2D& outStream, bool as2dArray = true, bool asWordAligned = true,
                      bool asBottomUp = true, std::int32_t X = 0, std::int32_t Y = 0, std::int32_t Width = 0,
                      std::int32_t Height = 0) const;
    // The region of the visible pixels (styles of modAlphaImages::RegionFromMask), moved by the
    // offset; the caller owns it. nullptr without an image or for a style outside 0..2.
    HRGN CreateRegion(std::int32_t Style = 0, std::int32_t xOffset = 0, std::int32_t yOffset = 0) const;
    // The size to show the image in destWidth x destHeight: mode 0 fits keeping the aspect, 1 the
    // same but never enlarging, 2 stretches, any other keeps the image's size. Without an image
    // the outputs keep their values.
    void ScaleImage(std::int32_t destWidth, std::int32_t destHeight, std::int32_t& newWidth, std::int32_t& newHeight,
                    std::int32_t ScaleMode = 1) const;
    // Copies the image into `cDIBclass` at newWidth x newHeight (0: the image's size, negative:
    // mirrored), making the target when it is empty. The target takes Alpha, ImageType and the
    // GDI+ token, and the kept original bytes with `CopyOriginalFormat`.
    void CopyImageTo(std::unique_ptr<cAlphaDIB>& cDIBclass, std::int32_t newWidth = 0, std::int32_t newHeight = 0,
                     bool CopyOriginalFormat = false);
    void CopyImageTo(cAlphaDIB& target, std::int32_t newWidth = 0, std::int32_t newHeight = 0,
                     bool CopyOriginalFormat = false);
    // Resamples the image in place to newWidth x newHeight (0: unchanged; negative: mirrored).
    bool Resize(std::int32_t newWidth, std::int32_t newHeight);

    // ---- Drawing --------------------------------------------------------------------------------
    // Draws the source rectangle (0 sizes: the image's) into the destination rectangle (0 sizes:
    // the image's; negative mirrors) of `destinationDC`, or into `destHostDIB`'s pixels on the
    // own path, at `Opacity` percent (|Opacity| mod 100, 0 read as 100; 0 itself draws nothing
    // and succeeds) and in gray for `grayScale` 0..7. The path is AlphaBlend when allowed and
    // nothing is asked that it cannot do, else GDI+ when enabled, else the own blender.
    bool Render(HDC destinationDC, std::int32_t destX = 0, std::int32_t destY = 0, std::int32_t destWidth = 0,
                std::int32_t destHeight = 0, std::int32_t SrcX = 0, std::int32_t SrcY = 0, std::int32_t srcWidth = 0,
                std::int32_t srcHeight = 0, std::int32_t Opacity = 100, bool Blend = true, bool SetHalfTone = true,
                cAlphaDIB* destHostDIB = nullptr, std::int32_t grayScale = -1);

    // ---- Effects -------------------------------------------------------------------------------
    // Each returns False at once, changing nothing, without an image.

    // Finds the fully transparent borders on the sides `Method` names (1 left, 2 top, 4 right,
    // 8 bottom, summed; 0 all four) and gives the visible rectangle; with `UpdateDIB` the image is
    // cut to it (X and Y then come back 0). An image without transparency gives its whole size;
    // one without any visible pixel gives all zeros and False, as does a negative Method.
    bool TrimImage(bool UpdateDIB, std::int32_t Method, std::int32_t& X, std::int32_t& Y, std::int32_t& Width,
                   std::int32_t& Height);
    // One entry of the icon file an icon or cursor image was loaded from.
    struct IconSize {
        std::int32_t width;
        std::int32_t height;
        std::int32_t bitDepth;
        std::int32_t colours;  // 2, 4, 16, 256, 0xFFFF00 high colour, 0xFF000000 true colour, -1 with alpha
    };
    // Lists the entries of the kept icon or cursor file in file order (one entry of the image's own
    // size at 32 bits when no file was kept) and returns their count; 0, leaving the list alone,
    // for images of other types or a kept file that does not read.
    std::int32_t SourceIconSizes(std::vector<IconSize>& sizeArray) const;
    // Fills the image with CheckerSize-pixel cells of FirstColor and SecondColor (0x00BBGGRR),
    // opaque; ImageType 64.
    bool CreateCheckerBoard(std::int32_t CheckerSize = 12, std::int32_t FirstColor = 0xFFFFFF,
                            std::int32_t SecondColor = 0xC0C0C0);
    // Grays every visible pixel with the weights of `Formula` (-1: no change, False).
    bool MakeGrayScale(std::int32_t Formula);
    // Inverts the colour of every visible pixel, keeping its alpha.
    bool MakeImageInverse();
    // Clears every opaque pixel of exactly `TransparentColor`.
    bool MakeTransparent(std::int32_t TransparentColor);
    // Mirrors the image left to right and/or top to bottom (neither: False).
    bool MirrorImage(bool MirrorAxisX, bool MirrorAxisY);

    // ---- Rotation ------------------------------------------------------------------------------
    // Draws the image turned clockwise by `Angle` degrees (rounded to whole degrees) about the
    // centre of the destination rectangle, stretched to its size (0: the image's; negative
    // mirrors), through GDI+ when enabled, else by hand into a square working image drawn with
    // Render. A whole turn draws exactly as Render.
    bool RotateAtTopLeft(HDC hdc, float Angle, std::int32_t TopX = 0, std::int32_t TopY = 0,
                         std::int32_t destWidth = 0, std::int32_t destHeight = 0, std::int32_t SrcX = 0,
                         std::int32_t SrcY = 0, std::int32_t srcWidth = 0, std::int32_t srcHeight = 0,
                         std::int32_t Opacity = 100, cAlphaDIB* destHostDIB = nullptr, std::int32_t grayScale = -1);
    bool RotateAtCenterPoint(HDC hdc, float Angle, std::int32_t CenterPointX, std::int32_t CenterPointY,
                             std::int32_t destWidth = 0, std::int32_t destHeight = 0, std::int32_t SrcX = 0,
                             std::int32_t SrcY = 0, std::int32_t srcWidth = 0, std::int32_t srcHeight = 0,
                             std::int32_t Opacity = 100, cAlphaDIB* destHostDIB = nullptr,
                             std::int32_t grayScale = -1);

    // ---- Drop shadow ---------------------------------------------------------------------------
    // A new image, blurDepth (0..10) pixels larger on every side, holding this image's silhouette
    // in `Color` (0x00BBGGRR) with its alpha blurred by a (2d + 1)-square box; ImageType 7. None
    // without an image (or when the shadow would exceed the pixel budget).
    std::unique_ptr<cAlphaDIB> CreateDropShadow(std::int32_t blurDepth = 4, std::int32_t Color = 0xC0C0C0) const;
    // Makes such a shadow, draws it at (X, Y) at `Opacity` percent with Render, and drops it.
    bool RenderDropShadow_JIT(HDC hdc, std::int32_t X, std::int32_t Y, std::int32_t blurDepth = 4,
                              std::int32_t Color = 0xC0C0C0, std::int32_t Opacity = 50) const;

    // ---- The own drawing steps (library-internal; Render, CopyImageTo, Resize, the transforms)
    // What a drawing can show, where the own steps make pixels: the whole of the image drawn
    // into (`host`), else the clip box of `dc`; everything right of and below the origin when
    // the DC tells nothing. A stretch or a turn is made only there.
    static RECT DrawnArea(HDC dc, const cAlphaDIB* host);
    // Resamples a rectangle of the image's pixels (or of `srcBytes`, when dimensioned) into
    // `destImage` (its whole size; destX and destY skip that many columns and memory rows of the
    // scaled whole) or into a new `outBytes`, by point sampling or, with HighQualityInterpolation,
    // bilinearly. Without a destination image the scaled rectangle is the |destWidth| x
    // |destHeight| one at (destX, destY), of which only the part inside `visible` is made (by
    // default what lies right of and below the origin): destX, destY, destWidth and destHeight
    // receive that part's place and size. False when nothing is produced.
    bool ScaleForRender(ByteArray2D& outBytes, ByteArray2D& srcBytes, cAlphaDIB* destImage, std::int32_t srcX,
                        std::int32_t srcY, std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t& destX,
                        std::int32_t& destY, std::int32_t& destWidth, std::int32_t& destHeight,
                        const RECT& visible = RECT{0, 0, INT32_MAX, INT32_MAX}) const;
    // Composes premultiplied pixels (the image's own at srcX, srcY, or `prepared` from its top-left)
    // over the destination rectangle of `destDC` or of `destHostDIB`'s pixels, with the constant
    // alpha 0..255 and an optional gray formula. A negative destination position cuts the source.
    bool BlendToDC(HDC destDC, const ByteArray2D& prepared, std::int32_t srcX, std::int32_t srcY, std::int32_t destX,
                   std::int32_t destY, std::int32_t destWidth, std::int32_t destHeight, std::int32_t constantAlpha,
                   cAlphaDIB* destHostDIB, std::int32_t grayFormula) const;
    // Copies the source rectangle (read in the mirrored picture) mirrored left to right for a
    // negative destWidth, top to bottom for a negative destHeight, into a new `outBytes` or into
    // `destImage`'s pixels; then srcX and srcY become 0 and the destination sizes positive.
    void MirrorForRender(std::int32_t& srcX, std::int32_t& srcY, std::int32_t srcWidth, std::int32_t srcHeight,
                         std::int32_t& destWidth, std::int32_t& destHeight, ByteArray2D& outBytes,
                         cAlphaDIB* destImage) const;

    // ---- Saving (SaveImage.cpp) -----------------------------------------------------------------
    // A file is replaced only when its whole new content was made: a failure leaves the old file
    // as it was, and a read-only file is never written. `Filename` is UTF-8.

    // The picture as BMP: 32 bits (the premultiplied pixels as held) when Alpha, else 24 bits.
    // With `PromptOverwrite` an existing file is replaced only when the user answers Yes.
    bool SaveToFile(const std::string& Filename, bool PromptOverwrite = true);
    // The BMP bytes (indexes 0 .. file size - 1); False, `outStream` untouched, without an image.
    bool SaveToStream(std::vector<std::uint8_t>& outStream);
    // The picture as PNG: with PNG properties the own writer first (so they go into the file)
    // and GDI+ after it; without, GDI+ first and a new own writer after it.
    bool SaveToFile_PNG(const std::string& Filename, bool PromptOverwrite = true);
    bool SaveToStream_PNG(std::vector<std::uint8_t>& outStream);

    // ---- PNG properties ---------------------------------------------------------------------
    // Sets a PNG property (codes in cPNGwriter.h; `LargeBlockCaption` names a custom keyword),
    // removes it when `PropertyValue` is omitted, or forgets every property for -1.
    bool PngPropertySet(std::int32_t PropertyID, const platform::Variant& PropertyValue = platform::Variant::missing(),
                        const std::string& LargeBlockCaption = {});
    // The property's value; without properties -1 for 4096, the date 0 for 2048, else "".
    platform::Variant PngPropertyGet(std::int32_t PropertyID, const std::string& LargeBlockCaption = {}) const;
    // The holder of the PNG text and chunk properties; none until the first is set.
    cPNGwriter* PngProperties() const { return pngProperties_.get(); }
    void PngProperties(std::shared_ptr<cPNGwriter> holder) { pngProperties_ = std::move(holder); }

private:
    HDC CreateOwnDC();
    // Fills `target` (already newWidth x newHeight in size) with this image resampled, mirrored
    // for negative sizes, by GDI+, AlphaBlend or the own scaler (CopyImageTo and Resize).
    void ResampleInto(cAlphaDIB& target, std::int32_t newWidth, std::int32_t newHeight, bool gdiplusFirst);

    std::shared_ptr<cPNGwriter> pngProperties_;
    bool highQualityInterpolation_ = false;
    HBITMAP handle_ = nullptr;
    std::uint8_t* bits_ = nullptr;
    std::int32_t height_ = 0;
    std::int32_t width_ = 0;
    HDC ownDC_ = nullptr;
    HBITMAP prevBitmap_ = nullptr;
    std::int32_t capFlags_ = 0;
    std::int32_t imageType_ = ImageTypes::Blank;
    bool manageOwnDC_ = false;
    bool alpha_ = false;
    GdiplusToken gdiToken_ = 0;
    std::vector<std::uint8_t> originalBytes_;
};

}  // namespace lantrix
