// Reading the number texts that devices send, whatever decimal separator the workstation uses.
//
// Devices write "23.5" or "23,5"; the program converts with the workstation's rules (the locale
// in force, platform/runtime/Locale.h). FormatarNumeroMaisMenos collects every character that is
// not a digit, "+" or "-" into one separator text and, where that text occurs whole, writes the
// locale's decimal separator in its place before converting; so a value with one decimal point
// or comma reads right under any locale, and a value with more than one separator character is
// converted unchanged. A text that is no number (empty, letters) raises error 13 to the caller.
#pragma once

#include <string_view>

namespace lantrix {

double FormatarNumeroMaisMenos(std::string_view text);

}  // namespace lantrix
