// What a reader hands back: one decoded picture in the image library's pixel layout, ready for
// the image object to take over. Width x Height pixels of four bytes (blue, green, red, alpha,
// colours premultiplied by alpha), rows of Width x 4 bytes without padding, stored bottom-up:
// memory row 0 is the bottom row of the picture.
//
// The readers (PngParser, IcoParser, BmpParser, GifParser) fill it and the loader
// (PictureLoader) returns it. `Alpha` and `ImageType` are what the image object takes over
// as its own; `error` says why a reader that recognised its format produced no picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lantrix {

// Why a recognised picture was not decoded (None while a picture is held).
enum class PictureError : std::uint8_t {
    None,
    Truncated,        // the data ends inside a structure it announces
    BadHeader,        // sizes, depths or methods the format does not have
    BadChecksum,      // a chunk's stored CRC does not match its bytes
    BadData,          // compressed or packed pixel data that does not decode
    BadColorIndex,    // a pixel names a palette or colour-table entry that does not exist
    OverPixelBudget,  // larger than the pixel budget (PixelBudget.h)
    NoImageData,      // the data holds no pixels at all
};

const char* PictureErrorName(PictureError error);

struct DecodedPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;  // width x 4 x height bytes, bottom-up
    bool Alpha = false;                // the picture has transparent or translucent pixels
    std::int32_t ImageType = -1;       // image type code of the reader that made it; -1: none
    PictureError error = PictureError::None;

    // True while a picture is held (the image object's non-zero Handle).
    bool HasImage() const { return width > 0 && height > 0 && !pixels.empty(); }

    // A new all-zero (fully transparent) picture. The caller has checked the pixel budget.
    void Create(std::int32_t newWidth, std::int32_t newHeight);
    // Drops the picture, keeping `reason` as the error.
    void Destroy(PictureError reason = PictureError::None);

    std::size_t scanWidth() const { return static_cast<std::size_t>(width) * 4; }
    // Memory row r (0 = the bottom row of the picture).
    std::uint8_t* memoryRow(std::int32_t r) { return pixels.data() + static_cast<std::size_t>(r) * scanWidth(); }
    const std::uint8_t* memoryRow(std::int32_t r) const {
        return pixels.data() + static_cast<std::size_t>(r) * scanWidth();
    }
    // Picture row y counted from the top.
    std::uint8_t* imageRow(std::int32_t y) { return memoryRow(height - 1 - y); }
};

// Writes one pixel from its straight colour and alpha, premultiplying on the way: alpha 0 leaves
// the four bytes as they are (a new picture is all zero), alpha 255 stores the colour as it is,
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
