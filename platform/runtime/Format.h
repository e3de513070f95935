// The runtime's Format of numbers with a pattern ("0.00", "###,###,##0.00", "0.#0 Kb/s ").
//
// Pattern characters: "0" a digit that is always shown, "#" a digit shown only when it counts,
// "." the place of the locale's decimal separator, "," (between integer digits) grouping by
// thousands with the locale's group separator; text in double quotes and characters after a
// backslash stand as they are, and so does every other character (" Kb/s "). The value is
// rounded half away from zero to as many decimals as the pattern has digit places after ".",
// from its 15 significant digits; integer digits beyond the pattern's places are all shown;
// trailing fraction digits are dropped down to the last "0" place. A minus sign goes first,
// unless the rounded value is zero. An empty pattern gives CStr.
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/Locale.h"

namespace platform {

std::string Format(double value, std::string_view pattern);
std::string Format(double value, std::string_view pattern, const Locale& locale);

}  // namespace platform
