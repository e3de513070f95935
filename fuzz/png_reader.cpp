// Fuzz target of the PNG reader (imaging/PngParser.h): any bytes, read in place and from a
// file, with zlib and with the own inflate. The reader must stay in bounds, end, and leave only
// premultiplied images within the pixel budget; reading from a file gives the same image.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <sstream>
#include <string>

#include "fuzz/ImageChecks.h"
#include "imaging/PngParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lantrix;
    const ScopedImageByteBudget budget(fuzz::kFuzzImageBytes);
    const std::span<const std::uint8_t> bytes(data, size);
    cAlphaDIB withZlib, withoutZlib, fromFile;
    const bool isPng = PngParser(PngParser::Zlib::System).LoadStream(bytes, withZlib);
    fuzz::CheckImage(withZlib);
    if (PngParser(PngParser::Zlib::None).LoadStream(bytes, withoutZlib) != isPng) std::abort();
    fuzz::CheckImage(withoutZlib);
    std::istringstream file(std::string(reinterpret_cast<const char*>(data), size));
    if (PngParser().LoadFile(file, fromFile) && !isPng) std::abort();
    fuzz::CheckImage(fromFile);
    if (fromFile.Handle() != nullptr) {
        if (withZlib.Handle() == nullptr || fromFile.Pixels().sizeBytes() != withZlib.Pixels().sizeBytes() ||
            std::memcmp(fromFile.Pixels().data(), withZlib.Pixels().data(), withZlib.Pixels().sizeBytes()) != 0)
            std::abort();
    }
    return 0;
}
