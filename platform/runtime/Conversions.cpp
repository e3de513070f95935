// Number texts in and out, by the runtime's rules (see Conversions.h).
#include "platform/runtime/Conversions.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "platform/runtime/VbError.h"

namespace platform {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The radix test comes last, so one function serves both bases: '8' has value 8, which is accepted
// for radix 16 and refused with -1 for radix 8.
int digitValue(char c, int radix) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    return v >= 0 && v < radix ? v : -1;
}

// What a number text turned out to be.
struct Reading {
    // TooLarge is kept apart from NotANumber because CDbl raises a different error for each, while
    // IsNumeric answers false to both. A default Reading is "not a number" with value 0, which is
    // what return {} means below.
    enum Kind { NotANumber, Number, TooLarge } kind = NotANumber;
    double value = 0;
};

// Hex and octal texts give 16-bit values when they fit 16 bits and 32-bit values otherwise,
// so "&HFFFF" is -1 as in the runtime.
Reading radixValue(std::string_view digits, int radix) {
    // The sum is 64 bits wide so that the limit can be tested after each digit: at most 0xFFFFFFFF
    // is carried into a step, and times 16 plus 15 is still far from wrapping.
    std::uint64_t value = 0;
    for (const char c : digits) {
        // Callers must pass only digits of this radix, since a -1 from digitValue would turn into
        // a huge unsigned number here. No digits at all leave the value 0.
        value = value * static_cast<unsigned>(radix) + static_cast<unsigned>(digitValue(c, radix));
        if (value > 0xFFFFFFFFu) return {Reading::TooLarge, 0};
    }
    // The value decides the width, not the number of digits written: "&H8000" is 32768 and reads
    // as -32768, "&H0000FFFF" is still -1, and "&H10000" goes on to the 32-bit case as 65536.
    if (value <= 0xFFFFu) return {Reading::Number, static_cast<double>(static_cast<std::int16_t>(value))};
    return {Reading::Number, static_cast<double>(static_cast<std::int32_t>(value))};
}

// Converts a plain "[-]digits[.digits][e[-]digits]" text. Out of range: too large when the
// number's magnitude is large (its decimal exponent positive), otherwise it is 0.
Reading decimalValue(const std::string& plain, int integerDigits, long exponent) {
    double value = 0;
    const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // from_chars reports overflow and underflow with the same code, so the magnitude tells them
    // apart. "1e400" has 1 + 400 = 401 and is too large; "1e-400" has 1 - 400 = -399 and becomes
    // 0.
    if (result.ec == std::errc::result_out_of_range)
        return integerDigits + exponent > 0 ? Reading{Reading::TooLarge, 0} : Reading{Reading::Number, 0};
    // A text that is read only in part counts as no number.
    if (result.ec != std::errc() || result.ptr != plain.data() + plain.size()) return {};
    return {Reading::Number, value};
}

// Digits of the exponent, capped so that huge exponents still read as too large or zero.
long readExponent(std::string_view text, std::size_t& pos, std::string& plain) {
    long exponent = 0;
    bool negative = false;
    // On entry pos stands just behind the exponent letter; on return it stands behind the last
    // exponent digit.
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        // Capping at each step also keeps the sum from overflowing: from 100000 the next step
        // reaches at most 1000009 and is cut back again.
        exponent = std::min(exponent * 10 + (text[pos++] - '0'), 100000L);
    }
    if (negative) exponent = -exponent;
    // An 'e' is written whichever letter the text had, because from_chars does not know 'D' as an
    // exponent letter. A plus sign is dropped for the same reason as at the start of the number.
    plain += 'e';
    plain += std::to_string(exponent);
    return exponent;
}

