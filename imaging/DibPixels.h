// A reader's view of an image's pixel memory, in the library's one pixel layout: Width x Height
// pixels of four bytes (blue, green, red, alpha, colours premultiplied), rows stored bottom-up
// without padding. The readers (PNG, ICO, GIF, BMP) write through it into the image they fill;
// it never owns the memory and never outlives the call that made it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lantrix {

struct DibPixels {
    std::uint8_t* bits = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;

    std::size_t scanWidth() const { return static_cast<std::size_t>(width) * 4; }
    std::size_t byteSize() const { return scanWidth() * static_cast<std::size_t>(height); }

    // Memory row r (0 = the bottom row of the picture).
    std::uint8_t* memoryRow(std::int32_t r) const { return bits + static_cast<std::size_t>(r) * scanWidth(); }
    // Picture row y counted from the top.
    std::uint8_t* imageRow(std::int32_t y) const { return memoryRow(height - 1 - y); }
};

// Writes one pixel from its straight colour and alpha, premultiplying on the way: alpha 0 leaves
// the four bytes as they are (a new image is all zero), alpha 255 stores the colour as it is,
// any other alpha stores colour x alpha / 255 rounded down, so no colour byte exceeds its alpha.
inline void PutStraightPixel(std::uint8_t* pixel, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                             std::uint8_t alpha) {
    pixel[3] = alpha;
    if (alpha == 0) return;
    if (alpha == 255) {
        pixel[0] = blue;
        pixel[1] = green;
        pixel[2] = red;
        return;
    }
    pixel[0] = static_cast<std::uint8_t>(blue * alpha / 255);
    pixel[1] = static_cast<std::uint8_t>(green * alpha / 255);
    pixel[2] = static_cast<std::uint8_t>(red * alpha / 255);
}

}  // namespace lantrix
