// Units of the forms runtime: twips, pixels and the scale modes of forms, picture boxes and user
// controls.
//
// Positions and sizes on forms are kept in twips, 1440 to the inch; at the screen's 96 pixels per
// inch a pixel is 15 twips, in both directions. A container shows them in its own ScaleMode
// (twips, pixels, points ...); ScaleX and ScaleY convert lengths between modes as the runtime's
// methods of the same name do. Twips become pixels rounded to the nearest pixel, halves away from
// zero (7 twips are 0 pixels, 8 are 1, -8 are -1).
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/WinTypes.h"

namespace platform::forms {

constexpr int kTwipsPerPixel = 15;

// ScaleModeConstants
enum ScaleModeConstants : std::int16_t {
    vbUser = 0,
    vbTwips = 1,
    vbPoints = 2,
    vbPixels = 3,
    vbCharacters = 4,
    vbInches = 5,
    vbMillimeters = 6,
    vbCentimeters = 7,
    vbHimetric = 8,
    vbContainerPosition = 9,
    vbContainerSize = 10,
};

// Twips in one unit of a scale mode along x or y (characters are 120 twips wide, 240 high).
// vbUser and the container modes have no fixed size: 0.
double twipsPerUnit(std::int16_t scaleMode, bool vertical);

int twipsToPixels(double twips);
double pixelsToTwips(double pixels);

// A length converted from one scale mode to another (fixed modes only; 380 otherwise).
double ScaleX(double width, std::int16_t fromScale = vbHimetric, std::int16_t toScale = vbTwips);
double ScaleY(double height, std::int16_t fromScale = vbHimetric, std::int16_t toScale = vbTwips);

// The ambient ScaleUnits name of a scale mode: "Twip", "Point", "Pixel", "Character", "Inch",
// "Millimeter", "Centimeter", "Himetric", "User".
std::string scaleUnitsName(std::int16_t scaleMode);

}  // namespace platform::forms
