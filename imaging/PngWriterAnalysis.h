// The colour analysis of the PNG writer (cPNGwriter.h): from an image's premultiplied pixels to
// the colour type, palette, transparency data and rows of PNG samples.
//
// Pixels are compared as one signed 32-bit value each (alpha in the top byte), so a palette in
// "ascending value order" sorts by alpha, then red, green, blue, with alphas of 128 and more first.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "imaging/PixelView.h"

namespace lantrix {

struct PngAnalysis {
    enum class Result {
        Ok,
        NoImage,
        BadPixel,  // a colour byte above its pixel's alpha: the pixels are not premultiplied
    };

    std::uint8_t colorType = 0;  // 0 gray, 2 truecolour, 3 indexed, 6 truecolour with alpha
    // Gray: the key level, or -1. Truecolour: the key colour red + green x 256 + blue x 65536
    // (always gray), or -1. Indexed: -1 when no tRNS is needed. Truecolour with alpha: -1.
    std::int32_t transparentKey = -1;
    std::vector<std::array<std::uint8_t, 3>> palette;  // red, green, blue by index
    std::vector<std::uint8_t> paletteAlphas;           // tRNS of an indexed image
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bytesPerPixel = 1;
    // The samples, top row first, width x bytesPerPixel bytes per row.
    std::vector<std::uint8_t> samples;

    std::int32_t rowBytes() const { return width * bytesPerPixel; }
    const std::uint8_t* row(std::int32_t topRow) const {
        return samples.data() + static_cast<std::size_t>(topRow) * static_cast<std::size_t>(rowBytes());
    }
};

// Analyses the pixels (bottom-up, 4 bytes each) of an image; `hasAlpha` is the image's Alpha
// flag: without it every palette entry counts as opaque.
PngAnalysis::Result AnalysePngPixels(const PixelView& pixels, bool hasAlpha, PngAnalysis& out);

}  // namespace lantrix
