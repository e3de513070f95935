// What every picture reader must hold to on any input: an image it leaves behind fits the image
// budget and is premultiplied (no colour byte above its alpha); and the budgets every picture fuzz
// target runs under. Shared by the readers' fuzz targets.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "imaging/PixelBudget.h"
#include "imaging/cAlphaDIB.h"
#include "platform/com/PictureFile.h"

namespace lantrix::fuzz {

// Small enough that a fuzzer's inputs cannot make the readers ask for much memory or spend long
// on one picture: the image budget of every picture fuzz target, in bytes (a 256 x 256 32-bit
// icon, less for the formats that cost more per pixel).
constexpr std::uint64_t kFuzzImageBytes = 256u << 10;

// The platform's picture decoder (gdk-pixbuf: the BMP and GIF readers and the picture object fall
// back on it) held to the same budget, in pixels of four bytes, for the rest of the process.
inline void LimitPlatformPictures() { platform::picturefile::setPixelBudget(kFuzzImageBytes / 4); }

inline void CheckImage(const cAlphaDIB& image) {
    if (image.Handle() == nullptr) return;
    if (!WithinPixelBudget(image.Width(), image.Height())) std::abort();
    const PixelView view = image.Pixels();
    const std::uint8_t* p = view.data();
    for (std::size_t i = 0; i < view.sizeBytes(); i += 4) {
        if (p[i + kBlue] > p[i + kAlpha] || p[i + kGreen] > p[i + kAlpha] || p[i + kRed] > p[i + kAlpha]) std::abort();
    }
}

}  // namespace lantrix::fuzz
