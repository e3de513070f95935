// Fuzz target of the icon and cursor reader (imaging/IcoParser.h): any bytes, at the sizes and
// depths windows ask for and with no host. The reader must stay inside the data, end, and leave
// only premultiplied images within the pixel budget; a file it accepts keeps a readable
// directory.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "fuzz/ImageChecks.h"
#include "imaging/IcoParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lantrix;
    const ScopedImageByteBudget budget(fuzz::kFuzzImageBytes);
    const std::span<const std::uint8_t> bytes(data, size);
    IcoParser directory;
    const bool valid = directory.LoadStream(bytes, 0, 0, nullptr);
    if (valid) {
        for (std::int32_t i = 1; i <= directory.IconCount(); ++i) {
            if (directory.Width(i) < 1 || directory.Width(i) > 256 || directory.Height(i) < 1) std::abort();
            (void)directory.ColorCount(i);
            (void)directory.ColorByteOffset(i);
        }
    }
    for (const auto& [width, height, depth] : {std::tuple{32, 32, 32}, std::tuple{16, 16, 8}, std::tuple{0, 0, 40}}) {
        cAlphaDIB image;
        IcoParser parser;
        const bool accepted = parser.LoadStream(bytes, width, height, &image, 0, 0, depth);
        if (!valid && accepted) std::abort();
        fuzz::CheckImage(image);
    }
    return 0;
}
