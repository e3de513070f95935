/*
 * Checks how texts become numbers and numbers become texts: IsNumeric, CDbl, Val, CInt, CLng and
 * CStr. Tables give a text or value with its expected result, often once for the invariant locale
 * and once for the comma locale, passed as an argument. Where a conversion must fail, raisedBy
 * turns the thrown VbError into its number, so 13 (not a number) and 6 (too large) can be told
 * apart. Tests of the default locale put a ScopedLocale in force first and then leave the argument
 * out.
 */
#include "platform/runtime/Conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "platform/runtime/VbError.h"
#include "platform/runtime/tests/TestLocales.h"

using platform::Locale;
using platform::VbError;
using platform::testing::commaLocale;

namespace {

// The error number a call raises, or nothing.
template <typename F>
std::optional<std::int32_t> raisedBy(F&& f) {
    // Only VbError is caught; an exception of another type leaves the helper and fails the test by
    // itself.
    try {
        f();
    } catch (const VbError& e) {
        return e.number();
    }
    return std::nullopt;
}

}  // namespace

TEST(Conversions, NumberTextsUnderEitherLocale) {
    struct Case {
        const char* text;
        std::optional<double> point;  // under the invariant locale; nothing: not a number
        std::optional<double> comma;  // under the comma locale
    };
    // A group separator is dropped wherever it stands between digits, without counting places:
    // "1.2.3" is 123 under the comma locale, and "2.5E-2" becomes 25E-2 = 0.25. It may not lead
    // the number (",5" under the point) or follow the decimal separator ("1,234.5" under the
    // comma). Underflow is no error: "1e-400" is 0.
    const Case cases[] = {
        {"161", 161, 161},
        {"  42  ", 42, 42},
        {"-12.5", -12.5, -125},  // the point groups thousands under the comma locale
        {"-12,5", -125, -12.5},
        {"+0.5", 0.5, 5},
        {".5", 0.5, std::nullopt},
        {",5", std::nullopt, 0.5},
        {"1,234.5", 1234.5, std::nullopt},
        {"1.234,5", std::nullopt, 1234.5},
        {"1e3", 1000, 1000},
        {"2.5E-2", 0.025, 0.25},
        {"1D2", 100, 100},
        {"&H1F", 31, 31},
        {"&hFFFF", -1, -1},  // hex fits 16 bits: a 16-bit value
        {"&H10000", 65536, 65536},
        {"&O17", 15, 15},
        {"", std::nullopt, std::nullopt},
        {" ", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {".", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt},
        {"16a", std::nullopt, std::nullopt},
        {"1.2.3", std::nullopt, 123},
        {"1e", std::nullopt, std::nullopt},
        {"&H", std::nullopt, std::nullopt},
        {"&HG", std::nullopt, std::nullopt},
        {"1 2", std::nullopt, std::nullopt},
        {"1e-400", 0, 0},
    };
    const Locale point = Locale::invariant();
    const Locale comma = commaLocale();
    for (const auto& c : cases) {
        // IsNumeric has to agree with CDbl: a text it accepts converts, and one it refuses raises
        // 13 below.
        EXPECT_EQ(platform::IsNumeric(c.text, point), c.point.has_value()) << '"' << c.text << '"';
        EXPECT_EQ(platform::IsNumeric(c.text, comma), c.comma.has_value()) << '"' << c.text << "\" (comma)";
        if (c.point) {
            EXPECT_DOUBLE_EQ(platform::CDbl(c.text, point), *c.point) << c.text;
        } else {
            EXPECT_EQ(raisedBy([&] { platform::CDbl(c.text, point); }), 13) << c.text;
        }
        if (c.comma) {
            EXPECT_DOUBLE_EQ(platform::CDbl(c.text, comma), *c.comma) << c.text;
        }
    }
}

TEST(Conversions, TooLargeNumbersOverflow) {
    // 1e400 lies beyond the largest double, about 1.8e308, and &H100000000 is 2^32, one more than
    // 32 bits hold. Both are well-formed numbers, hence 6 and not 13.
    EXPECT_EQ(raisedBy([] { platform::CDbl("1e400"); }), 6);
    EXPECT_EQ(raisedBy([] { platform::CDbl("&H100000000"); }), 6);
    EXPECT_EQ(raisedBy([] { platform::Val("9e999"); }), 6);
}

TEST(Conversions, ValReadsTheLeadingNumberWithAPoint) {
    const platform::ScopedLocale comma(commaLocale());  // Val ignores the locale
    // Val stops at the first character that can't continue the number and gives 0 if there was
    // none, where CDbl would raise 13. Blanks between digits are skipped, so "1 2 3" is 123; an
    // exponent without digits is left unread, so "1e" is 1. Eight hex digits fill 32 bits, which
    // makes &HFFFFFFFF -1.
    const std::pair<const char*, double> cases[] = {
        {"161", 161},        {"  -3.75 V", -3.75},  {"1 2 3", 123},    {"12abc", 12}, {"abc", 0},
        {"", 0},             {"1,5", 1},            {".5", 0.5},       {"-", 0},      {"1e3x", 1000},
        {"1e", 1},           {"2D2", 200},          {"&HFF", 255},     {"&HFFFF", -1}, {"&O10", 8},
        {"&HFFFFFFFF", -1},  {"0:00:05", 0},        {"+7", 7},
    };
    for (const auto& [text, expected] : cases) EXPECT_DOUBLE_EQ(platform::Val(text), expected) << '"' << text << '"';
}

TEST(Conversions, WholeNumbersRoundHalfToEven) {
    // Ties go to the even neighbour: 2.5 gives 2 but 3.5 gives 4. The range applies after
    // rounding, so -32768.5 becomes -32768 and still fits CInt.
    const std::pair<double, std::int32_t> cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
        {2.4999, 2}, {2.5001, 3}, {-2.6, -3}, {32767.4, 32767}, {-32768.5, -32768},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(platform::CInt(value), expected) << value;
        EXPECT_EQ(platform::CLng(value), expected) << value;
    }
    EXPECT_EQ(platform::CLng(2147483647.4), 2147483647);
    // The tie between -2147483648 and -2147483649 goes to the even one, which is the lowest 32-bit
    // value.
    EXPECT_EQ(platform::CLng(-2147483648.5), -2147483647 - 1);
    EXPECT_EQ(platform::CInt("12.5"), 12);
    EXPECT_EQ(platform::CLng(" 8080 "), 8080);
}

