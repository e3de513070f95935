// The effects that change or inspect the image's own pixels in place: trimming transparent
// borders, the sizes of the icon file an icon was loaded from, the checkerboard the alpha image control shows behind an empty picture, gray scale,
// inversion, one colour made transparent, and mirroring.
#include <algorithm>
#include <cstring>

#include "imaging/IcoParser.h"
#include "imaging/cAlphaDIB.h"
#include "imaging/modAlphaImages.h"
#include "platform/gdi/Gdi.h"

namespace lantrix {

namespace {

// Works directly on the image's pixel memory, four bytes per pixel with the bottom row first, and
// does nothing without a handle. The colour effects rewrite pixels where they lie. Trimming and
// mirroring build their result in separate memory first and then bring it back into this image.
// The checkerboard is painted by GDI through the image's own DC and has its alpha bytes set
// afterwards.
constexpr std::int32_t kTrimLeft = 1, kTrimTop = 2, kTrimRight = 4, kTrimBottom = 8;

bool Visible(const std::uint8_t* row, std::int32_t x) { return row[x * kBytesPerPixel + kAlpha] != 0; }

}  // namespace

// Counts empty rows at the top and bottom, then empty columns in the rows that remain, and reports
// the rectangle left over with Y counted from the top. Method is a sum of the side bits, and 0
// means all four; 5, for example, trims left and right. An image not flagged as having alpha
// reports its full size without a scan.
bool cAlphaDIB::TrimImage(bool UpdateDIB, std::int32_t Method, std::int32_t& X, std::int32_t& Y,
                          std::int32_t& Width, std::int32_t& Height) {
    if (!handle_) return false;
    if (!alpha_) {
        X = 0;
        Y = 0;
        Width = width_;
        Height = height_;
        return true;
    }
    if (Method < 0) return false;
    if (Method == 0) Method = kTrimLeft | kTrimTop | kTrimRight | kTrimBottom;
    const PixelView pixels = Pixels();
    auto pictureRow = [&](std::int32_t y) { return pixels.row(height_ - 1 - y); };
    auto rowEmpty = [&](std::int32_t y) {
        const std::uint8_t* row = pictureRow(y);
        for (std::int32_t x = 0; x < width_; ++x)
            if (Visible(row, x)) return false;
        return true;
    };
    auto nothingVisible = [&] {
        X = Y = Width = Height = 0;
        return false;
    };

    std::int32_t top = 0, bottom = 0;
    if (Method & kTrimTop) {
        while (top < height_ && rowEmpty(top)) ++top;
        if (top == height_) return nothingVisible();
    }
    // The scan stops at top, so no row is counted from both ends. bottom can reach height_ only
    // when the top was not trimmed and no row has a visible pixel.
    if (Method & kTrimBottom) {
        while (height_ - 1 - bottom >= top && rowEmpty(height_ - 1 - bottom)) ++bottom;
        if (bottom == height_) return nothingVisible();
    }
    const std::int32_t keptHeight = height_ - top - bottom;
    // Rows already cut hold no visible pixel, so testing the kept rows alone gives the same answer
    // as testing the whole column.
    auto columnEmpty = [&](std::int32_t x) {
        for (std::int32_t y = top; y < top + keptHeight; ++y)
            if (Visible(pictureRow(y), x)) return false;
        return true;
    };
    std::int32_t left = 0, right = width_ - 1;
    if (Method & kTrimLeft) {
        while (left < width_ && columnEmpty(left)) ++left;
        if (left == width_) return nothingVisible();
    }
    // right never passes left, so Width below is at least 1: left 2 and right 6 give a Width of 5.
    if (Method & kTrimRight) {
        right = width_ - 1;
        while (right > left && columnEmpty(right)) --right;
    }
    X = left;
    Y = top;
    Width = right - left + 1;
    Height = keptHeight;

    if (UpdateDIB && (Width < width_ || Height < height_)) {
        cAlphaDIB kept;
        kept.gdiToken(gdiToken_);
        if (!kept.InitializeDIB(Width, Height)) return false;
        kept.Alpha(alpha_);
        kept.ImageType(imageType_);
        kept.SetOriginalFormat(originalBytes_);
        const PixelView to = kept.Pixels();
        // Both images are stored bottom-up, so each side flips its own row index. With height_ 10,
        // Y 2 and Height 5, the first kept row goes from memory row 7 to memory row 4.
        for (std::int32_t y = 0; y < Height; ++y)
            std::memcpy(to.row(Height - 1 - y), pictureRow(Y + y) + X * kBytesPerPixel,
                        static_cast<std::size_t>(Width) * kBytesPerPixel);
        kept.CopyImageTo(*this, 0, 0, true);
        // The rectangle is now relative to the trimmed image, which starts at its own corner.
        X = 0;
        Y = 0;
    }
    return true;
}

// Returns the number of entries. The early returns of 0, for no image, a type that is not an icon
// or cursor, or bytes the reader rejects, leave sizeArray as it was.
std::int32_t cAlphaDIB::SourceIconSizes(std::vector<IconSize>& sizeArray) const {
    if (!handle_) return 0;
    switch (imageType_) {
    case ImageTypes::MaskedIcon:
    case ImageTypes::MaskedCursor:
    case ImageTypes::AlphaIcon:
    case ImageTypes::PngInIcon:
    case ImageTypes::AlphaCursor: break;
    default: return 0;
    }
    // Without the original file bytes, the image itself is reported as the single 32-bit entry.
    if (originalBytes_.empty()) {
        sizeArray = {IconSize{width_, height_, 32, -1}};
        return 1;
    }
    IcoParser reader;
    if (!reader.LoadStream(originalBytes_, 32, 32, nullptr)) return 0;
    auto coloursOf = [](std::int32_t depth) -> std::int32_t {
        switch (depth) {
        case 1: return 2;
        case 2: return 4;
        case 4: return 16;
        case 8: return 256;
        case 24: return static_cast<std::int32_t>(0xFF000000u);  // true colour
        // Depth 16 ends up here as 0xFFFF00 and depth 32 as -1.
        default: return depth < 24 ? 0xFFFF00 : -1;            // high colour; with alpha
        }
    };
    std::vector<IconSize> sizes;
    // The reader numbers its icons from 1, up to and including IconCount().
    for (std::int32_t i = 1; i <= reader.IconCount(); ++i)
        sizes.push_back({reader.Width(i), reader.Height(i), reader.bitDepth(i), coloursOf(reader.bitDepth(i))});
    sizeArray = std::move(sizes);
    return reader.IconCount();
}

bool cAlphaDIB::CreateCheckerBoard(std::int32_t CheckerSize, std::int32_t FirstColor, std::int32_t SecondColor) {
    if (!handle_) return false;
    if (CheckerSize < 1) CheckerSize = 1;
    // Remembered so that the image is taken out of its DC at the end only if this call put it
    // there.
    const bool wasSelected = isSelectedInOwnDC();
    HDC dc = LoadDIBinDC(true);
    HBRUSH brushes[2] = {CreateSolidBrush(static_cast<COLORREF>(FirstColor) & 0xFFFFFF),
                         CreateSolidBrush(static_cast<COLORREF>(SecondColor) & 0xFFFFFF)};
    // Cells at the right and bottom edges are clipped to the image: a width of 20 with cells of 8
    // gives columns of 8, 8 and 4. The parity of row plus column picks the brush, so neighbouring
    // cells differ.
    for (std::int32_t top = 0, cellRow = 0; top < height_; top += CheckerSize, ++cellRow) {
        for (std::int32_t left = 0, cell = 0; left < width_; left += CheckerSize, ++cell) {
            const RECT r{left, top, std::min(left + CheckerSize, width_), std::min(top + CheckerSize, height_)};
            FillRect(dc, &r, brushes[(cellRow + cell) % 2]);
        }
    }
    DeleteObject(brushes[0]);
    DeleteObject(brushes[1]);
    if (!wasSelected) LoadDIBinDC(false);

    // GDI fills do not write an opaque alpha, so the fourth byte of every pixel is set to 255
    // here.
    const PixelView pixels = Pixels();
    for (std::int32_t r = 0; r < pixels.rows(); ++r) {
        std::uint8_t* row = pixels.row(r);
        for (std::int32_t b = kAlpha; b < pixels.rowBytes(); b += kBytesPerPixel) row[b] = 255;
    }
    alpha_ = false;
    imageType_ = ImageTypes::CheckerBoard;
    return true;
}

bool cAlphaDIB::MakeGrayScale(std::int32_t Formula) {
    if (!handle_ || Formula == -1) return false;
    const modAlphaImages::GrayWeights weights = modAlphaImages::GrayScaleWeights(Formula);
    const PixelView pixels = Pixels();
    for (std::int32_t r = 0; r < pixels.rows(); ++r) {
        std::uint8_t* row = pixels.row(r);
        for (std::int32_t x = 0; x < pixels.width(); ++x) {
            std::uint8_t* p = row + x * kBytesPerPixel;
            // Fully transparent pixels stay as they are; giving them a gray would put colour above
            // an alpha of 0.
            if (p[kAlpha] == 0) continue;
            p[kBlue] = p[kGreen] = p[kRed] = modAlphaImages::GrayValue(p, weights);
        }
    }
    return true;
}

// Subtracts each colour byte from the pixel's alpha rather than from 255, which keeps it
// premultiplied: alpha 128 with blue 100 becomes blue 28, and a second call brings back 100.
bool cAlphaDIB::MakeImageInverse() {
    if (!handle_) return false;
    const PixelView pixels = Pixels();
    for (std::int32_t r = 0; r < pixels.rows(); ++r) {
        std::uint8_t* row = pixels.row(r);
        for (std::int32_t x = 0; x < pixels.width(); ++x) {
            std::uint8_t* p = row + x * kBytesPerPixel;
            const std::uint8_t a = p[kAlpha];
            if (a == 0) continue;
            // The inverse of the straight colour, premultiplied again; a byte above its alpha
            // (not premultiplied data) stays.
            for (int b : {kBlue, kGreen, kRed})
                if (p[b] <= a) p[b] = static_cast<std::uint8_t>(a - p[b]);
        }
    }
    return true;
}

bool cAlphaDIB::MakeTransparent(std::int32_t TransparentColor) {
    if (!handle_) return false;
    const std::uint32_t colour = static_cast<std::uint32_t>(TransparentColor);
    // The colour has red in its low byte while pixels start with blue, so the bytes are reordered:
    // 0x0000FF becomes 0, 0, 255, 255. The alpha of 255 means only fully opaque pixels can match.
    const std::uint8_t target[4] = {static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
                                    static_cast<std::uint8_t>(colour), 255};
    const std::uint32_t match = LoadPixel(target);
    bool changed = false;
    const PixelView pixels = Pixels();
    for (std::int32_t r = 0; r < pixels.rows(); ++r) {
        std::uint8_t* row = pixels.row(r);
        for (std::int32_t x = 0; x < pixels.width(); ++x) {
            std::uint8_t* p = row + x * kBytesPerPixel;
            if (LoadPixel(p) != match) continue;
            StorePixel(p, 0);
            changed = true;
        }
    }
    // The flag is only ever raised here; without a match it keeps its value, since the image may
    // already have had transparent pixels.
    if (changed) alpha_ = true;
    return true;
}

bool cAlphaDIB::MirrorImage(bool MirrorAxisX, bool MirrorAxisY) {
    if (!handle_ || (!MirrorAxisX && !MirrorAxisY)) return false;
    std::int32_t srcX = 0, srcY = 0;
    // A negative width or height is how the mirroring helper is told which direction to flip.
    std::int32_t w = MirrorAxisX ? -width_ : width_;
    std::int32_t h = MirrorAxisY ? -height_ : height_;
    ByteArray2D mirrored;
    MirrorForRender(srcX, srcY, width_, height_, w, h, mirrored, nullptr);
    if (!mirrored.isDimensioned()) return false;
    // Copies a whole image's worth of bytes, so mirrored must have this image's size and row
    // layout.
    std::memcpy(bits_, mirrored.bytes.data(), Pixels().sizeBytes());
    return true;
}

}  // namespace lantrix
