// The caption's font and access key: the font description the caption layer draws with, made
// from the control's font object, and the access key that an "&" in the caption marks.
// Used by the caption layer (CaptionLayer.cpp) and by the control when its caption changes.
#pragma once

#include <string>

#include "platform/com/StdFont.h"

namespace plexor {

// The font description of a font object at `pixelsPerInch`: the face name in the "ANSI" code
// page, cut to 31 bytes and terminated; the height of the size rounded to whole points (halves
// to even); italic, underline, strike-out; weight 700 for bold, else 400; the character set.
// Every other field stays 0.
LOGFONTA mFont_GetLogFont(const platform::IFontDisp& font, int pixelsPerInch);

// The character after the first single "&" of the caption ("&&" stands for "&" and is
// skipped); empty when there is none or the "&" is the last character.
std::string accessKeyOf(const std::string& caption);

}  // namespace plexor
