// Names of the readers' refusals (see PictureError.h).
#include "imaging/PictureError.h"

namespace lantrix {

// Turns a reader's refusal reason into a fixed English phrase by a plain switch; the phrases are
// string literals, so the pointer stays valid and must not be freed.
const char* PictureErrorName(PictureError error) {
    switch (error) {
        case PictureError::None: return "no error";
        case PictureError::Truncated: return "data ends early";
        case PictureError::BadHeader: return "bad header";
        case PictureError::BadChecksum: return "checksum mismatch";
        case PictureError::BadData: return "pixel data does not decode";
        case PictureError::BadColorIndex: return "colour index outside the palette";
        case PictureError::OverPixelBudget: return "over the image budget";
        case PictureError::NoImageData: return "no image data";
        case PictureError::NoMemory: return "image cannot be created";
    }
    // Reached only by a value that is no enumerator, such as 9 cast to the type, since each case
    // above returns.
    return "unknown";
}

}  // namespace lantrix
