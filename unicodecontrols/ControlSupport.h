// What both controls of Tessary, the text box and the label, ask of their host and of the
// system in the same way: OLE colours resolved to RGB, the container's scale mode from its
// ambient ScaleUnits, whether a system library offers a function, and rounding to whole pixels.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/WinTypes.h"
#include "platform/gdi/GdiTypes.h"

namespace platform::forms {
class UserControl;
}

namespace tessary {

// An OLE colour as RGB: a value with the high bit set names a system colour (its low byte is
// the index); any other value is RGB already.
COLORREF resolveOleColor(OLE_COLOR color);

// The container's scale mode number from the ambient ScaleUnits name: "Twip" 1, "Point" 2,
// "Pixel" 3, "Character" 4, "Inch" 5, "Millimeter" 6, "Centimeter" 7; "User" switches the
// container to twips and answers 1; any other name 0.
std::int32_t scaleModeFromUnits(platform::forms::UserControl& control);

// Whether `module` exports `function`. The system libraries the controls ask about
// ("user32.dll", "comctl32.dll") are the platform layer itself here, which offers DrawTextW,
// TrackMouseEvent and _TrackMouseEvent; any other module is loaded by name for the question and
// freed again.
bool IsFunctionExported(const std::string& function, const std::string& module);

// A length in pixels rounded to the nearest whole number, halves to even.
std::int32_t roundPixels(double value);

}  // namespace tessary
