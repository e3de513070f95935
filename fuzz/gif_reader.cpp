// Fuzz target of the GIF reader (imaging/GifParser.h) and its LZW decoder: any bytes. The reader
// must stay inside the data, end, and leave only premultiplied images within the pixel budget.
#include <cstdint>
#include <span>

#include "fuzz/ImageChecks.h"
#include "imaging/GifParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lantrix;
    fuzz::LimitPlatformPictures();
    const ScopedImageByteBudget budget(fuzz::kFuzzImageBytes);
    cAlphaDIB image;
    GifParser().LoadStream(std::span<const std::uint8_t>(data, size), image);
    fuzz::CheckImage(image);
    return 0;
}
