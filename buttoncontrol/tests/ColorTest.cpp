// The button's colour arithmetic and its colour matrix: clamping, the offset lists of the kinds
// with their theme variants, the 128-step ramp, and what a fill keeps or replaces.
#include <gtest/gtest.h>

#include "buttoncontrol/ButtonPainter.h"
#include "buttoncontrol/ColorArithmetic.h"
#include "buttoncontrol/ColorMatrix.h"

namespace plexor {
namespace {

// Red sits in the lowest byte, so rgb(1, 2, 3) is 0x030201.
constexpr std::int32_t rgb(int r, int g, int b) { return r + g * 256 + b * 65536; }

TEST(ColorArithmetic, MakeClampsTheCallersChannels) {
    // The channels are passed by reference and come back clamped: 300 becomes 255 and -5 becomes
    // 0, which gives 0x008000FF with blue 128 as 0x80.
    std::int32_t r = 300, g = -5, b = 128;
    EXPECT_EQ(mColor_Make(r, g, b), 0x008000FF);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 128);
    EXPECT_EQ(mColor_Offset(rgb(192, 192, 192), -26, -26, -26), rgb(166, 166, 166));
    EXPECT_EQ(mColor_Offset(rgb(255, 255, 255), 14, 16, 29), rgb(255, 255, 255));
    std::int32_t red = 0, green = 0, blue = 0;
    // The set top bit makes this value negative as a signed integer. Splitting must still give
    // plain bytes, here 15, 0 and 0, without the sign leaking into a channel.
    mColor_Split(static_cast<std::int32_t>(0x8000000F), red, green, blue);
    EXPECT_EQ(red, 15);
    EXPECT_EQ(green, 0);
    EXPECT_EQ(blue, 0);
}

// These are ties, where rounding away from zero would give 1 for 0.5 and 3 for 2.5.
TEST(ColorArithmetic, RoundingGoesHalfToEven) {
    EXPECT_EQ(roundHalfEven(0.5), 0);
    EXPECT_EQ(roundHalfEven(1.5), 2);
    EXPECT_EQ(roundHalfEven(2.5), 2);
    EXPECT_EQ(roundHalfEven(-25.5), -26);
}

// The length is checked for the whole matrix, but of the entries just the listed index and colour
// pairs are compared.
struct MatrixCase {
    const char* name;
    std::int32_t colour;
    std::int32_t kind;
    MatrixConditions conditions;
    std::size_t length;
    std::vector<std::pair<std::size_t, std::int32_t>> entries;
};

class ColorMatrixKinds : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(ColorMatrixKinds, FillsItsEntries) {
    const MatrixCase& c = GetParam();
    ColorMatrix matrix;
    // A refused fill ends the test here, before the entries are read from a matrix that was not
    // filled.
    ASSERT_TRUE(fillColorMatrix(matrix, c.colour, c.kind, c.conditions));
    EXPECT_EQ(matrix.size(), c.length);
    for (const auto& [index, value] : c.entries) EXPECT_EQ(matrix.at(index), value) << "entry " << index;
}

// The conditions are theme, pressed state and gradient type, in that order. Kind 11 moves one unit
// per entry: towards dark, entry 100 of (100, 150, 200) is (0, 50, 100) and entry 127 is (0, 23,
// 73), with red held at 0. From light, entry 0 would be 200 + 127 and is held at 255; entry 72 is
// 200 + 55 = 255, and entry 73 is the first below white at 254.
const MatrixCase kMatrixCases[] = {
    {"Kind1BlueFromGrey", rgb(200, 200, 200), 1, {kThemeBlue}, 25,
     {{0, rgb(241, 227, 200)}, {15, rgb(200, 200, 200)}, {24, rgb(77, 88, 111)}}},
    {"Kind0WithoutAListIsBlack", rgb(200, 200, 200), 0, {kThemeBlack}, 20, {{0, 0}, {19, 0}}},
    {"Kind1WithoutAListIsBlack", rgb(200, 200, 200), 1, {kThemeStandard3D}, 25, {{0, 0}, {24, 0}}},
    {"Kind0SilverPressedWhenToggled", rgb(200, 200, 200), 0, {kThemeSilver, true}, 20, {{1, rgb(117, 116, 134)}}},
    {"Kind0SilverReleased", rgb(200, 200, 200), 0, {kThemeSilver, false}, 20, {{1, rgb(200, 200, 200)}}},
    {"Kind4FromWhiteStaysWhite", rgb(255, 255, 255), 4, {}, 31, {{0, rgb(255, 255, 255)}, {30, rgb(255, 255, 255)}}},
    {"Kind7BlackThemeUsesTheOliveList", rgb(100, 100, 100), 7, {kThemeBlack}, 31, {{0, rgb(149, 145, 140)}}},
    {"Kind7RoyalUsesTheThirdList", rgb(100, 100, 100), 7, {kThemeRoyal}, 31, {{0, rgb(154, 130, 100)}}},
    {"Kind10FromBlack", rgb(0, 0, 0), 10, {}, 16,
     {{0, rgb(77, 35, 13)}, {3, rgb(69, 31, 11)}, {7, rgb(44, 20, 7)}, {8, 0}, {15, 0}}},
    {"Kind8FromWhite", rgb(255, 255, 255), 8, {}, 17,
     {{8, rgb(255, 255, 255)}, {9, rgb(253, 253, 253)}, {12, rgb(248, 248, 248)}, {16, rgb(241, 241, 241)}}},
    {"Kind11TowardsDark", rgb(100, 150, 200), 11, {kThemeBlue, false, 0}, 128,
     {{0, rgb(100, 150, 200)}, {100, rgb(0, 50, 100)}, {127, rgb(0, 23, 73)}}},
    {"Kind11DarkTowardsColour", rgb(100, 150, 200), 11, {kThemeBlue, false, 1}, 128,
     {{0, rgb(0, 23, 73)}, {127, rgb(100, 150, 200)}}},
    {"Kind11LightTowardsColour", rgb(200, 200, 200), 11, {kThemeBlue, false, 3}, 128,
     {{0, rgb(255, 255, 255)}, {72, rgb(255, 255, 255)}, {73, rgb(254, 254, 254)}, {127, rgb(200, 200, 200)}}},
    {"Kind11UnknownTypeIsBlack", rgb(200, 200, 200), 11, {kThemeBlue, false, 4}, 128, {{0, 0}, {127, 0}}},
};

// The case name becomes part of the test name, so it must be unique and free of blanks and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Kinds, ColorMatrixKinds, ::testing::ValuesIn(kMatrixCases),
                         [](const ::testing::TestParamInfo<MatrixCase>& info) { return info.param.name; });

TEST(ColorMatrix, AKindOutsideTheTableKeepsTheMatrixAndANewFillReplacesIt) {
    ColorMatrix matrix;
    ASSERT_TRUE(fillColorMatrix(matrix, rgb(1, 2, 3), 4, {}));
    const ColorMatrix before = matrix;
    EXPECT_FALSE(fillColorMatrix(matrix, rgb(9, 9, 9), 12, {}));
    EXPECT_FALSE(fillColorMatrix(matrix, rgb(9, 9, 9), -1, {}));
    EXPECT_EQ(matrix, before);
    // The matrix held 31 entries of kind 4. A size of 17 shows that the new fill replaced them
    // instead of appending or leaving a tail.
    ASSERT_TRUE(fillColorMatrix(matrix, rgb(255, 255, 255), 8, {}));
    EXPECT_EQ(matrix.size(), 17u);
}

}  // namespace
}  // namespace plexor
