// Twips, pixels and scale modes (Units.h).
#include "platform/forms/Units.h"

#include <cmath>

#include "platform/runtime/VbError.h"

namespace platform::forms {

// Each metric case divides the 1440 twips of an inch by the units in an inch, so a centimetre is
// about 566.9 twips. The 0 for other modes is a marker that convert tests for.
double twipsPerUnit(std::int16_t scaleMode, bool vertical) {
    switch (scaleMode) {
        case vbTwips: return 1.0;
        case vbPoints: return 20.0;
        case vbPixels: return kTwipsPerPixel;
        case vbCharacters: return vertical ? 240.0 : 120.0;
        case vbInches: return 1440.0;
        case vbMillimeters: return 1440.0 / 25.4;
        case vbCentimeters: return 1440.0 / 2.54;
        case vbHimetric: return 1440.0 / 2540.0;
        default: return 0.0;
    }
}

int twipsToPixels(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }

// Nothing is rounded here, so a round trip can change a length: 8 twips become 1 pixel, which
// comes back as 15 twips.
double pixelsToTwips(double pixels) { return pixels * kTwipsPerPixel; }

namespace {

// Goes through twips: 2 inches to points is 2 * 1440 / 20 = 144. Both factors are tested before
// the division, so vbUser is refused even when both modes are the same.
double convert(double length, std::int16_t from, std::int16_t to, bool vertical) {
    const double fromTwips = twipsPerUnit(from, vertical), toTwips = twipsPerUnit(to, vertical);
    if (fromTwips == 0.0 || toTwips == 0.0) raiseError(vberr::InvalidPropertyValue);
    return length * fromTwips / toTwips;
}

}  // namespace

// The direction matters only for vbCharacters: 2 characters are 240 twips here and 480 in ScaleY.
double ScaleX(double width, std::int16_t fromScale, std::int16_t toScale) {
    return convert(width, fromScale, toScale, false);
}

double ScaleY(double height, std::int16_t fromScale, std::int16_t toScale) {
    return convert(height, fromScale, toScale, true);
}

std::string scaleUnitsName(std::int16_t scaleMode) {
    switch (scaleMode) {
        case vbTwips: return "Twip";
        case vbPoints: return "Point";
        case vbPixels: return "Pixel";
        case vbCharacters: return "Character";
        case vbInches: return "Inch";
        case vbMillimeters: return "Millimeter";
        case vbCentimeters: return "Centimeter";
        case vbHimetric: return "Himetric";
        default: return "User";
    }
}

}  // namespace platform::forms
