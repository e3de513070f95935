/*
 * Checks conversions between twips, pixels and the other scale modes, and the names of the scale
 * units.
 */
#include "platform/forms/Units.h"

#include <gtest/gtest.h>

#include "platform/runtime/VbError.h"

namespace platform::forms {
namespace {

TEST(Units, TwipsArePixelsOfFifteen) {
    EXPECT_EQ(twipsToPixels(15), 1);
    // 7/15 is 0.47 and rounds to 0, 8/15 is 0.53 and rounds to 1.
    EXPECT_EQ(twipsToPixels(7), 0);
    EXPECT_EQ(twipsToPixels(8), 1);
    EXPECT_EQ(twipsToPixels(-8), -1);
    EXPECT_EQ(twipsToPixels(2400), 160);
    EXPECT_DOUBLE_EQ(pixelsToTwips(32), 480);
}

TEST(Units, ScaleConvertsBetweenFixedModes) {
    EXPECT_DOUBLE_EQ(ScaleX(1440, vbTwips, vbInches), 1.0);
    EXPECT_DOUBLE_EQ(ScaleX(96, vbPixels, vbTwips), 1440);
    // 847 / 2540 * 96 is 32.01, hence the tolerance.
    EXPECT_NEAR(ScaleX(847, vbHimetric, vbPixels), 32.0, 0.02);
    // A character is 240 twips high but 120 wide.
    EXPECT_DOUBLE_EQ(ScaleY(2, vbCharacters, vbTwips), 480);
    EXPECT_DOUBLE_EQ(ScaleX(2, vbCharacters, vbTwips), 240);
    EXPECT_DOUBLE_EQ(ScaleX(20, vbTwips, vbPoints), 1);
    EXPECT_THROW(ScaleX(1, vbUser, vbTwips), platform::VbError);
    EXPECT_EQ(scaleUnitsName(vbPixels), "Pixel");
    EXPECT_EQ(scaleUnitsName(vbUser), "User");
}

}  // namespace
}  // namespace platform::forms
