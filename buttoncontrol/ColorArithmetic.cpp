// Colour arithmetic of the themed button (see ColorArithmetic.h).
#include "buttoncontrol/ColorArithmetic.h"

#include "platform/gdi/Gdi.h"

namespace plexor {

std::int32_t mColor_Translate(OLE_COLOR color) {
    COLORREF rgb = 0;
    if (FAILED(OleTranslateColor(color, nullptr, &rgb))) return 0;
    return static_cast<std::int32_t>(rgb);
}

void mColor_Split(std::int32_t color, std::int32_t& red, std::int32_t& green, std::int32_t& blue) {
    // Masking before dividing clears the sign bit, so the division acts as a plain shift even for
    // a negative colour value.
    blue = (color & 0xFF0000) / 65536;
    green = (color & 0xFF00) / 256;
    red = color & 0xFF;
}

std::int32_t mColor_Make(std::int32_t& red, std::int32_t& green, std::int32_t& blue) {
    // Without the clamp a channel would spill into its neighbour: red 300 would read as red 44
    // with green one higher.
    if (red > 255) red = 255;
    if (green > 255) green = 255;
    if (blue > 255) blue = 255;
    if (red < 0) red = 0;
    if (green < 0) green = 0;
    if (blue < 0) blue = 0;
    return red + green * 256 + blue * 65536;
}

std::int32_t mColor_Offset(std::int32_t color, std::int16_t red, std::int16_t green, std::int16_t blue) {
    // The sums are made in 32 bits, so a large 16-bit offset cannot overflow before mColor_Make
    // clamps it.
    std::int32_t r = 0, g = 0, b = 0;
    mColor_Split(color, r, g, b);
    r += red;
    g += green;
    b += blue;
    return mColor_Make(r, g, b);
}

}  // namespace plexor