// A whole text as the runtime's string-to-number conversion reads it under `locale`.
Reading readLocaleNumber(std::string_view text, const Locale& locale) {
    text = trimBlanks(text);
    // A bare "&H" is too short for this branch and falls through to the decimal one, where it has
    // no digits and is refused. Val reads the same text as 0.
    if (text.size() > 2 && text[0] == '&') {
        const int radix = (text[1] == 'H' || text[1] == 'h') ? 16 : (text[1] == 'O' || text[1] == 'o') ? 8 : 0;
        if (radix == 0) return {};
        const std::string_view digits = text.substr(2);
        for (const char c : digits)
            if (digitValue(c, radix) < 0) return {};
        return radixValue(digits, radix);
    }
    // The number is rebuilt here in the fixed notation of from_chars: no group separators, "." for
    // the locale's decimal separator, "e" for the exponent.
    std::string plain;
    std::size_t pos = 0;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        // Only a minus is copied, since from_chars does not accept a leading plus.
        if (text[pos] == '-') plain += '-';
        ++pos;
    }
    const std::string& decimal = locale.decimalSeparator;
    const std::string& group = locale.groupSeparator;
    // If both separators were the same, the loop below would swallow the decimal separator as a
    // group separator, so grouping is then switched off.
    const bool groupsAllowed = !group.empty() && group != decimal;
    int integerDigits = 0;
    int fractionDigits = 0;
    bool significant = false;
    while (pos < text.size()) {
        const char c = text[pos];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            // Leading zeros go into the text but not into the count, as decimalValue takes
            // integerDigits for the magnitude: "0012" counts 2.
            significant = significant || c != '0';
            if (significant) ++integerDigits;
            plain += c;
            ++pos;
        } else if (groupsAllowed && !plain.empty() && plain.back() != '-' && text.substr(pos, group.size()) == group) {
            // A separator needs a digit somewhere before it, but the groups need not be of three:
            // "1,2,3" reads as 123. Its whole length is skipped because a separator may take
            // several bytes in UTF-8.
            pos += group.size();
        } else {
            break;
        }
    }
    const bool hadIntegerDigits = !plain.empty() && plain.back() != '-';
    if (!decimal.empty() && text.substr(pos, decimal.size()) == decimal) {
        pos += decimal.size();
        plain += '.';
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
            plain += text[pos++];
            ++fractionDigits;
        }
    }
    // Digits on one side of the decimal separator are enough, so "5." and ".5" pass while "-" and
    // "." alone do not.
    if (!hadIntegerDigits && fractionDigits == 0) return {};
    long exponent = 0;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E' || text[pos] == 'd' || text[pos] == 'D')) {
        ++pos;
        const std::size_t digitsStart = pos + ((pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ? 1 : 0);
        // An exponent letter without digits spoils the whole text here, whereas Val just ignores
        // it.
        if (digitsStart >= text.size() || !std::isdigit(static_cast<unsigned char>(text[digitsStart]))) return {};
        exponent = readExponent(text, pos, plain);
    }
    // The whole text must be used up: "12 kg" is no number.
    if (pos != text.size()) return {};
    return decimalValue(plain, integerDigits, exponent);
}

// Rounding comes before the range test, so for 16 bits 32767.4 passes as 32767, 32767.5 becomes
// 32768 and raises, and -32768.5 passes as -32768.
std::int64_t roundedInRange(double value, std::int64_t low, std::int64_t high) {
    // NaN compares false with both bounds and would slip through to the integer cast, whose result
    // is then undefined.
    if (std::isnan(value)) raiseError(vberr::Overflow);
    const double r = roundHalfEven(value);
    if (r < static_cast<double>(low) || r > static_cast<double>(high)) raiseError(vberr::Overflow);
    return static_cast<std::int64_t>(r);
}

}  // namespace

