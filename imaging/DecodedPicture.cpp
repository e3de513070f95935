// The readers' decoded picture (see DecodedPicture.h).
#include "imaging/DecodedPicture.h"

namespace lantrix {

// Maps error codes to short texts and moves a decoded picture between its two states: holding
// zeroed pixels, or holding none with the reason kept in error.
const char* PictureErrorName(PictureError error) {
    switch (error) {
        case PictureError::None: return "no error";
        case PictureError::Truncated: return "data ends early";
        case PictureError::BadHeader: return "bad header";
        case PictureError::BadChecksum: return "checksum mismatch";
        case PictureError::BadData: return "pixel data does not decode";
        case PictureError::BadColorIndex: return "colour index outside the palette";
        case PictureError::OverPixelBudget: return "larger than the pixel budget";
        case PictureError::NoImageData: return "no image data";
    }
    return "unknown";
}

void DecodedPicture::Create(std::int32_t newWidth, std::int32_t newHeight) {
    width = newWidth;
    height = newHeight;
    // The factors are widened to size_t before multiplying; a 100 x 50 picture gets 20000 bytes.
    // assign also zeroes whatever an earlier picture left.
    pixels.assign(static_cast<std::size_t>(newWidth) * 4 * static_cast<std::size_t>(newHeight), 0);
    Alpha = false;
    ImageType = -1;
    error = PictureError::None;
}

void DecodedPicture::Destroy(PictureError reason) {
    width = 0;
    height = 0;
    pixels.clear();
    // clear keeps the vector's capacity, so this asks for the memory to be released too.
    pixels.shrink_to_fit();
    Alpha = false;
    ImageType = -1;
    error = reason;
}

}  // namespace lantrix
