/*
 * Checks the figures shown for a transfer: its rate, the rate as text and the milliseconds between
 * two tick counts. Each function is called with plain numbers; only the text depends on the
 * current locale.
 */
#include "httpclient/TransferFigures.h"

#include <gtest/gtest.h>

#include "platform/runtime/Locale.h"
#include "platform/runtime/tests/TestLocales.h"

namespace nerith {
namespace {

TEST(TransferRate, ThousandsOfBytesPerSecondWithTwoDecimals) {
    const struct {
        std::int64_t bytes;
        std::uint64_t ms;
        double rate;
    } cases[] = {
        {1000, 0, 0},         // no time has passed: 0, never a division by zero
        {0, 500, 0},
        {1000, 1000, 1.0},
        {12345, 1000, 12.35},  // rounded half away from zero
        {12344, 1000, 12.34},
        {1, 3, 0.33},
        {std::int64_t{64} << 20, 250, 268435.46},
        {std::int64_t{1} << 40, 1, 1099511627776.0},  // past 32 bits
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(TransferRate(c.bytes, c.ms), c.rate) << c.bytes << " in " << c.ms;
}

TEST(TransferRate, TextHasNoTrailingZerosAndTheLocalesSeparator) {
    {
        // The inner block ends this locale's scope before the comma locale is set.
        const platform::ScopedLocale invariant(platform::Locale::invariant());
        EXPECT_EQ(RateText(12.5), "12.5");
        EXPECT_EQ(RateText(3.0), "3");
        EXPECT_EQ(RateText(0), "0");
    }
    const platform::ScopedLocale comma(platform::testing::commaLocale());
    EXPECT_EQ(RateText(12.35), "12,35");
}

// The largest difference returned is 0x7FFFFFFF; one more already gives -1, as does an end before
// the start.
TEST(ElapsedMs, NegativeOrTooLongGivesMinusOne) {
    EXPECT_EQ(ElapsedMs(1000, 1250), 250);
    EXPECT_EQ(ElapsedMs(1000, 1000), 0);
    EXPECT_EQ(ElapsedMs(1000, 999), -1);
    EXPECT_EQ(ElapsedMs(0, 0x7FFFFFFF), 0x7FFFFFFF);
    EXPECT_EQ(ElapsedMs(0, 0x80000000ull), -1);
}

}  // namespace
}  // namespace nerith
