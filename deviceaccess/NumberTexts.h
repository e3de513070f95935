// Numbers in the device documents' texts, read and printed the same way whatever the locale.
//
// The documents write numbers with a decimal point; the typed sensor records read them as the C
// library's atol and strtod read them in the "C" locale, and print them as "%.1f" and "%i"
// would there. Used by the typed sensor records and their display texts (XmlSensorFields,
// XmlSensorDisplay).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ventrel {

// As atol: leading white space, an optional sign, decimal digits up to the first other
// character; 0 when there are none. Kept within 32 bits (the platform's long).
std::int32_t textToLong(std::string_view text);

// As strtod with "." as the decimal point: 0 when the text does not begin with a number.
double textToDouble(std::string_view text);

// A double as a 32-bit float; values beyond the float's range become infinities.
float toFloat(double value);

// "%.1f" with "."; a value that is not finite gives "-".
std::string oneDecimal(double value);

}  // namespace ventrel
