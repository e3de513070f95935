// Why a reader that recognised its format produced no picture. The readers (PngParser,
// IcoParser, BmpParser, GifParser) and the loader keep the reason of their last call, so a
// caller or a test can say what was wrong with the data; the image object itself only knows
// that it holds no image.
#pragma once

#include <cstdint>

namespace lantrix {

enum class PictureError : std::uint8_t {
    None,
    Truncated,        // the data ends inside a structure it announces
    BadHeader,        // sizes, depths or methods the format does not have
    BadChecksum,      // a chunk's stored CRC does not match its bytes
    BadData,          // compressed or packed pixel data that does not decode
    BadColorIndex,    // a pixel names a palette or colour-table entry that does not exist
    OverPixelBudget,  // costs more than the image budget allows (PixelBudget.h)
    NoImageData,      // the data holds no pixels at all
    NoMemory,         // the image could not be created
};

// A short English phrase for logs and test output ("data ends early"...).
const char* PictureErrorName(PictureError error);

}  // namespace lantrix
