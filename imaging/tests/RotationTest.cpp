// Rotation: whole turns draw as Render does, quarter and half turns land where ImageMagick puts
// them, stretching happens before turning, mirroring keeps the place, and GDI+ is tried first.
#include <gtest/gtest.h>

#include "imaging/cAlphaDIB.h"
#include "imaging/tests/ImageTestSupport.h"
#include "imaging/tests/RecordingGdiplus.h"

namespace lantrix {
namespace {

using testing::Bgra;
using testing::Picture;

// A destination image and its DC for one drawing.
struct Target {
    cAlphaDIB image;
    HDC dc = nullptr;
    // Order matters: LoadDIBinDC takes the image that InitializeDIB has just made, and dc holds
    // what it hands back for the test to draw on.
    Target(std::int32_t w, std::int32_t h) {
        image.InitializeDIB(w, h);
        dc = image.LoadDIBinDC(true);
    }
    // Ends the drawing. LoadDIBinDC(false) runs before the pixels are read, and the dc member
    // keeps its old value, so a test finishes all its drawing on a Target before its one Read.
    Picture Read() {
        image.LoadDIBinDC(false);
        return testing::Read(image);
    }
};

// The bounding box of the visible pixels as "x,y wxh".
std::string Box(const Picture& p) {
    // Starting left and top far too high and right and bottom at -1 lets the first visible pixel
    // set all four. If no pixel has alpha above 0, right is still -1 and the answer is "none".
    std::int32_t left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    for (std::size_t y = 0; y < p.size(); ++y)
        for (std::size_t x = 0; x < p[y].size(); ++x)
            if (p[y][x].a != 0) {
                left = std::min<std::int32_t>(left, static_cast<std::int32_t>(x));
                right = std::max<std::int32_t>(right, static_cast<std::int32_t>(x));
                top = std::min<std::int32_t>(top, static_cast<std::int32_t>(y));
                bottom = std::max<std::int32_t>(bottom, static_cast<std::int32_t>(y));
            }
    if (right < 0) return "none";
    // Both edges are inclusive, hence the + 1: columns 10 to 41 are 32 wide.
    return std::to_string(left) + "," + std::to_string(top) + " " + std::to_string(right - left + 1) + "x" +
           std::to_string(bottom - top + 1);
}

// Copies a window of w by h pixels. Nothing is clamped, so x + w has to stay within each row and y
// + h within the rows.
Picture Crop(const Picture& p, std::size_t x, std::size_t y, std::size_t w, std::size_t h) {
    Picture out;
    for (std::size_t r = y; r < y + h; ++r)
        out.emplace_back(p[r].begin() + static_cast<long>(x), p[r].begin() + static_cast<long>(x + w));
    return out;
}

// Render's picture is the reference, and each angle has to reproduce it exactly with the same
// stretched part of the source: 4x4 from (1, 0), drawn as 9x5 at (2, 3). Small angles count as no
// turn as well, and 0.5 is the edge: rounding halves up would make it one degree.
TEST(Rotation, WholeTurnsDrawLikeRender) {
    const Picture source = testing::Gradient(6, 4);
    cAlphaDIB image;
    testing::Fill(image, source);
    for (std::int32_t gray : {-1, 0}) {
        Target expected(16, 16);
        // Changes together with the gray argument and before the reference is drawn, so Render and
        // the turns compared with it run under the same setting.
        image.isAlphaBlendFriendly(gray == -1);
        ASSERT_TRUE(image.Render(expected.dc, 2, 3, 9, 5, 1, 0, 4, 4, 100, true, true, nullptr, gray));
        const Picture reference = expected.Read();
        for (float angle : {0.0f, 360.0f, -360.0f, 720.0f, 0.4f, 0.5f}) {
            // A new target for each angle, so that no earlier drawing shows through and hides a
            // difference.
            Target t(16, 16);
            ASSERT_TRUE(image.RotateAtTopLeft(t.dc, angle, 2, 3, 9, 5, 1, 0, 4, 4, 100, nullptr, gray));
            EXPECT_EQ(t.Read(), reference) << angle;
        }
    }
}

// One turn and the convert options that should give the same picture. The name becomes part of the
// test's name, so it may hold only letters, digits and underscores.
struct TurnCase {
    const char* name;
    float angle;
    bool highQuality;
    std::vector<std::string> magick;
};

class QuarterTurns : public ::testing::TestWithParam<TurnCase> {};

TEST_P(QuarterTurns, LandWhereImageMagickPutsThem) {
    const TurnCase& c = GetParam();
    // A square picture keeps its size through a quarter turn, so one expected box and one crop
    // serve all the angles.
    const Picture source = testing::Gradient(32, 32);
    cAlphaDIB image;
    testing::Fill(image, source);
    image.HighQualityInterpolation(c.highQuality);
    Target t(64, 64);
    ASSERT_TRUE(image.RotateAtTopLeft(t.dc, c.angle, 10, 10));
    const Picture drawn = t.Read();
    // At its own size the turned picture covers the destination rectangle exactly.
    EXPECT_EQ(Box(drawn), "10,10 32x32");
    const std::optional<Picture> magick = testing::MagickTransform(source, c.magick, 32, 32);
    // The skip comes after the box check, so the placement is tested even where convert is
    // missing.
    if (!magick) GTEST_SKIP() << "ImageMagick's convert is not available";
    // Exact equality is asked of the high-quality case too: after a quarter turn each target pixel
    // falls on one source pixel, which leaves nothing to blend.
    EXPECT_EQ(Crop(drawn, 10, 10, 32, 32), *magick);
}

// Positive angles turn clockwise, as ImageMagick's do. 450 shares the options of 90 because 450 -
// 360 = 90.
INSTANTIATE_TEST_SUITE_P(Angles, QuarterTurns,
                         ::testing::Values(TurnCase{"clockwise_quarter", 90, false, {"-rotate", "90"}},
                                           TurnCase{"half_turn", 180, false, {"-rotate", "180"}},
                                           TurnCase{"anticlockwise_quarter", -90, false, {"-rotate", "-90"}},
                                           TurnCase{"reduced_modulo_360", 450, false, {"-rotate", "90"}},
                                           TurnCase{"high_quality_quarter", 90, true, {"-rotate", "90"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The order shows in the box. 32x32 is stretched to 64x32 and then turned to 32x64, so the left
// edge is 50 - 16 = 34 and the top is 50 - 32 = 18. Turning first and stretching afterwards would
// give 64x32 at 34 down and 18 across.
TEST(Rotation, StretchesBeforeTurning) {
    cAlphaDIB image;
    testing::Fill(image, Picture(32, std::vector<Bgra>(32, Bgra{1, 2, 3, 255})));
    Target t(100, 100);
    ASSERT_TRUE(image.RotateAtCenterPoint(t.dc, 90, 50, 50, 64, 32));
    EXPECT_EQ(Box(t.Read()), "34,18 32x64");  // 64 wide turned upright, about (50, 50)
}

// A negative width asks for a left-right mirror and must not move the picture. 8x4 turned upright
// is 4x8, so about (20, 20) the box starts at 20 - 2 = 18 and 20 - 4 = 16, mirrored or not.
TEST(Rotation, MirroredPictureTurnsInTheSamePlace) {
    Picture source = testing::Gradient(8, 4);
    source[0][0] = Bgra{};  // a shape that is not symmetric
    cAlphaDIB image;
    testing::Fill(image, source);
    Target plain(40, 40), mirrored(40, 40);
    ASSERT_TRUE(image.RotateAtCenterPoint(plain.dc, 90, 20, 20, 8, 4));
    ASSERT_TRUE(image.RotateAtCenterPoint(mirrored.dc, 90, 20, 20, -8, 4));
    const Picture a = plain.Read(), b = mirrored.Read();
    EXPECT_EQ(Box(a), "18,16 4x8");
    EXPECT_EQ(Box(a), Box(b));
    // Options apply from left to right, so the mirror comes before the turn. The other way round,
    // the picture would end up mirrored along its other axis.
    const std::optional<Picture> magick = testing::MagickTransform(source, {"-flop", "-rotate", "90"}, 4, 8);
    if (!magick) GTEST_SKIP() << "ImageMagick's convert is not available";
    EXPECT_EQ(Crop(b, 18, 16, 4, 8), *magick);
}

// A refusal returns false: no image, no DC, or a source x of -1. An opacity of 0, the last
// argument of the final call, is a success that leaves the target empty.
TEST(Rotation, RefusalsAndNothingToDraw) {
    cAlphaDIB image;
    Target t(8, 8);
    EXPECT_FALSE(image.RotateAtTopLeft(t.dc, 45));  // no image
    testing::Fill(image, testing::Gradient(4, 4));
    EXPECT_FALSE(image.RotateAtTopLeft(nullptr, 45));
    EXPECT_FALSE(image.RotateAtTopLeft(t.dc, 45, 0, 0, 0, 0, -1));
    EXPECT_TRUE(image.RotateAtTopLeft(t.dc, 45, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(Box(t.Read()), "none");
}

TEST(Rotation, AnOddAngleStaysInsideTheWorkingSquare) {
    cAlphaDIB image;
    testing::Fill(image, Picture(10, std::vector<Bgra>(20, Bgra{5, 5, 5, 255})));
    for (bool hq : {false, true}) {
        image.HighQualityInterpolation(hq);
        Target t(40, 40);
        // Without a size the picture is drawn at its own 20x10, so the centre keeps its full
        // colour while the far corner stays untouched.
        ASSERT_TRUE(image.RotateAtCenterPoint(t.dc, 45, 20, 20));
        const Picture p = t.Read();
        EXPECT_EQ(p[20][20], (Bgra{5, 5, 5, 255}));
        EXPECT_EQ(p[0][0], Bgra{});
        // 20 x 10 turned by 45 degrees spans about (20 + 10) / sqrt 2 = 21 pixels each way.
        const std::string box = Box(p);
        // Half of the 21.2 pixels is 10.6, so the box starts near 20 - 10.6 = 9.4, and either 9 or
        // 10 is accepted on each axis. rfind with position 0 matches only at the start of the
        // text, which leaves the box's size open.
        EXPECT_TRUE(box.rfind("9,9 ", 0) == 0 || box.rfind("10,10 ", 0) == 0 || box.rfind("9,10 ", 0) == 0 ||
                    box.rfind("10,9 ", 0) == 0)
            << box;
    }
}

TEST(Rotation, OnlyWhatTheDestinationShowsIsTurnedAndItIsTheSame) {
    // A 37-degree turn of a stretched gradient: a destination that shows a window of it gets
    // that window of the whole turn, pixel for pixel, at any odd placement.
    cAlphaDIB image;
    testing::Fill(image, testing::Gradient(7, 5));
    for (bool hq : {false, true}) {
        SCOPED_TRACE(hq ? "bilinear" : "point sampling");
        image.HighQualityInterpolation(hq);
        // The 41x23 picture spans about 47x43 once turned, so 61x53 shows all of it and can serve
        // as the reference.
        Target whole(61, 53), window(17, 11);
        ASSERT_TRUE(image.RotateAtCenterPoint(whole.dc, 37, 30, 26, 41, 23));
        // Moving the centre by (-21, -19) makes the window's pixel (0, 0) the whole drawing's (21,
        // 19). Sampling that depended on where the clipping starts would break the equality.
        ASSERT_TRUE(image.RotateAtCenterPoint(window.dc, 37, 30 - 21, 26 - 19, 41, 23));
        EXPECT_EQ(window.Read(), Crop(whole.Read(), 21, 19, 17, 11));
    }
}

TEST(Rotation, GdiplusFirstWithTheUnroundedAngle) {
    // Declared before the provider that refers to it, and so destroyed after it. The image is made
    // once the provider is in place.
    testing::RecordingGdiplus gdip;
    gdiplus::ScopedGdiplusProvider use(gdip);
    cAlphaDIB image;
    testing::Fill(image, testing::Gradient(4, 4));
    ASSERT_TRUE(image.isGDIplusEnabled());
    Target t(20, 20);
    // Drops the calls recorded during set-up, so that what is searched below comes from the turn
    // alone.
    gdip.calls.clear();
    ASSERT_TRUE(image.RotateAtTopLeft(t.dc, 30.4f, 2, 2, 0, 0, 0, 0, 0, 0, 150));
    // The angle arrives with a half turn added and its fraction kept: 30.4 + 180 = 210.4. A
    // rounded angle would show as 210.
    EXPECT_TRUE(gdip.called("GdipRotateWorldTransform 210.4 order=0"));
    EXPECT_EQ(Box(t.Read()), "none");  // the stand-in draws nothing

    // With the drawing call failing, the turn must still succeed, and visible pixels can then come
    // only from the image's own code.
    gdip.failing["GdipDrawImageRectRectI"] = gdiplus::GenericError;
    Target own(20, 20);
    image.isAlphaBlendFriendly(true);
    ASSERT_TRUE(image.RotateAtTopLeft(own.dc, 90, 2, 2));
    EXPECT_EQ(Box(own.Read()), "2,2 4x4");  // GDI+ failed: turned by hand
}

}  // namespace
}  // namespace lantrix
