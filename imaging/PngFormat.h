// What a PNG header says about the shape of the image data: bits per pixel, the filter step,
// the bytes of a scanline, the geometry of the seven Adam7 passes and the size of the whole
// decompressed data. The PNG reader (PngParser.cpp) sizes its buffers with these, and the
// scanline decoder (PngScanlines.cpp) walks the data by them.
//
// Every size is computed here, once, in 64 bits, from values the header test has already
// bounded (width and height 1 to 2^31 - 1), so no product can overflow.
#pragma once

#include <array>
#include <cstdint>

namespace lantrix::png {

// Colour types of the PNG header.
constexpr std::uint8_t kGray = 0;
constexpr std::uint8_t kRgb = 2;
constexpr std::uint8_t kPalette = 3;
constexpr std::uint8_t kGrayAlpha = 4;
constexpr std::uint8_t kRgba = 6;

struct PixelSizes {
    std::uint32_t bitsPerPixel = 0;
    // The byte distance the Sub, Average and Paeth filters look back; at 8 and 16 bits also the
    // source bytes of one pixel.
    std::uint32_t filterStep = 0;
};

// Sizes for a colour type and bit depth. Combinations the format does not define are refused
// by the header test before anything asks for their sizes.
PixelSizes PixelSizesOf(std::uint8_t colorType, std::uint8_t bitDepth);

// True for the colour type and bit depth pairs that the PNG format defines.
bool IsDefinedFormat(std::uint8_t colorType, std::uint8_t bitDepth);

// Bytes of one scanline without its filter-type byte.
constexpr std::uint64_t RowBytes(std::uint64_t width, std::uint32_t bitsPerPixel) {
    return (bitsPerPixel * width + 7) / 8;
}

// One Adam7 pass; pass 8 covers the whole image and serves images that are not interlaced.
struct Adam7Pass {
    std::uint8_t startRow;
    std::uint8_t startColumn;
    std::uint8_t rowStep;
    std::uint8_t columnStep;
};

// Indexed by pass number 1 to 8 (entry 0 is unused).
inline constexpr std::array<Adam7Pass, 9> adam7Table = {{
    {0, 0, 1, 1},
    {0, 0, 8, 8},
    {0, 4, 8, 8},
    {4, 0, 8, 4},
    {0, 2, 4, 4},
    {2, 0, 4, 2},
    {0, 1, 2, 2},
    {1, 0, 2, 1},
    {0, 0, 1, 1},
}};

constexpr int kNonInterlacedPass = 8;

// Columns and rows of the image that fall into a pass.
std::uint64_t PassWidth(std::uint64_t width, int pass);
std::uint64_t PassHeight(std::uint64_t height, int pass);

// Bytes of decompressed data a header promises: the scanlines (each with its filter-type byte)
// of the image or of its seven passes. For an interlaced image a pass of width 0 still counts
// one byte per row, so the sum may exceed the data of a very narrow image by a few bytes; it
// serves as the output bound of the decompression.
std::uint64_t UncompressedSize(std::uint64_t width, std::uint64_t height, std::uint8_t colorType,
                               std::uint8_t bitDepth, bool interlaced);

}  // namespace lantrix::png
