// cBMPparser: the last reader the loader (PictureLoader) tries. It decodes the uncompressed
// 32-bit BMP itself, with its alpha channel classified (none, straight or premultiplied); every
// other input - BMP of other depths or with compression, and whatever else the platform's
// picture loader reads (JPEG, GIF, PNG, icons) - goes through that loader and is drawn into the
// image, opaque. Its second method turns a picture object into an image; the loader uses it for
// picture objects, clipboard pictures and handles.
//
// Format notes (little-endian, offsets from the file's first byte): "BM" at 0, the pixel data's
// offset at 10, the information header's size at 14, width at 18, height at 22 (negative: rows
// stored top-down), bits per pixel at 28, compression at 30 (0 none); the old 12-byte core
// header has 16-bit width, height and depth at 18, 20 and 24 instead, and no 32-bit depth. Rows
// are padded to 32 bits; a 32-bit row is blue, green, red, alpha per pixel.
//
// Bounds: a "BM" header whose image costs more than the image budget is refused before anything
// is decoded or handed on; the 32-bit path copies only when the pixel data lies inside the data.
#pragma once

#include <cstdint>
#include <span>

#include "imaging/PictureError.h"
#include "platform/com/StdPicture.h"

namespace lantrix {

class cAlphaDIB;

class BmpParser {
public:
    // Decodes the `streamLength` bytes of `inStream` from `streamOffset` (0: to the end) into
    // `cHost`. True when an image was produced. False for data no reader here understands, for
    // a "BM" header with width below 1 or height 0 (the platform is not asked then), and for a
    // window outside `inStream`.
    bool LoadStream(std::span<const std::uint8_t> inStream, cAlphaDIB& cHost, std::int64_t streamOffset = 0,
                    std::int64_t streamLength = 0);

    // Draws a picture object (bitmap, metafile or icon) into `cHost` at its own size in pixels.
    // Metafiles keep the area they do not paint transparent; everything else becomes opaque.
    // `bitCount` is the source's depth, for the caller's information only. False for no picture
    // or an empty one.
    bool ConvertstdPicTo32bpp(platform::IPictureDisp* stdPic, cAlphaDIB& cHost, std::int32_t bitCount = 0);

    // A HIMETRIC length in pixels of the screen (96 per inch), halves to the even neighbour.
    static std::int32_t HimetricToPixels(std::int32_t length, bool horizontal);

    // Why the last call made no image (None when it made one).
    PictureError error() const { return error_; }

private:
    // The uncompressed 32-bit file; false when the data does not hold what the header says.
    bool DecodeDirect(std::span<const std::uint8_t> data, std::int32_t width, std::int32_t height, cAlphaDIB& host);

    PictureError error_ = PictureError::None;
};

}  // namespace lantrix