TEST(Conversions, WholeNumbersOutOfRangeOverflow) {
    struct Case {
        const char* name;
        std::optional<std::int32_t> (*call)();
        std::int32_t error;
    };
    // 32767.5 is a tie that rounds to the even 32768, one past the 16-bit range. Empty text counts
    // as not a number (13), not as zero.
    const Case cases[] = {
        {"CInt 32767.5", [] { return raisedBy([] { platform::CInt(32767.5); }); }, 6},
        {"CInt -32769", [] { return raisedBy([] { platform::CInt(-32769.0); }); }, 6},
        {"CInt text 40000", [] { return raisedBy([] { platform::CInt("40000"); }); }, 6},
        {"CLng 2^31", [] { return raisedBy([] { platform::CLng(2147483648.0); }); }, 6},
        {"CLng NaN", [] { return raisedBy([] { platform::CLng(std::nan("")); }); }, 6},
        {"CInt text abc", [] { return raisedBy([] { platform::CInt("abc"); }); }, 13},
        {"CLng empty text", [] { return raisedBy([] { platform::CLng(""); }); }, 13},
    };
    for (const auto& c : cases) EXPECT_EQ(c.call(), c.error) << c.name;
}

TEST(Conversions, NumberTextsInGeneralForm) {
    struct Case {
        double value;
        const char* point;
        const char* comma;
    };
    // At most 15 significant digits are written, so 0.1 + 0.2 shows as 0.3. 1e15 would need 16
    // digits and switches to the exponent form, as does 0.00001 on the small side. Negative zero
    // loses its sign, and thousands aren't grouped.
    const Case cases[] = {
        {0, "0", "0"},
        {-0.0, "0", "0"},
        {23.5, "23.5", "23,5"},
        {-0.8, "-0.8", "-0,8"},
        {12, "12", "12"},
        {-999.9, "-999.9", "-999,9"},
        {0.1 + 0.2, "0.3", "0,3"},
        {1234567.25, "1234567.25", "1234567,25"},
        {1.0 / 3, "0.333333333333333", "0,333333333333333"},
        {123456789012345, "123456789012345", "123456789012345"},
        {1e15, "1E+15", "1E+15"},
        {0.0001, "0.0001", "0,0001"},
        {0.00001, "1E-05", "1E-05"},
        {-2.5e-7, "-2.5E-07", "-2,5E-07"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::CStr(c.value, Locale::invariant()), c.point) << c.value;
        EXPECT_EQ(platform::CStr(c.value, commaLocale()), c.comma) << c.value;
    }
    EXPECT_EQ(platform::CStr(161), "161");
    EXPECT_EQ(platform::CStr(std::int64_t{-2147483648LL}), "-2147483648");
    EXPECT_EQ(platform::CStr(true), "True");
    EXPECT_EQ(platform::CStr(false), "False");
}

TEST(Conversions, TheLocaleInForceIsUsedByDefault) {
    const platform::ScopedLocale comma(commaLocale());
    EXPECT_EQ(platform::CStr(23.5), "23,5");
    EXPECT_DOUBLE_EQ(platform::CDbl("23,5"), 23.5);
    // This text is refused under the invariant locale, so true shows that the scoped one was used.
    EXPECT_TRUE(platform::IsNumeric("1.234,5"));
}
