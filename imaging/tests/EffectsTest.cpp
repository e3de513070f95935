// The in-place effects (trimming, checkerboard, gray, inverse, transparent colour, mirroring)
// and drop shadows.
#include <gtest/gtest.h>

#include "imaging/cAlphaDIB.h"
#include "imaging/tests/IconTestSupport.h"
#include "imaging/tests/ImageTestSupport.h"
#include "platform/gdi/Gdi.h"

namespace lantrix {
namespace {

using testing::Bgra;
using testing::Picture;

constexpr Bgra kOpaque{9, 9, 9, 255};

struct Trim {
    bool result;
    std::int32_t x, y, w, h;
};

// The rectangle starts at -1 in its four fields, so a call that writes nothing back (-1,-1 -1x-1)
// can be told from one that reports an empty rectangle (0,0 0x0).
Trim TrimOf(cAlphaDIB& image, std::int32_t method, bool update = false) {
    Trim t{false, -1, -1, -1, -1};
    t.result = image.TrimImage(update, method, t.x, t.y, t.w, t.h);
    return t;
}

std::string ToString(const Trim& t) {
    return std::string(t.result ? "True " : "False ") + std::to_string(t.x) + "," + std::to_string(t.y) + " " +
           std::to_string(t.w) + "x" + std::to_string(t.h);
}

// The method is a set of sides to trim: 1 and 4 together cover left and right, 2 the top, 8 the
// bottom, and 0 trims all four. With the one pixel at 7,2 in a 10x10 image, trimming the top keeps
// rows 2 to 9, hence 10x8, and trimming the bottom keeps rows 0 to 2, hence 10x3.
TEST(TrimImage, FindsTheVisibleRectangle) {
    cAlphaDIB image;
    ASSERT_TRUE(image.InitializeDIB(10, 10));
    testing::SetPixelAt(image, 7, 2, kOpaque);
    EXPECT_EQ(ToString(TrimOf(image, 0)), "True 7,2 1x1");
    EXPECT_EQ(ToString(TrimOf(image, 2)), "True 0,2 10x8");                     // top only
    EXPECT_EQ(ToString(TrimOf(image, 1 | 4)), "True 7,0 1x10");                 // left and right
    EXPECT_EQ(ToString(TrimOf(image, 8)), "True 0,0 10x3");                     // bottom only
    EXPECT_EQ(ToString(TrimOf(image, -1)), "False -1,-1 -1x-1");               // untouched
    image.SetOriginalFormat(std::vector<std::uint8_t>{5});
    image.ImageType(ImageTypes::Png);
    // With update set the image itself is cut, so the reported corner is 0,0 of the new 1x1 image
    // and no longer 7,2. The image type and the kept file bytes must survive the change of bitmap.
    EXPECT_EQ(ToString(TrimOf(image, 0, true)), "True 0,0 1x1");
    EXPECT_EQ(image.Width(), 1);
    EXPECT_EQ(image.Height(), 1);
    EXPECT_EQ(testing::PixelAt(image, 0, 0), kOpaque);
    EXPECT_EQ(image.ImageType(), ImageTypes::Png);
    EXPECT_EQ(image.OriginalBytes(), std::vector<std::uint8_t>{5});
}

// The two pixels sit at opposite corners of the expected rectangle, rows 3 to 6 and columns 1 to
// 4. Each sets one row limit and one column limit, so missing either in the column pass would give
// a wrong x or width.
TEST(TrimImage, ColumnsAreTestedOverTheKeptRowsOnly) {
    cAlphaDIB image;
    ASSERT_TRUE(image.InitializeDIB(6, 8));
    testing::SetPixelAt(image, 1, 3, kOpaque);  // within the kept rows 3..6
    testing::SetPixelAt(image, 4, 6, kOpaque);
    EXPECT_EQ(ToString(TrimOf(image, 0)), "True 1,3 4x4");
}

TEST(TrimImage, NothingVisibleOrNoTransparency) {
    cAlphaDIB image;
    ASSERT_TRUE(image.InitializeDIB(4, 3));
    // A new image has no visible pixel. Whichever sides are asked for, the answer is false with a
    // zeroed rectangle, unlike the refused method -1 above, which leaves the outputs alone.
    for (std::int32_t method : {0, 1, 2, 8, 15}) EXPECT_EQ(ToString(TrimOf(image, method)), "False 0,0 0x0") << method;
    image.Alpha(false);
    // With the alpha flag off the alpha bytes no longer count, so the same untouched pixels are
    // reported as visible in full.
    EXPECT_EQ(ToString(TrimOf(image, 2)), "True 0,0 4x3");
    cAlphaDIB empty;
    EXPECT_FALSE(TrimOf(empty, 0).result);
}

TEST(SourceIconSizes, ListsTheKeptFilesEntries) {
    cAlphaDIB image;
    // The entry of nines is a marker: calls that answer 0 must leave the caller's list as it was.
    std::vector<cAlphaDIB::IconSize> sizes = {{9, 9, 9, 9}};
    EXPECT_EQ(image.SourceIconSizes(sizes), 0);  // no image
    ASSERT_TRUE(image.InitializeDIB(24, 24));
    image.ImageType(ImageTypes::Png);
    EXPECT_EQ(image.SourceIconSizes(sizes), 0);  // not from an icon file
    EXPECT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].width, 9);

