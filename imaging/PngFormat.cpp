// Sizes and pass geometry of PNG image data (see PngFormat.h).
#include "imaging/PngFormat.h"

namespace lantrix::png {

// Turns a header's colour type, bit depth and dimensions into byte counts. UncompressedSize takes
// the bits per pixel from PixelSizesOf and, for interlaced images, adds up seven passes measured
// by PassWidth and PassHeight from adam7Table. Nothing here keeps state.
PixelSizes PixelSizesOf(std::uint8_t colorType, std::uint8_t bitDepth) {
    const std::uint32_t d = bitDepth;
    switch (colorType) {
        case kGray: return {d, d == 16 ? 2u : 1u};
        case kRgb: return {3 * d, 3 * (d / 8)};
        case kPalette: return {d, 1};
        case kGrayAlpha: return {2 * d, 2 * (d / 8)};
        case kRgba: return {4 * d, 4 * (d / 8)};
        default: return {};
    }
}

// RGB at 4 bits would get a filter step of 3 * (4 / 8) = 0, so such pairs must be refused before
// sizes are used.
bool IsDefinedFormat(std::uint8_t colorType, std::uint8_t bitDepth) {
    switch (colorType) {
        case kGray: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
        case kPalette: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
        case kRgb:
        case kGrayAlpha:
        case kRgba: return bitDepth == 8 || bitDepth == 16;
        default: return false;
    }
}

std::uint64_t PassWidth(std::uint64_t width, int pass) {
    const Adam7Pass& p = adam7Table[pass];
    // In pass 2 (start 4, step 8) a width of 5 gives 0 + 1 columns, a width of 4 none.
    return width / p.columnStep + (width % p.columnStep > p.startColumn ? 1 : 0);
}

std::uint64_t PassHeight(std::uint64_t height, int pass) {
    const Adam7Pass& p = adam7Table[pass];
    return height / p.rowStep + (height % p.rowStep > p.startRow ? 1 : 0);
}

std::uint64_t UncompressedSize(std::uint64_t width, std::uint64_t height, std::uint8_t colorType,
                               std::uint8_t bitDepth, bool interlaced) {
    const std::uint32_t bits = PixelSizesOf(colorType, bitDepth).bitsPerPixel;
    if (!interlaced) return height * (RowBytes(width, bits) + 1);
    std::uint64_t total = 0;
    // An interlaced 1 x 1 grey image at 8 bits counts 2 + 1 + 1 + 1 = 5 bytes, from passes 1, 2, 4
    // and 6.
    for (int pass = 1; pass <= 7; ++pass)
        total += PassHeight(height, pass) * (RowBytes(PassWidth(width, pass), bits) + 1);
    return total;
}

}  // namespace lantrix::png
