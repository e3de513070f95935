/*
 * Checks Format, which writes a number through a pattern of digit placeholders and literal text.
 * Each table row is formatted under the invariant and the comma locale: the pattern itself keeps
 * "." and "," in both, and only the output takes the locale's separators. The second test covers
 * an empty pattern and a call without a locale.
 */
#include "platform/runtime/Format.h"

#include <gtest/gtest.h>

#include "platform/runtime/tests/TestLocales.h"

using platform::Format;
using platform::Locale;

TEST(Format, PatternsOfSizesRatesAndScales) {
    struct Case {
        const char* name;
        double value;
        const char* pattern;
        const char* point;
        const char* comma;
    };
    // Halves round away from zero, unlike CInt: 2.5 gives 3 and -2.5 gives -3. Rounding starts
    // from 15 significant digits, so 1.005, stored slightly below that, still gives 1.01. A result
    // of zero drops its minus sign. A "0" forces a digit and "#" doesn't, hence ".50" from
    // "####.00", but a "#" before a later decimal "0" is filled too: 4 gives "4.00".
    const Case cases[] = {
        {"kilobytes", 1536.0 / 1024, "0.00", "1.50", "1,50"},
        {"two decimals round half up", 0.125, "0.00", "0.13", "0,13"},
        {"from 15 digits", 1.005, "0.00", "1.01", "1,01"},
        {"whole number", 1048576.0 / 1024, "0.00", "1024.00", "1024,00"},
        {"tiny", 0.001, "0.00", "0.00", "0,00"},
        {"negative rounding to zero", -0.001, "0.00", "0.00", "0,00"},
        {"megabytes", 2000000.0 / 1048576, "###,###,##0.00", "1.91", "1,91"},
        {"grouped", 1234567.891, "###,###,##0.00", "1,234,567.89", "1.234.567,89"},
        {"beyond the places", 9876543210.5, "###,###,##0.00", "9,876,543,210.50", "9.876.543.210,50"},
        {"negative grouped", -1234.5, "###,###,##0.00", "-1,234.50", "-1.234,50"},
        {"scale one decimal", 23.45, "##0.0", "23.5", "23,5"},
        {"scale negative", -7.25, "##0.0", "-7.3", "-7,3"},
        {"scale zero", 0, "##0.0", "0.0", "0,0"},
        {"scale large", 1249.96, "##0.0", "1250.0", "1250,0"},
        {"speed", 5000.0 / 1024, "0.#0 Kb/s ", "4.88 Kb/s ", "4,88 Kb/s "},
        {"speed whole", 4, "0.#0 Kb/s ", "4.00 Kb/s ", "4,00 Kb/s "},
        {"bytes", 512, "0 b/s ", "512 b/s ", "512 b/s "},
        {"bytes negative", -300, "0 b/s ", "-300 b/s ", "-300 b/s "},
        {"rate", 0.5, "####.00", ".50", ",50"},
        {"rate zero", 0, "####.00", ".00", ",00"},
        {"rate large", 123456.789, "####.00", "123456.79", "123456,79"},
        {"whole", 2.5, "0", "3", "3"},
        {"whole negative", -2.5, "0", "-3", "-3"},
        {"whole big", 1e20, "0", "100000000000000000000", "100000000000000000000"},
        {"carry", 9.999, "0.00", "10.00", "10,00"},
        {"quoted text", 3, "0\" items\"", "3 items", "3 items"},
        {"escaped", 3, "0\\#", "3#", "3#"},
        {"optional digits", 5, "#.##", "5.", "5,"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Format(c.value, c.pattern, Locale::invariant()), c.point) << c.name;
        EXPECT_EQ(Format(c.value, c.pattern, platform::testing::commaLocale()), c.comma) << c.name;
    }
}

TEST(Format, EmptyPatternIsTheGeneralForm) {
    EXPECT_EQ(Format(23.5, "", platform::testing::commaLocale()), "23,5");
    // From here the comma locale is in force, so the call without a locale argument writes a
    // comma.
    const platform::ScopedLocale comma(platform::testing::commaLocale());
    EXPECT_EQ(Format(1.5, "0.00"), "1,50");
}
