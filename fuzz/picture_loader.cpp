// Fuzz target of the image object's format detection (imaging/PictureLoader.h): any bytes,
// offered to the PNG, GIF, icon and BMP readers in turn, whole, through a window and as a file.
// Loading must end, keep the original bytes exactly when asked, leave only premultiplied images
// within the pixel budget, and decide a file as it decides the same bytes in memory.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "fuzz/ImageChecks.h"
#include "imaging/PictureLoader.h"
#include "platform/runtime/tests/TempFolder.h"

namespace {

// The file the inputs are written to, in a folder of the process's own removed when it ends.
const std::string& scratchFile() {
    static const std::string path = platform::testing::processTempFile("input");
    return path;
}

}  // namespace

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

    // The same bytes as a file: the PNG reader reads it chunk by chunk, the others whole, and a
    // file that no reader may take is refused by its first bytes.
    const std::string& path = scratchFile();
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
    cAlphaDIB fromFile;
    PictureLoader fileLoader(fromFile);
    if (fileLoader.LoadPicture_File(path, 0, 0, true) != loaded) std::abort();
    fuzz::CheckImage(fromFile);
    if (loaded && (!fileLoader.GetOrginalFormat(kept) || kept != std::vector<std::uint8_t>(data, data + size)))
        std::abort();
    return 0;
}
