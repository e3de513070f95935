// Locale-independent number texts (NumberTexts.h).
#include "deviceaccess/NumberTexts.h"

#include <locale.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace ventrel {
namespace {

bool isCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Made once and never freed. Passing it to strtod_l keeps the program's own locale, and its
// decimal comma, out of the parsing.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

}  // namespace

std::int32_t textToLong(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isCSpace(text[i])) ++i;
    bool negative = false;
    // Takes one sign at most: "+-5" stops at the second and gives 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    // One above the largest result, so that -2147483648 can still be reached. Clamping after each
    // digit keeps the 64-bit product from overflowing: "99999999999" stays at 2147483648 and is
    // returned as 2147483647.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = std::min(value * 10 + (text[i] - '0'), kLimit);
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

double textToDouble(std::string_view text) {
    // strtod needs a terminated text; the documents' fields are short.
    std::array<char, 256> terminated{};
    // Leaves one byte for the terminating zero; characters past the 255th are dropped.
    const std::size_t length = std::min(text.size(), terminated.size() - 1);
    text.copy(terminated.data(), length);
    return strtod_l(terminated.data(), nullptr, cLocale());
}

float toFloat(double value) {
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    // Checked before the cast, because converting a double outside the float's range is undefined
    // in C++.
    if (value > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    if (value < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

std::string oneDecimal(double value) {
    if (!std::isfinite(value)) return "-";
    std::array<char, 400> text{};  // the largest double has 309 digits
    // to_chars ignores the locale. The sign of a small negative stays: -0.04 gives "-0.0".
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 1);
    if (result.ec != std::errc()) return "-";
    return std::string(text.data(), result.ptr);
}

}  // namespace ventrel
