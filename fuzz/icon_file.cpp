// Icon files as resources carry them: whatever bytes an icon holds, reading it at the sizes windows
// ask for must not crash, and an image that is read has exactly the size asked for.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/win/IconFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const unsigned char> bytes(data, size);
    for (const auto& [width, height] : {std::pair{32, 32}, std::pair{16, 16}, std::pair{24, 20}}) {
        const auto image = platform::readIconImage(bytes, width, height);
        if (image && (image->width != width || image->height != height ||
                      image->pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)))
            std::abort();
    }
    if (const auto own = platform::readIconImage(bytes, 0, 0))
        if (own->pixels.size() != static_cast<std::size_t>(own->width) * static_cast<std::size_t>(own->height)) std::abort();
    return 0;
}
