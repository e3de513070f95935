// Device number texts read under comma and dot locales.
#include <gtest/gtest.h>

#include "core/modDoubleTratamento.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/VbError.h"
#include "platform/runtime/tests/TestLocales.h"

namespace lantrix {
namespace {

// Feeds device number texts to FormatarNumeroMaisMenos and checks that the result does not depend
// on the locale in force. Each LocaleCase installs its locale through a ScopedLocale for the
// length of one test, and the whole kNumbers table is read under it. Texts that are no number must
// raise a type mismatch, and a text with both separators is tried under the dot locale alone.
struct NumberCase {
    const char* name;
    const char* text;
    double value;
};

// "-0.8" guards the sign where the whole part is zero: adding a separately read fraction to -0
// would give 0.8.
const NumberCase kNumbers[] = {
    {"DecimalPoint", "23.5", 23.5},
    {"DecimalComma", "23,5", 23.5},
    {"NegativeFraction", "-0.8", -0.8},
    {"NegativeFractionWithComma", "-0,8", -0.8},
    {"Whole", "12", 12},
    {"ExplicitPlus", "+4.25", 4.25},
    {"MissingReading", "-999.9", -999.9},
};

struct LocaleCase {
    const char* name;
    platform::Locale locale;
};

class DeviceNumber : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(DeviceNumber, ReadsPointOrCommaAsTheDecimalSeparator) {
    platform::ScopedLocale inForce(GetParam().locale);
    for (const NumberCase& c : kNumbers) EXPECT_DOUBLE_EQ(FormatarNumeroMaisMenos(c.text), c.value) << c.name;
}

TEST_P(DeviceNumber, TextThatIsNoNumberFailsInTheCaller) {
    platform::ScopedLocale inForce(GetParam().locale);
    // "12.5 C" must fail as a whole; its leading number is not taken.
    for (const char* text : {"", "abc", "12.5 C"}) {
        try {
            FormatarNumeroMaisMenos(text);
            ADD_FAILURE() << "no failure for \"" << text << "\"";
        } catch (const platform::VbError& e) {
            EXPECT_EQ(e.number(), platform::vberr::TypeMismatch) << text;
        }
    }
}

// Both parameterized tests run once for each locale, with the case's name as suffix.
INSTANTIATE_TEST_SUITE_P(Locales, DeviceNumber,
                         ::testing::Values(LocaleCase{"Comma", platform::testing::commaLocale()},
                                           LocaleCase{"Dot", platform::testing::usLocale()},
                                           LocaleCase{"Invariant", platform::Locale::invariant()}),
                         [](const auto& info) { return std::string(info.param.name); });

// With two different separator characters the text is converted as it stands, by the locale's
// own rules: the comma groups thousands in a dot locale.
TEST(DeviceNumber, TwoSeparatorsAreLeftToTheLocale) {
    platform::ScopedLocale dot(platform::testing::usLocale());
    EXPECT_DOUBLE_EQ(FormatarNumeroMaisMenos("1,234.5"), 1234.5);
}

}  // namespace
}  // namespace lantrix