double roundHalfEven(double value) {
    const double floor = std::floor(value);
    // Because floor goes towards minus infinity, the rest is from 0 up to 1 for negative values
    // too.
    const double rest = value - floor;
    if (rest > 0.5) return floor + 1;
    if (rest < 0.5) return floor;
    // Exactly half way the even neighbour wins: 2.5 has the even floor 2 and stays there; -2.5 has
    // floor -3, whose fmod is -1, so it goes up to -2.
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

bool IsNumeric(std::string_view text, const Locale& locale) {
    return readLocaleNumber(text, locale).kind == Reading::Number;
}
// The pointer returned by currentLocale lives until the call has finished, so the reference stays
// valid even if another thread changes the locale meanwhile.
bool IsNumeric(std::string_view text) { return IsNumeric(text, *currentLocale()); }

double CDbl(std::string_view text, const Locale& locale) {
    const Reading r = readLocaleNumber(text, locale);
    if (r.kind == Reading::TooLarge) raiseError(vberr::Overflow);
    if (r.kind == Reading::NotANumber) raiseError(vberr::TypeMismatch);
    return r.value;
}
double CDbl(std::string_view text) { return CDbl(text, *currentLocale()); }

double Val(std::string_view text) {
    // The characters that take part, blanks removed.
    std::string compact;
    for (const char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') compact += c;
    // This view points into compact, which must stay unchanged from here on.
    const std::string_view s = compact;
    if (s.size() >= 2 && s[0] == '&') {
        const int radix = (s[1] == 'H' || s[1] == 'h') ? 16 : (s[1] == 'O' || s[1] == 'o') ? 8 : 0;
        if (radix == 0) return 0;
        std::size_t end = 2;
        while (end < s.size() && digitValue(s[end], radix) >= 0) ++end;
        // With no valid digit behind the prefix the range is empty and radixValue gives 0, so "&H"
        // and "&HZ" are both 0.
        const Reading r = radixValue(s.substr(2, end - 2), radix);
        if (r.kind == Reading::TooLarge) raiseError(vberr::Overflow);
        return r.value;
    }
    std::string plain;
    std::size_t pos = 0;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        if (s[pos] == '-') plain += '-';
        ++pos;
    }
    int integerDigits = 0;
    bool significant = false;
    bool anyDigit = false;
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) {
        significant = significant || s[pos] != '0';
        if (significant) ++integerDigits;
        plain += s[pos++];
        anyDigit = true;
    }
    if (pos < s.size() && s[pos] == '.') {
        plain += '.';
        ++pos;
        while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) {
            plain += s[pos++];
            anyDigit = true;
        }
    }
    if (!anyDigit) return 0;
    long exponent = 0;
    if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E' || s[pos] == 'd' || s[pos] == 'D')) {
        // The exponent is read through a separate position and only when a digit follows, so "12E"
        // and "12 eggs" both give 12. pos itself need not move, as the rest of the text is
        // ignored.
        std::size_t at = pos + 1;
        const std::size_t digitsStart = at + ((at < s.size() && (s[at] == '+' || s[at] == '-')) ? 1 : 0);
        if (digitsStart < s.size() && std::isdigit(static_cast<unsigned char>(s[digitsStart])))
            exponent = readExponent(s, at, plain);
    }
    const Reading r = decimalValue(plain, integerDigits, exponent);
    if (r.kind == Reading::TooLarge) raiseError(vberr::Overflow);
    return r.value;
}

std::int16_t CInt(double value) { return static_cast<std::int16_t>(roundedInRange(value, -32768, 32767)); }
// The text goes through the locale in force: where the comma is the decimal separator, "2,5" is
// 2.5 and gives 2.
std::int16_t CInt(std::string_view text) { return CInt(CDbl(text)); }
std::int32_t CLng(double value) {
    return static_cast<std::int32_t>(roundedInRange(value, INT32_MIN, INT32_MAX));
}
std::int32_t CLng(std::string_view text) { return CLng(CDbl(text)); }

std::string CStr(double value, const Locale& locale) {
    if (value == 0) return "0";  // also -0
    // The longest result, such as "-1.23456789012345E+308", has 22 characters.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15G", value);
    std::string text = buffer;
    // The search relies on snprintf writing ".", as it does while the process's own LC_NUMERIC is
    // "C". A result without a point, like "1E+15", stays as it is.
    if (const auto point = text.find('.'); point != std::string::npos)
        text.replace(point, 1, locale.decimalSeparator);
    return text;
}
std::string CStr(double value) { return CStr(value, *currentLocale()); }
std::string CStr(bool value) { return value ? "True" : "False"; }

}  // namespace platform
