// Pixel access, copying and resizing of the image object: single pixels, byte arrays in the
// layouts callers and file formats want, the alpha mask, regions from the alpha, the fitted
// display size, copies into other image objects at any size, and resizing in place. Callers:
// the alpha image control (hit tests, masks, regions, copies, scaling) and the BMP writer.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/cAlphaDIB.h"
#include "imaging/cGDIPlus.h"
#include "imaging/modAlphaImages.h"
#include "platform/gdi/Gdi.h"

namespace lantrix {

namespace {

// A region of the image: 0 sizes stand for the image's, and it is cut at the right and bottom.
struct Area {
    std::int32_t x, y, width, height;
    // A start at or past the right or bottom edge leaves a size of zero or less, as does a
    // negative size from the caller, so this one test catches both.
    bool empty() const { return width <= 0 || height <= 0; }
};

// Cuts the size but neither moves nor checks the start, so callers refuse a negative x or y first;
// otherwise the pixel loops would begin before the row. With an image 10 wide, x 4 and width 0,
// the width becomes 10 and is then cut to 6; with x 12 it becomes -2, which counts as empty.
Area CompleteArea(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t imageWidth,
                  std::int32_t imageHeight) {
    if (width == 0) width = imageWidth;
    if (height == 0) height = imageHeight;
    width = static_cast<std::int32_t>(std::min<std::int64_t>(width, static_cast<std::int64_t>(imageWidth) - x));
    height = static_cast<std::int32_t>(std::min<std::int64_t>(height, static_cast<std::int64_t>(imageHeight) - y));
    return {x, y, width, height};
}

// Bytes per row of an exchanged array: 32-bit rows are never padded; 24- and 8-bit rows are
// padded to 4 bytes on request.
std::int32_t RowBytes(std::int32_t width, std::int32_t bytesPerPixel, bool wordAligned) {
    // Five 24-bit pixels take 15 bytes unpadded and 16 when aligned; five 32-bit pixels take 20
    // either way.
    if (bytesPerPixel == 4 || !wordAligned) return width * bytesPerPixel;
    return modAlphaImages::ByteAlignOnDword(static_cast<std::uint8_t>(bytesPerPixel * 8), width);
}

// A straight colour byte from a premultiplied one (alpha 1..254).
std::uint8_t Unpremultiply(std::uint8_t colour, unsigned alpha) {
    // Rounds down: 64 at alpha 128 gives 127. The cap matters when a stored colour exceeds its
    // alpha, since 200 at alpha 100 would give 510 and wrap in a byte. Alpha 0 would divide by
    // zero, so callers rule it out beforehand.
    return static_cast<std::uint8_t>(std::min(255u, colour * 255u / alpha));
}

}  // namespace

// ---- Single pixels --------------------------------------------------------------------------

std::int32_t cAlphaDIB::GetPixel(std::int32_t X, std::int32_t Y, std::int32_t* AlphaValue,
                                 bool asPreMultiplied) const {
    // Cleared before the bounds test, so a caller that gets -1 also finds alpha 0 and not an old
    // value. No colour can be mistaken for -1, as colours lie in 0..0xFFFFFF.
    if (AlphaValue) *AlphaValue = 0;
    if (X < 0 || X >= width_ || Y < 0 || Y >= height_) return -1;
    // Y counts from the top of the picture while memory starts with the bottom row: in an image 10
    // high, Y 0 is memory row 9.
    const std::uint8_t* p = Pixels().pixel(X, height_ - 1 - Y);
    const unsigned a = p[kAlpha];
    if (AlphaValue) *AlphaValue = static_cast<std::int32_t>(a);
    std::uint8_t red = p[kRed], green = p[kGreen], blue = p[kBlue];
    // Alpha 255 needs no division and alpha 0 allows none; in both cases the stored bytes are
    // returned as they are.
    if (!asPreMultiplied && a != 0 && a != 255) {
        red = Unpremultiply(red, a);
        green = Unpremultiply(green, a);
        blue = Unpremultiply(blue, a);
    }
    // Red goes in the low byte, the order of a Windows COLORREF and the reverse of the memory
    // order: red 1, green 2, blue 3 give 197121.
    return red + green * 256 + blue * 65536;
}

// Returns a pointer to the pixel inside the image's own memory, or null when nothing was written.
// The pointer is good only as long as that memory is.
std::uint8_t* cAlphaDIB::SetPixel(std::int32_t X, std::int32_t Y, std::int32_t Color, std::int32_t AlphaValue,
                                  bool isPreMultiplied) {
    if (!handle_) return nullptr;
    if (AlphaValue < 0 || AlphaValue > 255 || X < 0 || X >= width_ || Y < 0 || Y >= height_) return nullptr;
    std::uint8_t* p = Pixels().pixel(X, height_ - 1 - Y);
    // A fully transparent pixel must have zero colours too, as they are premultiplied, so the
    // whole word is cleared and Color is ignored.
    if (AlphaValue == 0) {
        StorePixel(p, 0);
        alpha_ = true;
        return p;
    }
    const unsigned a = static_cast<unsigned>(AlphaValue);
    // Makes one premultiplied byte, which may not exceed alpha. A straight 200 at alpha 128
    // becomes 100. A colour given as premultiplied is kept when it fits, such as 100 at alpha 128,
    // but 200 cannot be premultiplied at that alpha and is scaled to 100 as if it were straight.
    auto component = [&](int shift) {
        const unsigned c = (static_cast<std::uint32_t>(Color) >> shift) & 0xFF;
        if (isPreMultiplied || a == 255) return static_cast<std::uint8_t>(c > a ? a * c / 255 : c);
        return static_cast<std::uint8_t>(a * c / 255);
    };
    p[kRed] = component(0);
    p[kGreen] = component(8);
    p[kBlue] = component(16);
    p[kAlpha] = static_cast<std::uint8_t>(a);
    // The flag is only ever raised here: an opaque pixel says nothing about the others, and
    // finding out would take a scan of the image.
    if (a != 255) alpha_ = true;
    return p;
}

// ---- Byte arrays ----------------------------------------------------------------------------

bool cAlphaDIB::GetDIBbits(ByteArray2D& outStream, bool as2dArray, bool asBGRformat, bool as32bpp,
                           bool asWordAligned, bool asBottomUp, std::int32_t X, std::int32_t Y, std::int32_t Width,
                           std::int32_t Height, bool asPreMultiplied) const {
    if (!handle_ || X < 0 || Y < 0) return false;
    const Area area = CompleteArea(X, Y, Width, Height, width_, height_);
    if (area.empty()) return false;
    const std::int32_t pixelBytes = as32bpp ? 4 : 3;
    const std::int32_t rowBytes = RowBytes(area.width, pixelBytes, asWordAligned);
    // Filled apart from outStream and moved there at the end, so a refusal leaves the caller's
    // array as it was.
    ByteArray2D out;
    // A one-dimensional result holds the same bytes, row after row. Dimension zero-fills the
    // storage, so padding bytes the loop skips are 0.
    if (!out.Dimension(rowBytes, area.height, !as2dArray)) return false;

    const PixelView pixels = Pixels();
    // This layout is the image's own, so one copy does. Comparing sizes is enough to know the
    // region starts at 0, 0, because a later start would have been cut to less than the full size.
    if (as32bpp && asBGRformat && asBottomUp && asPreMultiplied && area.width == width_ && area.height == height_) {
        std::memcpy(out.bytes.data(), pixels.data(), pixels.sizeBytes());
    } else {
        std::uint8_t* base = out.bytes.data();
        for (std::int32_t k = 0; k < area.height; ++k) {
            // k counts rows from the top of the region, so the source row is flipped here. The
            // output row is flipped separately below, and only for a bottom-up array.
            const std::uint8_t* from = pixels.row(height_ - 1 - (area.y + k)) + area.x * kBytesPerPixel;
            const std::int32_t outRow = asBottomUp ? area.height - 1 - k : k;
            std::uint8_t* to = base + static_cast<std::size_t>(outRow) * static_cast<std::size_t>(rowBytes);
            for (std::int32_t x = 0; x < area.width; ++x, from += kBytesPerPixel, to += pixelBytes) {
                const unsigned a = from[kAlpha];
                std::uint8_t blue = from[kBlue], green = from[kGreen], red = from[kRed];
                // Here a fully transparent pixel gives zero colours whatever is stored, while
                // GetPixel returns its stored bytes.
                if (!asPreMultiplied && a != 255) {
                    if (a == 0) {
                        blue = green = red = 0;
                    } else {
                        blue = Unpremultiply(blue, a);
                        green = Unpremultiply(green, a);
                        red = Unpremultiply(red, a);
                    }
                }
                to[0] = asBGRformat ? blue : red;
                to[1] = green;
                to[2] = asBGRformat ? red : blue;
                if (as32bpp) to[3] = static_cast<std::uint8_t>(a);
            }
        }
    }
    outStream = std::move(out);
    return true;
}

// The reverse of GetDIBbits, except that colours are stored as they come: nothing is multiplied by
// alpha here, so the caller must supply them premultiplied.
bool cAlphaDIB::SetDIBbits(const ByteArray2D& inStream, bool isBGRformat, bool is32bpp, bool isWordAligned,
                           bool isBottomUp, std::int32_t dstX, std::int32_t dstY, std::int32_t dstWidth,
                           std::int32_t dstHeight) {
    if (!handle_ || dstX < 0 || dstY < 0 || !inStream.isDimensioned()) return false;
    const Area area = CompleteArea(dstX, dstY, dstWidth, dstHeight, width_, height_);
    if (area.empty()) return false;
    const std::int32_t pixelBytes = is32bpp ? 4 : 3;
    const std::int32_t rowBytes = RowBytes(area.width, pixelBytes, isWordAligned);
    // The array must hold a row for every row of the image, whatever the region's height.
    if (inStream.bytes.size() < static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(height_)) return false;

    const PixelView pixels = Pixels();
    for (std::int32_t k = 0; k < area.height; ++k) {
        // Rows of the array are counted within the region, not the image: its first row belongs to
        // the region's top or bottom edge, whatever dstY is.
        const std::int32_t inRow = isBottomUp ? area.height - 1 - k : k;
        const std::uint8_t* from =
            inStream.bytes.data() + static_cast<std::size_t>(inRow) * static_cast<std::size_t>(rowBytes);
        std::uint8_t* to = pixels.row(height_ - 1 - (area.y + k)) + area.x * kBytesPerPixel;
        for (std::int32_t x = 0; x < area.width; ++x, from += pixelBytes, to += kBytesPerPixel) {
            to[kBlue] = isBGRformat ? from[0] : from[2];
            to[kGreen] = from[1];
            to[kRed] = isBGRformat ? from[2] : from[0];
            if (is32bpp) to[kAlpha] = from[3];  // 24-bit input keeps the alpha there was
        }
    }
    // The flag is worked out again over the whole image and not just the region, since the bytes
    // written may have brought in the first translucent pixel or overwritten the last. Unlike
    // SetPixel, this can also lower the flag.
    bool hasAlpha = false;
    std::int32_t alphaType = 0;
    modAlphaImages::ClassifyAlpha(pixels, true, hasAlpha, alphaType);
    alpha_ = hasAlpha;
    return true;
}

bool cAlphaDIB::GetAlphaMask(ByteArray2D& outStream, bool as2dArray, bool asWordAligned, bool asBottomUp,
                             std::int32_t X, std::int32_t Y, std::int32_t Width, std::int32_t Height) const {
    if (!handle_ || X < 0 || Y < 0) return false;
    const Area area = CompleteArea(X, Y, Width, Height, width_, height_);
    if (area.empty()) return false;
    // One byte a pixel: a mask 5 wide has rows of 5 bytes, or 8 when aligned, the last 3 staying
    // 0.
    const std::int32_t rowBytes = RowBytes(area.width, 1, asWordAligned);
    ByteArray2D out;
    if (!out.Dimension(rowBytes, area.height, !as2dArray)) return false;
    const PixelView pixels = Pixels();
    for (std::int32_t k = 0; k < area.height; ++k) {
        const std::uint8_t* from = pixels.row(height_ - 1 - (area.y + k)) + area.x * kBytesPerPixel;
        const std::int32_t outRow = asBottomUp ? area.height - 1 - k : k;
        std::uint8_t* to = out.bytes.data() + static_cast<std::size_t>(outRow) * static_cast<std::size_t>(rowBytes);
        for (std::int32_t x = 0; x < area.width; ++x) to[x] = from[x * kBytesPerPixel + kAlpha];
    }
    outStream = std::move(out);
    return true;
}

// Null means no image, a Style outside 0..2 or no region made. The region is not kept here; the
// offsets move it in place before it is returned.
HRGN cAlphaDIB::CreateRegion(std::int32_t Style, std::int32_t xOffset, std::int32_t yOffset) const {
    if (!handle_ || Style < 0 || Style > 2) return nullptr;
    HRGN region = modAlphaImages::RegionFromMask(*this, Style);
    if (region && (xOffset != 0 || yOffset != 0)) OffsetRgn(region, xOffset, yOffset);
    return region;
}

// ---- Sizes, copies and resizing -----------------------------------------------------------

void cAlphaDIB::ScaleImage(std::int32_t destWidth, std::int32_t destHeight, std::int32_t& newWidth,
                           std::int32_t& newHeight, std::int32_t ScaleMode) const {
    // Without an image the two results are not written, so the caller's variables keep what they
    // held.
    if (!handle_) return;
    if (ScaleMode == 0 || ScaleMode == 1) {
        // The smaller ratio fits both sides: 200 x 100 into 50 x 50 has ratios 0.25 and 0.5 and
        // gives 50 x 25. Mode 1 also never enlarges; it needs to step in only when both ratios
        // exceed 1, as otherwise the smaller is already 1 or less. Rounding down can give 0 for a
        // thin image (1000 x 1 into 100 x 100), and CopyImageTo and Resize read 0 as the image's
        // own size.
        float xRatio = static_cast<float>(destWidth) / static_cast<float>(width_);
        float yRatio = static_cast<float>(destHeight) / static_cast<float>(height_);
        if (ScaleMode == 1 && xRatio > 1.0f && yRatio > 1.0f) xRatio = yRatio = 1.0f;
        const float ratio = std::min(xRatio, yRatio);
        newWidth = static_cast<std::int32_t>(std::floor(static_cast<float>(width_) * ratio));
        newHeight = static_cast<std::int32_t>(std::floor(static_cast<float>(height_) * ratio));
    } else if (ScaleMode == 2) {
        newWidth = destWidth;
        newHeight = destHeight;
    } else {
        newWidth = width_;
        newHeight = height_;
    }
}

void cAlphaDIB::CopyImageTo(std::unique_ptr<cAlphaDIB>& cDIBclass, std::int32_t newWidth, std::int32_t newHeight,
                            bool CopyOriginalFormat) {
    if (!handle_) return;
    // Only an object made here takes over the GDI+ and quality settings; one the caller already
    // had keeps its own.
    if (!cDIBclass) {
        cDIBclass = std::make_unique<cAlphaDIB>();
        cDIBclass->isGDIplusEnabled(isGDIplusEnabled());
        cDIBclass->HighQualityInterpolation(highQualityInterpolation_);
    }
    CopyImageTo(*cDIBclass, newWidth, newHeight, CopyOriginalFormat);
}

void cAlphaDIB::CopyImageTo(cAlphaDIB& target, std::int32_t newWidth, std::int32_t newHeight,
                            bool CopyOriginalFormat) {
    // A negative size asks for a mirrored copy. INT32_MIN is refused because it has no positive
    // counterpart for std::abs.
    if (!handle_ || &target == this || newWidth == INT32_MIN || newHeight == INT32_MIN) return;
    if (newWidth == 0) newWidth = width_;
    if (newHeight == 0) newHeight = height_;
    const std::int32_t w = std::abs(newWidth), h = std::abs(newHeight);
    target.gdiToken(gdiToken_);
    // A target that already has the right size keeps its memory and is simply overwritten.
    if (target.Width() != w || target.Height() != h || !target.Handle()) {
        if (!target.InitializeDIB(w, h)) return;
    }
    target.Alpha(alpha_);
    target.ImageType(imageType_);
    // Compares the signed sizes, so a mirrored copy of equal size (-100 for a width of 100) goes
    // to ResampleInto. The plain copy may use this image's byte count because the target has the
    // same size and rows have no padding.
    if (newWidth == width_ && newHeight == height_) {
        std::memcpy(target.BitsPointer(), bits_, Pixels().sizeBytes());
    } else {
        ResampleInto(target, newWidth, newHeight, true);
    }
    if (CopyOriginalFormat) target.SetOriginalFormat(originalBytes_);
}

bool cAlphaDIB::Resize(std::int32_t newWidth, std::int32_t newHeight) {
    if (!handle_ || newWidth == INT32_MIN || newHeight == INT32_MIN) return false;
    if (newWidth == 0) newWidth = width_;
    if (newHeight == 0) newHeight = height_;
    if (newWidth == width_ && newHeight == height_) return true;

    // Source and result cannot share pixels, so the new image is built aside. If its memory is
    // refused, this object has not been touched.
    cAlphaDIB resized;
    resized.gdiToken(gdiToken_);
    if (!resized.InitializeDIB(std::abs(newWidth), std::abs(newHeight))) return false;
    resized.isGDIplusEnabled(isGDIplusEnabled());
    resized.HighQualityInterpolation(highQualityInterpolation_);
    resized.ImageType(imageType_);
    resized.Alpha(alpha_);
    // Passed through the temporary image so that the copy back, which asks for the original
    // format, returns these bytes to this object.
    resized.SetOriginalFormat(originalBytes_);
    ResampleInto(resized, newWidth, newHeight, false);
    // Sizes 0, 0 mean the temporary image's own size, so this is a plain copy and does not
    // resample again.
    resized.CopyImageTo(*this, 0, 0, true);
    return true;
}

// The target must already measure the absolute values of the new sizes; their signs only tell the
// mirroring. One of four ways is taken: GDI+, mirroring with a scaling step if needed, Render, or
// the scaler alone.
void cAlphaDIB::ResampleInto(cAlphaDIB& target, std::int32_t newWidth, std::int32_t newHeight, bool gdiplusFirst) {
    using namespace CapabilityFlags;
    // AlphaBlend on Windows 98 or ME is not trusted to stretch.
    const bool suspendAlphaBlend = (capFlags_ & AlphaBlendFriendly) && (capFlags_ & Windows9x);
    // Taken away only for this call and put back by the last line; a return added in between would
    // leave the image without the flag.
    if (suspendAlphaBlend) capFlags_ &= ~AlphaBlendFriendly;
    const bool mirror = newWidth < 0 || newHeight < 0;
    // CopyImageTo passes true and gets GDI+ whenever it is enabled, unless AlphaBlend can do the
    // work and high quality is not asked for. Resize passes false and gets GDI+ only for high
    // quality.
    const bool useGdiplus = gdiplusFirst
                                ? isGDIplusEnabled() && !(isAlphaBlendFriendly() && !highQualityInterpolation_)
                                : isGDIplusEnabled() && highQualityInterpolation_;

    // Drawing needs the images selected in their DCs. The earlier state is noted so that only a
    // selection made here is undone.
    const bool targetWasSelected = target.isSelectedInOwnDC();
    if (useGdiplus) {
        HDC targetDC = target.LoadDIBinDC(true);
        const bool wasSelected = isSelectedInOwnDC();
        LoadDIBinDC(true);
        // The signed sizes go in unchanged, so this way serves mirrored copies too and the mirror
        // branch is reached only without GDI+.
        cGDIPlus().RenderImage(*this, targetDC, 0.0f, 100, 0, 0, newWidth, newHeight, 0, 0, width_, height_,
                               highQualityInterpolation_, -1, gdiToken_);
        if (!targetWasSelected) target.LoadDIBinDC(false);
        if (!wasSelected) LoadDIBinDC(false);
    } else if (mirror) {
        // A mirrored copy of the whole image, resampled to the target's size when that differs.
        std::int32_t srcX = 0, srcY = 0, mirrorWidth = newWidth < 0 ? -width_ : width_,
                     mirrorHeight = newHeight < 0 ? -height_ : height_;
        ByteArray2D mirrored;
        // The mirror sizes are the image's own with the wanted signs, so mirroring never scales.
        // From 100 x 50, a size of -100 x 50 is written straight into the target, while -200 x 50
        // is mirrored into the array first and then scaled from there.
        if (target.Width() == width_ && target.Height() == height_) {
            MirrorForRender(srcX, srcY, width_, height_, mirrorWidth, mirrorHeight, mirrored, &target);
        } else {
            MirrorForRender(srcX, srcY, width_, height_, mirrorWidth, mirrorHeight, mirrored, nullptr);
            ByteArray2D unused;
            std::int32_t x = 0, y = 0, w = 0, h = 0;
            // An array left without dimensions means there is no mirrored picture to scale, and
            // this step is skipped.
            if (mirrored.isDimensioned())
                ScaleForRender(unused, mirrored, &target, 0, 0, width_, height_, x, y, w, h);
        }
    } else if (isAlphaBlendFriendly() && !highQualityInterpolation_) {
        HDC targetDC = target.LoadDIBinDC(true);
        Render(targetDC, 0, 0, newWidth, newHeight, 0, 0, width_, height_, 100, true, false, &target);
        if (!targetWasSelected) target.LoadDIBinDC(false);
    } else {
        // Nothing was mirrored on this way, so the source array is passed empty, with zero sizes.
        ByteArray2D unused, noSource;
        std::int32_t x = 0, y = 0, w = 0, h = 0;
        ScaleForRender(unused, noSource, &target, 0, 0, 0, 0, x, y, w, h);
    }
    if (suspendAlphaBlend) capFlags_ |= AlphaBlendFriendly;
}

}  // namespace lantrix
