// Writing one pixel whose colour is straight (not premultiplied) into the library's layout
// (PixelView.h): the readers that know each pixel's alpha as they decode (PNG, icons, GIF)
// premultiply on the way instead of classifying the whole picture afterwards.
#pragma once

#include <cstdint>

#include "imaging/PixelView.h"

namespace lantrix {

// Alpha 0 leaves the four bytes as they are (a new image is all zero), alpha 255 stores the
// colour as it is, any other alpha stores colour x alpha / 255 rounded down, so no colour byte
// exceeds its alpha.
inline void PutStraightPixel(std::uint8_t* pixel, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                             std::uint8_t alpha) {
    pixel[kAlpha] = alpha;
    if (alpha == 0) return;
    if (alpha == 255) {
        pixel[kBlue] = blue;
        pixel[kGreen] = green;
        pixel[kRed] = red;
        return;
    }
    pixel[kBlue] = static_cast<std::uint8_t>(blue * alpha / 255);
    pixel[kGreen] = static_cast<std::uint8_t>(green * alpha / 255);
    pixel[kRed] = static_cast<std::uint8_t>(red * alpha / 255);
}

}  // namespace lantrix
