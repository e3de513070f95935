// The own resampler: point sampling against ImageMagick's sampling, bilinear weights (rows y0
// and y0 + 1 weighted 1 - f and f), cuts left of and above the origin, and sources whose
// partner column or row does not exist.
#include <gtest/gtest.h>

#include "imaging/cAlphaDIB.h"
#include "imaging/tests/ImageTestSupport.h"

namespace lantrix {
namespace {

using testing::Bgra;
using testing::Picture;

// The produced array as a picture (its rows are bottom-up).
Picture ArrayPicture(ByteArray2D& bytes) {
    // Turns the rows over: with 9 rows, picture row 0 is read from array row 8. The four bytes of
    // a pixel are blue, green, red and alpha, the order of Bgra's members.
    const PixelView view = bytes.view();
    Picture rows(static_cast<std::size_t>(view.rows()));
    for (std::int32_t y = 0; y < view.rows(); ++y)
        for (std::int32_t x = 0; x < view.width(); ++x) {
            const std::uint8_t* p = view.pixel(x, view.rows() - 1 - y);
            rows[static_cast<std::size_t>(y)].push_back({p[0], p[1], p[2], p[3]});
        }
    return rows;
}

// What one call gave. Width and height start as the size asked for and end as the size after
// cutting; if nothing was produced the picture stays empty, so tests check produced before
// comparing pixels.
struct Scaled {
    bool produced = false;
    std::int32_t width = 0, height = 0;
    Picture picture;
};

// Runs the resampler on the image's own pixels: the source array has no dimensions and there is no
// target image, so the result lands in out. A source width and height of 0 mean the whole image.
// Width and height are passed from the result, which lets the call write the cut size back.
Scaled Scale(const cAlphaDIB& image, std::int32_t srcX, std::int32_t srcY, std::int32_t srcW, std::int32_t srcH,
             std::int32_t destX, std::int32_t destY, std::int32_t destW, std::int32_t destH) {
    ByteArray2D out, noSource;
    Scaled result;
    result.width = destW;
    result.height = destH;
    result.produced = image.ScaleForRender(out, noSource, nullptr, srcX, srcY, srcW, srcH, destX, destY, result.width,
                                           result.height);
    if (result.produced) result.picture = ArrayPicture(out);
    return result;
}

Picture Crop(const Picture& p, std::size_t x, std::size_t y, std::size_t w, std::size_t h) {
    Picture out;
    for (std::size_t r = y; r < y + h; ++r) out.emplace_back(p[r].begin() + static_cast<long>(x),
                                                           p[r].begin() + static_cast<long>(x + w));
    return out;
}

// The rectangle's y counts from the top of the picture although memory is bottom-up: y = 2 with
// height 3 means picture rows 2 to 4. Counting from the bottom would give rows 0 to 2.
TEST(ScaleForRender, SameSizeReproducesTheRectangle) {
    cAlphaDIB image;
    testing::Fill(image, testing::Gradient(6, 5));
    const Scaled s = Scale(image, 1, 2, 4, 3, 0, 0, 4, 3);
    ASSERT_TRUE(s.produced);
    EXPECT_EQ(s.picture, Crop(testing::Gradient(6, 5), 1, 2, 4, 3));
}

TEST(ScaleForRender, PointSamplingEnlargesLikeImageMagick) {
    cAlphaDIB image;
    const Picture source = testing::Gradient(5, 3);
    testing::Fill(image, source);
    // Three times the size in both directions, so each source pixel should become a 3x3 block with
    // no blending, as -sample does.
    const Scaled s = Scale(image, 0, 0, 0, 0, 0, 0, 15, 9);
    ASSERT_TRUE(s.produced);
    const std::optional<Picture> magick = testing::MagickTransform(source, {"-sample", "300%"}, 15, 9);
    if (!magick) GTEST_SKIP() << "ImageMagick's convert is not available";
    EXPECT_EQ(s.picture, *magick);
}

TEST(ScaleForRender, PointSamplingShrinksByTakingTheFirstOfEachGroup) {
    cAlphaDIB image;
    testing::Fill(image, testing::Gradient(6, 4));
    const Scaled s = Scale(image, 0, 0, 0, 0, 0, 0, 3, 2);
    ASSERT_TRUE(s.produced);
    // Columns 0, 2, 4; picture rows: bottom-up memory rows 0 and 2 are picture rows 3 and 1.
    const Picture g = testing::Gradient(6, 4);
    // Picture row 0 comes from memory row 2, which is picture row 4 - 1 - 2 = 1, and picture row 1
    // from memory row 0, which is row 3. Sampling from the top would pick rows 0 and 2 instead.
    EXPECT_EQ(s.picture, (Picture{{g[1][0], g[1][2], g[1][4]}, {g[3][0], g[3][2], g[3][4]}}));
}

TEST(ScaleForRender, CutsLeftOfAndAboveTheOrigin) {
    cAlphaDIB image;
    testing::Fill(image, testing::Gradient(4, 5));
    // The uncut result is the reference. A cut must only drop columns or rows and keep the scale,
    // so the remaining part has to equal the same window of this picture.
    const Scaled full = Scale(image, 0, 0, 0, 0, 0, 0, 20, 10);
    // 5 of the 20 columns lie left of the origin, so 15 are left, starting at column 5 of the full
    // result.
    const Scaled left = Scale(image, 0, 0, 0, 0, -5, 0, 20, 10);
    ASSERT_TRUE(left.produced);
    EXPECT_EQ(left.width, 15);
    EXPECT_EQ(left.picture, Crop(full.picture, 5, 0, 15, 10));

    // Each source row fills two target rows, so cutting three ends in the middle of an enlarged
    // row. The rows dropped are the top ones of the picture, although they come last in memory.
    const Scaled top = Scale(image, 0, 0, 0, 0, 0, -3, 20, 10);
    ASSERT_TRUE(top.produced);
    EXPECT_EQ(top.height, 7);
    EXPECT_EQ(top.picture, Crop(full.picture, 0, 3, 20, 7));

    // -20 + 20 leaves no column at all: nothing is produced, and the width stays as it was passed.
    const Scaled gone = Scale(image, 0, 0, 0, 0, -20, 0, 20, 10);
    EXPECT_FALSE(gone.produced);
    EXPECT_EQ(gone.width, 20);  // not handed back
}

// Negative sizes do not mirror here; -4 scales just as 4 does. A size of 0 is reported as nothing
// produced.
TEST(ScaleForRender, SignsOfTheTargetSizeAreIgnoredAndZeroProducesNothing) {
    cAlphaDIB image;
    testing::Fill(image, testing::Gradient(2, 2));
    EXPECT_EQ(Scale(image, 0, 0, 0, 0, 0, 0, -4, -4).picture, Scale(image, 0, 0, 0, 0, 0, 0, 4, 4).picture);
    EXPECT_FALSE(Scale(image, 0, 0, 0, 0, 0, 0, 0, 4).produced);
}

// Two columns spread over four are sampled at 0, 0.5, 1 and 1.5. The second lies halfway between
// 255 and 0, and the last has only column 1 to use, so it is taken unblended.
TEST(ScaleForRender, BilinearHalfwayTruncates) {
    cAlphaDIB image;
    image.HighQualityInterpolation(true);
    testing::Fill(image, {{{255, 255, 255, 255}, {0, 0, 0, 0}}});
    const Scaled s = Scale(image, 0, 0, 0, 0, 0, 0, 4, 1);
    ASSERT_TRUE(s.produced);
    EXPECT_EQ(s.picture[0][0], (Bgra{255, 255, 255, 255}));
    EXPECT_EQ(s.picture[0][1], (Bgra{127, 127, 127, 127}));  // 127.5 truncated
    EXPECT_EQ(s.picture[0][2], (Bgra{0, 0, 0, 0}));
    EXPECT_EQ(s.picture[0][3], (Bgra{0, 0, 0, 0}));  // the last column has no partner
}

// Doubling the width samples at 0, 0.5, 1 and so on, so target columns 0 and 2 fall exactly on
// source columns 0 and 1 and must be unblended. The height is unchanged, so no row may mix with
// another.
TEST(ScaleForRender, BilinearWidthChangeKeepsEachRow) {
    cAlphaDIB image;
    image.HighQualityInterpolation(true);
    const Picture source = testing::Gradient(3, 4);
    testing::Fill(image, source);
    const Scaled s = Scale(image, 0, 0, 0, 0, 0, 0, 6, 4);
    ASSERT_TRUE(s.produced);
    for (std::size_t y = 0; y < 4; ++y) {
        EXPECT_EQ(s.picture[y][0], source[y][0]) << y;  // every row from its own source row
        EXPECT_EQ(s.picture[y][2], source[y][1]) << y;
    }
}

TEST(ScaleForRender, BilinearHeightChangeWeighsNeighbouringRows) {
    cAlphaDIB image;
    image.HighQualityInterpolation(true);
    testing::Fill(image, {{{0, 0, 0, 0}, {10, 10, 10, 10}}, {{200, 200, 200, 200}, {30, 30, 30, 30}}});
    const Scaled s = Scale(image, 0, 0, 0, 0, 0, 0, 2, 4);
    ASSERT_TRUE(s.produced);
    // From the bottom: the bottom row, halfway, the top row, the top row again (no row above).
    const std::vector<std::uint8_t> left = {0, 0, 100, 200};
    const std::vector<std::uint8_t> right = {10, 10, 20, 30};
    for (std::size_t y = 0; y < 4; ++y) {
        EXPECT_EQ(s.picture[y][0].b, left[y]) << y;
        EXPECT_EQ(s.picture[y][1].b, right[y]) << y;  // each column from its own source column
    }
}

// Enlarging one pixel to 3x3 samples at 0, 1/3 and 2/3, positions that would normally blend with a
// neighbour. There is none, so the pixel itself must be repeated, alpha included.
TEST(ScaleForRender, OnePixelSourcesNeverReachForAPartner) {
    cAlphaDIB image;
    image.HighQualityInterpolation(true);
    testing::Fill(image, {{{9, 8, 7, 255}}});
    const Scaled s = Scale(image, 0, 0, 0, 0, 0, 0, 3, 3);
    ASSERT_TRUE(s.produced);
    for (const auto& row : s.picture)
        for (const Bgra& p : row) EXPECT_EQ(p, (Bgra{9, 8, 7, 255}));
}

TEST(ScaleForRender, BilinearStaysInsideARectangleOffTheCorner) {
    // The rectangle's right partner and upper row come from inside it, never from its neighbours.
    cAlphaDIB image;
    image.HighQualityInterpolation(true);
    Picture p(3, std::vector<Bgra>(3, Bgra{99, 99, 99, 255}));
    // The one pixel inside the rectangle differs from all those around it, so any weight on a
    // neighbour shows: a third of 99 and two thirds of 50 would give 66.
    p[1][1] = {50, 50, 50, 255};
    testing::Fill(image, p);
    const Scaled s = Scale(image, 1, 1, 1, 1, 0, 0, 3, 3);
    ASSERT_TRUE(s.produced);
    for (const auto& row : s.picture)
        for (const Bgra& q : row) EXPECT_EQ(q, (Bgra{50, 50, 50, 255}));
}

TEST(ScaleForRender, IntoADestinationImageAndFromACallersArray) {
    cAlphaDIB image;
    testing::Fill(image, testing::Gradient(2, 2));
    cAlphaDIB target;
    ASSERT_TRUE(target.InitializeDIB(4, 4));
    ByteArray2D out, source;
    // Two pixels of four bytes by two rows: the first dimension counts bytes, not pixels.
    ASSERT_TRUE(source.Dimension(8, 2));
    // Row 1 is the upper one, as the array is bottom-up. The value is alpha, red, green, blue from
    // its high byte down, so it is stored as 33 22 11 FF.
    StorePixel(source.view().pixel(1, 1), 0xFF112233u);  // top-right of the array's picture
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    // The caller's array replaces the image's pixels, and the result goes into the target, so out
    // stays without dimensions. With a width and height of 0 the target's own 4x4 is filled: the
    // array's top-right pixel reaches column 3.
    ASSERT_TRUE(image.ScaleForRender(out, source, &target, 0, 0, 2, 2, x, y, w, h));
    EXPECT_FALSE(out.isDimensioned());
    EXPECT_FALSE(source.isDimensioned());  // released
    EXPECT_EQ(testing::PixelAt(target, 3, 0), (Bgra{0x33, 0x22, 0x11, 0xFF}));
    EXPECT_EQ(testing::PixelAt(target, 0, 3), (Bgra{0, 0, 0, 0}));
}

}  // namespace
}  // namespace lantrix