    image.ImageType(ImageTypes::AlphaIcon);
    ASSERT_EQ(image.SourceIconSizes(sizes), 1);  // no file kept: the image itself
    EXPECT_EQ(sizes[0].width, 24);
    EXPECT_EQ(sizes[0].bitDepth, 32);
    EXPECT_EQ(sizes[0].colours, -1);

    const test::Bytes file = test::IconFile({test::Entry({16, 16, 4}), test::Entry({32, 32, 32}),
                                             test::Entry({48, 48, 24}), test::Entry({8, 8, 8})});
    image.SetOriginalFormat(file);
    ASSERT_EQ(image.SourceIconSizes(sizes), 4);
    EXPECT_EQ(sizes[0].width, 16);
    EXPECT_EQ(sizes[0].bitDepth, 4);
    // Up to 8 bits the colour count is 2 to the power of the depth: 16 for 4 bits, 256 for 8.
    // Deeper entries give negative values: 0xFF000000 read as signed, -16777216, for 24 bits and
    // -1 for 32.
    EXPECT_EQ(sizes[0].colours, 16);
    EXPECT_EQ(sizes[1].width, 32);
    EXPECT_EQ(sizes[1].colours, -1);
    EXPECT_EQ(sizes[2].colours, static_cast<std::int32_t>(0xFF000000u));
    EXPECT_EQ(sizes[3].colours, 256);

    image.SetOriginalFormat(std::vector<std::uint8_t>{0, 0, 1, 0, 5, 0});  // a directory that is not there
    EXPECT_EQ(image.SourceIconSizes(sizes), 0);
    EXPECT_EQ(sizes.size(), 4u);
}

TEST(CreateCheckerBoard, CellsCutAtTheEdges) {
    cAlphaDIB image;
    EXPECT_FALSE(image.CreateCheckerBoard());
    ASSERT_TRUE(image.InitializeDIB(30, 20));
    ASSERT_TRUE(image.CreateCheckerBoard(12, 0xFFFFFF, 0xC0C0C0));
    const Bgra white{255, 255, 255, 255}, silver{192, 192, 192, 255};
    struct Probe {
        std::int32_t x, y;
        Bgra colour;
    };
    // Cells of 12 in a 30x20 image start at columns 0, 12 and 24 and rows 0 and 12, so the last
    // column is 6 wide and the last row 8 high. A cell is white when its column and row numbers
    // add up to an even number: 29,19 lies in column 2, row 1, and is silver.
    for (const Probe& p : {Probe{0, 0, white}, Probe{11, 11, white}, Probe{12, 0, silver}, Probe{23, 11, silver},
                           Probe{24, 0, white}, Probe{29, 11, white}, Probe{0, 12, silver}, Probe{12, 12, white},
                           Probe{29, 19, silver}}) {
        EXPECT_EQ(testing::PixelAt(image, p.x, p.y), p.colour) << p.x << "," << p.y;
    }
    EXPECT_FALSE(image.Alpha());
    EXPECT_EQ(image.ImageType(), ImageTypes::CheckerBoard);
    EXPECT_FALSE(image.isSelectedInOwnDC());
}

