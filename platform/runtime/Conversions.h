// The runtime's number conversions, as the program's texts and settings rely on them.
//
// - IsNumeric / CDbl read a number text by the locale's rules: blanks around it, a sign, digits
//   with group separators, the decimal separator, an exponent (E or D), or &H / &O for hex and
//   octal. CDbl of a text that is no number raises 13 (type mismatch), of one too large 6.
// - Val reads the longest number at the start of a text with "." as the decimal point,
//   whatever the locale, skipping blanks anywhere ("1 2" is 12); no number gives 0.
// - CInt (16-bit) and CLng (32-bit) round half to even (2.5 -> 2, 3.5 -> 4) and raise 6
//   (overflow) outside their range; from a text they read it as CDbl does first.
// - CStr of a number: the general form with up to 15 significant digits, the locale's decimal
//   separator, no group separators, E notation from 1E+15 up and below 0.0001 ("1E-05").
//
// Files and wire formats do not use these (they are locale-independent); they serve what the
// operator sees and the settings texts that the program reads "as a number".
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/Locale.h"

namespace platform {

bool IsNumeric(std::string_view text);
bool IsNumeric(std::string_view text, const Locale& locale);

double CDbl(std::string_view text);
double CDbl(std::string_view text, const Locale& locale);

double Val(std::string_view text);

std::int16_t CInt(double value);
std::int16_t CInt(std::string_view text);
std::int32_t CLng(double value);
std::int32_t CLng(std::string_view text);

std::string CStr(double value);
std::string CStr(double value, const Locale& locale);
std::string CStr(bool value);  // "True" / "False"
template <std::integral T>
std::string CStr(T value) {
    return std::to_string(value);
}

// Banker's rounding to a whole number, as CInt and CLng round.
double roundHalfEven(double value);

}  // namespace platform
