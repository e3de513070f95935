// Fuzz target of the PNG reader (imaging/PngParser.h): any bytes, read in place and from a
// file, with zlib and with the own inflate. The reader must stay in bounds, end, and hand back
// only whole, premultiplied pictures within the pixel budget; both reading modes agree.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <sstream>
#include <string>

#include "fuzz/DecodedPictureChecks.h"
#include "imaging/PngParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lantrix;
    const ScopedPixelBudget budget(fuzz::kFuzzPixelBudget);
    const std::span<const std::uint8_t> bytes(data, size);
    DecodedPicture withZlib, withoutZlib, fromFile;
    const bool isPng = PngParser(PngParser::Zlib::System).LoadStream(bytes, withZlib);
    fuzz::CheckPicture(withZlib);
    if (PngParser(PngParser::Zlib::None).LoadStream(bytes, withoutZlib) != isPng) std::abort();
    fuzz::CheckPicture(withoutZlib);
    std::istringstream file(std::string(reinterpret_cast<const char*>(data), size));
    if (PngParser().LoadFile(file, fromFile) && !isPng) std::abort();
    fuzz::CheckPicture(fromFile);
    if (fromFile.HasImage() && fromFile.pixels != withZlib.pixels) std::abort();
    return 0;
}
