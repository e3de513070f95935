// Number patterns of the runtime's Format (see Format.h).
#include "platform/runtime/Format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/runtime/Conversions.h"

namespace platform {
namespace {

// A pattern taken apart: literal text before and after the digit places, and the places.
struct NumberPattern {
    std::string prefix;
    std::string suffix;
    int integerPlaces = 0;
    int integerZeros = 0;  // places from the first "0" before the point: always shown
    bool grouping = false;
    bool hasPoint = false;
    int fractionPlaces = 0;
    int fractionZeros = 0;  // places up to the last "0" after the point: always shown
};

// One pass sorts each character into a digit place, the point, the grouping mark or literal text.
// The digit places form a single run; the first literal behind them closes it.
NumberPattern parsePattern(std::string_view pattern) {
    NumberPattern p;
    bool inDigits = false;  // between the first and the last digit place
    // Once set, further "0", "#", "." and "," are plain text: in "0 (0)" the second zero is copied
    // to the suffix.
    bool digitsDone = false;
    int firstIntegerZero = -1;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // Chosen anew for each character: literals go to the prefix until the first digit place or
        // point has been seen, and to the suffix from then on.
        std::string* literal = (p.integerPlaces + p.fractionPlaces == 0 && !p.hasPoint) ? &p.prefix : &p.suffix;
        if (c == '"') {
            const std::size_t end = pattern.find('"', i + 1);
            // A quote that is not closed takes the rest of the pattern as text.
            const std::size_t stop = end == std::string_view::npos ? pattern.size() : end;
            literal->append(pattern.substr(i + 1, stop - i - 1));
            i = stop;
            if (inDigits) digitsDone = true;
            continue;
        }
        // A backslash as the last character has nothing to protect and ends up as a literal
        // itself.
        if (c == '\\' && i + 1 < pattern.size()) {
            *literal += pattern[++i];
            if (inDigits) digitsDone = true;
            continue;
        }
        const bool place = (c == '0' || c == '#') && !digitsDone;
        if (place) {
            inDigits = true;
            if (p.hasPoint) {
                ++p.fractionPlaces;
                // Each later "0" moves the mark outwards, so "0.#0" shows two decimals at least
                // and "0.0#" only one.
                if (c == '0') p.fractionZeros = p.fractionPlaces;
            } else {
                if (c == '0' && firstIntegerZero < 0) firstIntegerZero = p.integerPlaces;
                ++p.integerPlaces;
            }
        } else if (c == '.' && !p.hasPoint && !digitsDone) {
            p.hasPoint = true;
            inDigits = true;
        } else if (c == ',' && inDigits && !p.hasPoint && !digitsDone) {
            // Only the presence of the comma counts, not its place: "#,##0" and "###,##0" group
            // alike.
            p.grouping = true;
        } else {
            if (inDigits) digitsDone = true;
            *literal += c;
        }
    }
    // "#,##0" has 4 places with the first zero at index 3, which leaves 4 - 3 = 1 digit that is
    // shown at least.
    if (firstIntegerZero >= 0) p.integerZeros = p.integerPlaces - firstIntegerZero;
    return p;
}

// The magnitude of `value` rounded half away from zero to `decimals` places, as the digits of
// its integer part and of its fraction (exactly `decimals` long).
void roundedDigits(double value, int decimals, std::string& integer, std::string& fraction) {
    // The value must be finite, as the code below relies on the fixed layout of one digit, the
    // point, 14 digits and the exponent, 21 characters at most.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));  // 15 significant digits
    std::string digits{buffer[0]};
    digits.append(buffer + 2, 14);
    int pointAt = std::atoi(std::strchr(buffer, 'e') + 1) + 1;  // digits before the point
    // Number of leading digits that survive the rounding. For 1234.5 without decimals the point is
    // at 4, so 4 digits stay, and the fifth, a 5, rounds them up to 1235.
    const int keep = pointAt + decimals;
    // The value is then below a tenth of the last place shown and cannot round up to it: 0.004
    // with one decimal has keep -1.
    if (keep < 0) {
        digits.clear();
    } else if (keep < static_cast<int>(digits.size())) {
        const bool up = digits[keep] >= '5';
        digits.resize(keep);
        if (up) {
            int i = keep - 1;
            for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {
                // The carry ran through nines only, or no digit was kept. 9.99 with one decimal
                // keeps "99", which becomes "00" and then "100" with the point moved to 2: 10.0.
                // Likewise 0.06 becomes 0.1.
                digits.insert(digits.begin(), '1');
                ++pointAt;
            }
        }
    }
    // Place the digits around the point.
    const int total = pointAt + decimals;
    // Places beyond the 15 digits are filled with zeros, as for 1E+20.
    if (static_cast<int>(digits.size()) < total) digits.append(total - digits.size(), '0');
    if (pointAt <= 0) {
        integer.clear();
        fraction = std::string(static_cast<std::size_t>(-pointAt), '0') + digits;
        // For tiny values the leading zeros alone may exceed the places wanted, so this cuts as
        // well as pads.
        fraction.resize(decimals, '0');
    } else {
        integer = digits.substr(0, pointAt);
        fraction = digits.substr(pointAt, decimals);
    }
    // A zero integer part becomes empty, which lets Format see a zero and lets the pattern alone
    // decide how many zeros appear.
    const auto firstNonZero = integer.find_first_not_of('0');
    integer = firstNonZero == std::string::npos ? std::string{} : integer.substr(firstNonZero);
}

std::string grouped(const std::string& digits, const std::string& separator) {
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes wherever a multiple of three digits is left: "1234567" gets one with 6
        // and one with 3 to go. The test for i keeps "123" from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return out;
}

}  // namespace

std::string Format(double value, std::string_view pattern, const Locale& locale) {
    // Infinity and NaN have no digits or exponent for roundedDigits to take apart.
    if (pattern.empty() || !std::isfinite(value)) return CStr(value, locale);
    const NumberPattern p = parsePattern(pattern);
    std::string integer, fraction;
    roundedDigits(value, p.fractionPlaces, integer, fraction);
    // Judged from the rounded digits, so -0.001 under "0.00" shows no minus sign.
    const bool isZero = integer.empty() && fraction.find_first_not_of('0') == std::string::npos;

    if (static_cast<int>(integer.size()) < p.integerZeros) integer.insert(0, p.integerZeros - integer.size(), '0');
    // Grouping follows the zero filling so that the added zeros are grouped too: 5 under "0,000"
    // is "0,005".
    if (p.grouping) integer = grouped(integer, locale.groupSeparator);
    while (static_cast<int>(fraction.size()) > p.fractionZeros && fraction.back() == '0') fraction.pop_back();

    std::string out;
    if (value < 0 && !isZero) out += '-';
    out += p.prefix;
    out += integer;
    // The separator depends on the pattern alone and stays when no fraction digit is left: 5 under
    // "0.#" is "5.".
    if (p.hasPoint) out += locale.decimalSeparator + fraction;
    out += p.suffix;
    return out;
}

std::string Format(double value, std::string_view pattern) { return Format(value, pattern, *currentLocale()); }

}  // namespace platform
