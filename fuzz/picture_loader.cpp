// Fuzz target of the image object's format detection (imaging/PictureLoader.h): any bytes,
// offered to the PNG, GIF, icon and BMP readers in turn, whole and through a window. Loading must
// end, keep the original bytes exactly when asked, and leave only premultiplied images within
// the pixel budget.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "fuzz/ImageChecks.h"
#include "imaging/PictureLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lantrix;
    fuzz::LimitPlatformPictures();
    const ScopedImageByteBudget budget(fuzz::kFuzzImageBytes);
    const std::span<const std::uint8_t> bytes(data, size);
    cAlphaDIB image;
    PictureLoader loader(image);
    const bool loaded = loader.LoadPicture_Stream(bytes, 0, 0, 0, 0, true);
    fuzz::CheckImage(image);
    std::vector<std::uint8_t> kept;
    if (loader.GetOrginalFormat(kept) != loaded || (loaded && kept != std::vector<std::uint8_t>(data, data + size)))
        std::abort();
    if (size > 3) {
        loader.LoadPicture_Stream(bytes, 16, 16, 3, 0, false, 8);
        fuzz::CheckImage(image);
    }
    return 0;
}