TEST(MakeGrayScale, WeighsVisiblePixels) {
    cAlphaDIB image;
    EXPECT_FALSE(image.MakeGrayScale(0));
    testing::Fill(image, {{{0, 0, 255, 255}, {100, 150, 200, 255}, {0, 0, 255, 0}, {0, 0, 128, 128}}});
    // A negative formula is refused before a pixel changes, while the unknown formula 8 below
    // still converts.
    EXPECT_FALSE(image.MakeGrayScale(-1));
    EXPECT_EQ(testing::PixelAt(image, 0, 0), (Bgra{0, 0, 255, 255}));
    ASSERT_TRUE(image.MakeGrayScale(8));  // the weights of formula 0
    // Weighing the stored premultiplied channels keeps them valid: a red share of about 0.3 turns
    // 255 into 76, and half-transparent red, stored as 128, into 38, still below its alpha. The
    // pixel with alpha 0 is passed over although its red byte is 255.
    EXPECT_EQ(testing::Read(image),
              (Picture{{{76, 76, 76, 255}, {159, 159, 159, 255}, {0, 0, 255, 0}, {38, 38, 38, 128}}}));
}

TEST(MakeImageInverse, InvertsTheStraightColour) {
    cAlphaDIB image;
    EXPECT_FALSE(image.MakeImageInverse());
    // For premultiplied pixels the inverse of a channel is alpha minus channel: 128 - 128 = 0 for
    // half-transparent white, 255 - 10 = 245 for an opaque pixel. In the last pixel blue (200)
    // exceeds alpha (100) and stays, while the other channels become 100 - 1 = 99.
    testing::Fill(image, {{{128, 128, 128, 128}, {10, 20, 30, 255}, {0, 0, 0, 0}, {200, 1, 1, 100}}});
    ASSERT_TRUE(image.MakeImageInverse());
    EXPECT_EQ(testing::Read(image), (Picture{{{0, 0, 0, 128}, {245, 235, 225, 255}, {0, 0, 0, 0}, {200, 99, 99, 100}}}));
}

TEST(MakeTransparent, OnlyOpaquePixelsOfExactlyThatColour) {
    cAlphaDIB image;
    EXPECT_FALSE(image.MakeTransparent(0xFF));
    // The colour argument carries red in its low byte, so 0x0000FF matches b, g, r of 0, 0, 255.
    // Red 254 is one off, and the third pixel is the same red at half alpha, so neither may
    // change.
    testing::Fill(image, {{{0, 0, 255, 255}, {0, 0, 254, 255}, {0, 0, 128, 128}}});
    image.Alpha(false);
    ASSERT_TRUE(image.MakeTransparent(0x0000FF));
    EXPECT_EQ(testing::Read(image), (Picture{{{0, 0, 0, 0}, {0, 0, 254, 255}, {0, 0, 128, 128}}}));
    EXPECT_TRUE(image.Alpha());
    image.Alpha(false);
    ASSERT_TRUE(image.MakeTransparent(0x00FF00));  // nothing of that colour: the flag stays
    EXPECT_FALSE(image.Alpha());
}

TEST(MirrorImage, MatchesImageMagick) {
    const Picture source = testing::Gradient(5, 3);
    struct Way {
        bool x, y;
        std::vector<std::string> magick;
    };
    // Mirroring along both axes equals a half turn, which is why -rotate 180 serves as its
    // reference.
    for (const Way& way : {Way{true, false, {"-flop"}}, Way{false, true, {"-flip"}}, Way{true, true, {"-rotate", "180"}}}) {
        cAlphaDIB image;
        testing::Fill(image, source);
        ASSERT_TRUE(image.MirrorImage(way.x, way.y));
        const std::optional<Picture> magick = testing::MagickTransform(source, way.magick, 5, 3);
        if (!magick) GTEST_SKIP() << "ImageMagick's convert is not available";
        EXPECT_EQ(testing::Read(image), *magick);
    }
    cAlphaDIB image;
    testing::Fill(image, source);
    EXPECT_FALSE(image.MirrorImage(false, false));
    EXPECT_EQ(testing::Read(image), source);
}

// ---- Drop shadows ------------------------------------------------------------------------------

