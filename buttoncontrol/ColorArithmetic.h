// Colour arithmetic of the themed button: OLE colours to RGB, channels in and out of a colour,
// and the per-channel offset from which every lighter or darker shade of the button is made.
//
// Colours are RGB values 0x00BBGGRR held in a signed 32-bit integer (red in the low byte). Only
// mColor_Translate accepts an OLE colour with the system-colour flag. Used by the colour cache,
// the colour matrix, the bodies, the caption fade and the border shades. Any thread.
#pragma once

#include <cstdint>

#include "platform/gdi/GdiTypes.h"

namespace plexor {

// The RGB value of an OLE colour (OleTranslateColor without a palette); 0 when it cannot be
// translated.
std::int32_t mColor_Translate(OLE_COLOR color);

// The three channels of a colour; the top byte is ignored.
void mColor_Split(std::int32_t color, std::int32_t& red, std::int32_t& green, std::int32_t& blue);

// Clamps each channel in the caller's variables to 0..255 and builds the colour from them.
std::int32_t mColor_Make(std::int32_t& red, std::int32_t& green, std::int32_t& blue);

// The colour with each channel moved by its offset and clamped to 0..255.
std::int32_t mColor_Offset(std::int32_t color, std::int16_t red, std::int16_t green, std::int16_t blue);

// An RGB value as the drawing calls take it.
inline COLORREF asColorRef(std::int32_t color) { return static_cast<COLORREF>(color) & 0x00FFFFFFu; }

}  // namespace plexor
