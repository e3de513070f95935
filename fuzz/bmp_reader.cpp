// Fuzz target of the BMP reader (imaging/BmpParser.h): any bytes, read directly or handed to the
// platform's picture loader. The reader must stay inside the data, end, and leave only
// premultiplied images within the pixel budget.
#include <cstdint>
#include <span>

#include "fuzz/ImageChecks.h"
#include "imaging/BmpParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lantrix;
    fuzz::LimitPlatformPictures();
    const ScopedImageByteBudget budget(fuzz::kFuzzImageBytes);
    cAlphaDIB image;
    BmpParser().LoadStream(std::span<const std::uint8_t>(data, size), image);
    fuzz::CheckImage(image);
    return 0;
}
