// What every picture reader must hold to on any input: a picture it hands back has the size it
// claims, fits the pixel budget, and is premultiplied (no colour byte above its alpha); a
// reader that gives no picture holds no pixels. Shared by the readers' fuzz targets.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "imaging/DecodedPicture.h"
#include "imaging/PixelBudget.h"

namespace lantrix::fuzz {

// Small enough that a fuzzer's inputs cannot make the readers ask for much memory.
constexpr std::uint64_t kFuzzPixelBudget = 1u << 20;

inline void CheckPicture(const DecodedPicture& picture) {
    if (!picture.HasImage()) {
        if (!picture.pixels.empty()) std::abort();
        return;
    }
    if (!WithinPixelBudget(picture.width, picture.height)) std::abort();
    if (picture.pixels.size() != static_cast<std::size_t>(picture.width) * 4 * static_cast<std::size_t>(picture.height))
        std::abort();
    for (std::size_t i = 0; i < picture.pixels.size(); i += 4) {
        const std::uint8_t alpha = picture.pixels[i + 3];
        if (picture.pixels[i] > alpha || picture.pixels[i + 1] > alpha || picture.pixels[i + 2] > alpha) std::abort();
    }
}

}  // namespace lantrix::fuzz