TEST(DropShadow, BlurredSilhouetteFadesAtTheEdges) {
    cAlphaDIB image;
    testing::Fill(image, Picture(32, std::vector<Bgra>(32, Bgra{255, 0, 0, 255})));
    image.gdiToken(3);
    // The shadow grows by the depth on each side: 32 + 2 * 2 = 36. The expected alphas are
    // averages over a 5x5 window: at the corner 1 of 25 pixels is covered, 255 / 25 = 10, and at
    // 2,18, on the source's left edge, 15 of 25, 255 * 15 / 25 = 153.
    std::unique_ptr<cAlphaDIB> shadow = image.CreateDropShadow(2, 0x102030);
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->Width(), 36);
    EXPECT_EQ(shadow->Height(), 36);
    EXPECT_EQ(testing::PixelAt(*shadow, 18, 18), (Bgra{0x10, 0x20, 0x30, 255}));
    EXPECT_EQ(testing::PixelAt(*shadow, 0, 0).a, 10);
    EXPECT_EQ(testing::PixelAt(*shadow, 35, 35).a, 10);
    EXPECT_EQ(testing::PixelAt(*shadow, 2, 18).a, 153);
    EXPECT_EQ(testing::PixelAt(*shadow, 2, 18), (Bgra{153 * 0x10 / 255, 153 * 0x20 / 255, 153 * 0x30 / 255, 153}));
    EXPECT_TRUE(shadow->Alpha());
    EXPECT_EQ(shadow->ImageType(), ImageTypes::PremultipliedAlphaBmp);
    EXPECT_EQ(shadow->gdiToken(), 3u);
}

TEST(DropShadow, DepthZeroIsTheExactSilhouette) {
    cAlphaDIB image;
    testing::Fill(image, {{{1, 2, 3, 0}, {60, 60, 60, 128}, {7, 7, 7, 255}}});
    // A negative depth counts as 0: no margin and no blur, so each alpha is the source's own. The
    // colour is premultiplied by it: 200 * 128 / 255 = 100.
    std::unique_ptr<cAlphaDIB> shadow = image.CreateDropShadow(-3, 0xC8C8C8);
    ASSERT_TRUE(shadow);
    EXPECT_EQ(testing::Read(*shadow), (Picture{{{0, 0, 0, 0}, {100, 100, 100, 128}, {200, 200, 200, 255}}}));
}

TEST(DropShadow, DepthIsClampedAndColoursNeverComeFromTheSource) {
    cAlphaDIB red, blue;
    testing::Fill(red, {{{0, 0, 255, 255}, {0, 0, 100, 100}}});
    testing::Fill(blue, {{{255, 0, 0, 255}, {100, 0, 0, 100}}});
    // Depth 25 is cut to 10, so the width is 2 + 2 * 10 = 22 and both shadows are equal, as red
    // and blue share the same alphas.
    std::unique_ptr<cAlphaDIB> a = red.CreateDropShadow(25, 0);
    std::unique_ptr<cAlphaDIB> b = blue.CreateDropShadow(10, 0);
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_EQ(a->Width(), 22);
    EXPECT_EQ(testing::Read(*a), testing::Read(*b));
    for (const auto& row : testing::Read(*a))
        for (const Bgra& p : row) EXPECT_EQ(p.b | p.g | p.r, 0);
    cAlphaDIB empty;
    EXPECT_FALSE(empty.CreateDropShadow());
}

TEST(DropShadow, JustInTimeDrawsAndDrops) {
    cAlphaDIB image, dest;
    testing::Fill(image, {{{0, 0, 0, 255}}});
    ASSERT_TRUE(dest.InitializeDIB(4, 4));
    // The drawing reaches dest's pixels through its own DC, so the image is selected for the draw
    // and released before the pixels are read.
    HDC dc = dest.LoadDIBinDC(true);
    EXPECT_TRUE(image.RenderDropShadow_JIT(dc, 1, 1, 0, 0xFFFFFF, 100));
    dest.LoadDIBinDC(false);
    EXPECT_EQ(testing::PixelAt(dest, 1, 1), (Bgra{255, 255, 255, 255}));
    EXPECT_EQ(testing::PixelAt(dest, 0, 0), Bgra{});
    cAlphaDIB empty;
    EXPECT_FALSE(empty.RenderDropShadow_JIT(dc, 0, 0));
}

}  // namespace
}  // namespace lantrix
