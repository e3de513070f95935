// Pixel access: single pixels, byte arrays in every layout, the alpha mask, regions, the fitted
// size, copies and resizing (ImageMagick's sampling as the reference for the own scaler).
#include <gtest/gtest.h>

#include "imaging/cAlphaDIB.h"
#include "imaging/tests/ImageTestSupport.h"
#include "platform/gdi/Gdi.h"

namespace lantrix {
namespace {

using testing::Bgra;
using testing::Picture;

// GetPixel gives -1 for a position outside the image and when there is no image at all, and it
// then sets the alpha output to 0 instead of leaving the caller's 7. A plain 0 is a valid answer:
// a fresh 3 x 2 image is all clear, so (2, 1), its last pixel, reads as 0.
TEST(GetPixel, OutsideTheImageIsMinusOne) {
    cAlphaDIB image;
    std::int32_t alpha = 7;
    EXPECT_EQ(image.GetPixel(0, 0, &alpha), -1);
    EXPECT_EQ(alpha, 0);
    ASSERT_TRUE(image.InitializeDIB(3, 2));
    EXPECT_EQ(image.GetPixel(-1, 0), -1);
    EXPECT_EQ(image.GetPixel(3, 0), -1);
    EXPECT_EQ(image.GetPixel(0, 2), -1);
    EXPECT_EQ(image.GetPixel(2, 1), 0);
}

TEST(GetPixel, StraightOrAsStored) {
    cAlphaDIB image;
    testing::Fill(image, {{{0, 0, 0, 0}, {40, 20, 10, 128}}});
    std::int32_t alpha = 0;
    // The stored colours are premultiplied, so a straight read divides the alpha out and rounds
    // down: red 10 * 255 / 128 = 19.9 gives 19, green 20 gives 39 and blue 40 gives 79. Red sits
    // in the low byte of the result and blue in the third.
    EXPECT_EQ(image.GetPixel(1, 0, &alpha), 19 + 39 * 256 + 79 * 65536);
    EXPECT_EQ(alpha, 128);
    // With the last argument true the stored bytes come back undivided.
    EXPECT_EQ(image.GetPixel(1, 0, &alpha, true), 10 + 20 * 256 + 40 * 65536);
    EXPECT_EQ(image.GetPixel(0, 0, &alpha), 0);
    EXPECT_EQ(alpha, 0);
}

// SetPixel takes a colour with red in the low byte, stores it premultiplied and returns the
// address of the pixel written, or null if it wrote nothing. A pixel that is not opaque also
// switches the image's Alpha flag on, which is why the flag is turned off first.
TEST(SetPixel, PremultipliesAndMarksTransparency) {
    cAlphaDIB image;
    EXPECT_EQ(image.SetPixel(0, 0, 255), nullptr);  // no image
    ASSERT_TRUE(image.InitializeDIB(2, 2));
    image.Alpha(false);
    std::uint8_t* p = image.SetPixel(1, 0, 0x0000FF, 128);
    ASSERT_NE(p, nullptr);
    // Rows lie bottom first in memory, so y = 0 of a 2-row image is memory row 1. The stored red
    // is 255 * 128 / 255 = 128.
    EXPECT_EQ(p, image.Pixels().pixel(1, 1));
    EXPECT_EQ(testing::PixelAt(image, 1, 0), (Bgra{0, 0, 128, 128}));
    EXPECT_TRUE(image.Alpha());

    image.SetPixel(0, 0, 0x0000FF, 128, true);  // 255 exceeds 128: scaled as well
    EXPECT_EQ(testing::PixelAt(image, 0, 0), (Bgra{0, 0, 128, 128}));
    // The last argument says the colour is premultiplied already. That is believed only while no
    // channel exceeds the alpha: here the largest is 0x60 = 96, below 128, so the three bytes are
    // stored as given.
    image.SetPixel(0, 1, 0x204060, 128, true);  // within the alpha: kept
    EXPECT_EQ(testing::PixelAt(image, 0, 1), (Bgra{0x20, 0x40, 0x60, 128}));
    // Alpha 0 clears the whole pixel, whatever colour came with it.
    image.SetPixel(1, 1, 0x123456, 0);
    EXPECT_EQ(testing::PixelAt(image, 1, 1), Bgra{});

    // An alpha outside 0 to 255 or a position outside the image is refused, and the read below
    // shows that the earlier pixel was not touched.
    EXPECT_EQ(image.SetPixel(0, 0, 1, 256), nullptr);
    EXPECT_EQ(image.SetPixel(0, 0, 1, -1), nullptr);
    EXPECT_EQ(image.SetPixel(2, 0, 1), nullptr);
    EXPECT_EQ(testing::PixelAt(image, 0, 0), (Bgra{0, 0, 128, 128}));

    image.Alpha(false);
    image.SetPixel(0, 0, 0xFFFFFF, 255);  // opaque never clears the flag, nor sets it
    EXPECT_FALSE(image.Alpha());
    EXPECT_EQ(testing::PixelAt(image, 0, 0), (Bgra{255, 255, 255, 255}));
}

// A 5 x 2 image: the top row a gradient, the bottom row half transparent.
Picture Sample() {
    // Colours are premultiplied blue, green, red, alpha, and none exceeds its alpha. The lower row
    // covers the special cases: half clear, fully clear, full colour at alpha 64 and at alpha 1,
    // and opaque black.
    return {{{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}, {10, 11, 12, 255}, {13, 14, 15, 255}},
            {{40, 20, 10, 128}, {0, 0, 0, 0}, {64, 64, 64, 64}, {1, 1, 1, 1}, {0, 0, 0, 255}}};
}

// With the default arguments the result is a two-dimensional array in the image's own layout, 5
// pixels * 4 bytes = 20 per row, so it can be compared with the pixel memory byte for byte.
TEST(GetDIBbits, DefaultsCopyThePixelMemory) {
    cAlphaDIB image;
    testing::Fill(image, Sample());
    ByteArray2D out;
    ASSERT_TRUE(image.GetDIBbits(out));
    EXPECT_EQ(out.dimensions, 2);
    EXPECT_EQ(out.rowBytes, 20);
    EXPECT_EQ(out.rows, 2);
    EXPECT_EQ(0, std::memcmp(out.bytes.data(), image.BitsPointer(), 40));
}

// The fields follow the order of GetDIBbits' own arguments. A w or h of 0 means up to the edge of
// the image, y counts from the top row even if the output is bottom-up, and rowBytes includes the
// padding.
struct LayoutCase {
    const char* name;
    bool as2d, bgr, bits32, aligned, bottomUp;
    std::int32_t x, y, w, h;
    bool premultiplied;
    std::int32_t rowBytes, rows;
    std::vector<std::uint8_t> expected;  // the whole array
};

class GetDIBbitsLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(GetDIBbitsLayouts, GivesTheBytesAsked) {
    const LayoutCase& c = GetParam();
    cAlphaDIB image;
    testing::Fill(image, Sample());
    ByteArray2D out;
    ASSERT_TRUE(image.GetDIBbits(out, c.as2d, c.bgr, c.bits32, c.aligned, c.bottomUp, c.x, c.y, c.w, c.h,
                                 c.premultiplied));
    EXPECT_EQ(out.dimensions, c.as2d ? 2 : 1);
    // A one-dimensional result is checked by its total length alone; the row size and row count
    // are compared for two-dimensional ones.
    EXPECT_EQ(static_cast<std::int32_t>(out.bytes.size()), c.rowBytes * c.rows);
    if (c.as2d) {
        EXPECT_EQ(out.rowBytes, c.rowBytes);
        EXPECT_EQ(out.rows, c.rows);
    }
    EXPECT_EQ(out.bytes, c.expected);
}

// Aligned rows are padded with zeros to a multiple of 4: five 24-bit pixels take 15 bytes and
// become 16. The straight case divides the alpha out, so blue 40 at alpha 128 gives 79, and 64 at
// alpha 64 gives 255. The last case asks for 9 x 9 pixels from (3, 1) and gets the 2 x 1 that
// exist, 8 bytes.
INSTANTIATE_TEST_SUITE_P(
    Layouts, GetDIBbitsLayouts,
    ::testing::Values(
        LayoutCase{"bgr24_aligned_pads_rows", true, true, false, true, true, 0, 0, 0, 0, true, 16, 2,
                   {40, 20, 10, 0, 0, 0, 64, 64, 64, 1, 1, 1, 0, 0, 0, 0,  // bottom row first
                    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0}},
        LayoutCase{"rgb24_top_down_unaligned", false, false, false, false, false, 0, 0, 0, 0, true, 15, 2,
                   {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13,  //
                    10, 20, 40, 0, 0, 0, 64, 64, 64, 1, 1, 1, 0, 0, 0}},
        LayoutCase{"straight_alpha_region", true, true, true, true, false, 0, 1, 4, 0, false, 16, 1,
                   {79, 39, 19, 128, 0, 0, 0, 0, 255, 255, 255, 64, 255, 255, 255, 1}},
        LayoutCase{"region_cut_at_the_edges", true, true, true, true, true, 3, 1, 9, 9, true, 8, 1,
                   {1, 1, 1, 1, 0, 0, 0, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

// The array is filled with a known size and byte first, so the checks at the end show that a
// refused call neither resizes nor clears it. Refused are an image without pixels, a negative
// start and a start at or past the right or lower edge.
TEST(GetDIBbits, RefusalsLeaveTheArrayAlone) {
    cAlphaDIB image;
    ByteArray2D out;
    out.Dimension(3, 1);
    out.bytes[0] = 9;
    EXPECT_FALSE(image.GetDIBbits(out));
    testing::Fill(image, Sample());
    EXPECT_FALSE(image.GetDIBbits(out, true, true, true, true, true, -1, 0));
    EXPECT_FALSE(image.GetDIBbits(out, true, true, true, true, true, 0, 2));  // starts below the image
    EXPECT_FALSE(image.GetDIBbits(out, true, true, true, true, true, 5, 0));
    EXPECT_EQ(out.bytes[0], 9);
    EXPECT_EQ(out.rowBytes, 3);
}

// 24-bit data carries no alpha, so the pixels written get alpha 255 and the image's Alpha flag
// ends up off. The bottom row comes first in the array, hence 7 to 12 appear in the top row of the
// picture.
TEST(SetDIBbits, TwentyFourBitsIntoABlankImageMakeItOpaque) {
    cAlphaDIB image;
    ASSERT_TRUE(image.InitializeDIB(2, 2));
    ByteArray2D in;
    ASSERT_TRUE(in.Dimension(8, 2));  // aligned rows of 6 bytes + 2 padding, bottom row first
    const std::uint8_t bottom[6] = {1, 2, 3, 4, 5, 6}, top[6] = {7, 8, 9, 10, 11, 12};
    std::memcpy(in.bytes.data(), bottom, 6);
    std::memcpy(in.bytes.data() + 8, top, 6);
    ASSERT_TRUE(image.SetDIBbits(in, true, false));
    EXPECT_FALSE(image.Alpha());
    EXPECT_EQ(testing::Read(image), (Picture{{{7, 8, 9, 255}, {10, 11, 12, 255}}, {{1, 2, 3, 255}, {4, 5, 6, 255}}}));
}

TEST(SetDIBbits, StraightRgbaTopDownIsPremultiplied) {
    cAlphaDIB image;
    ASSERT_TRUE(image.InitializeDIB(2, 1));
    ByteArray2D in;
    ASSERT_TRUE(in.Dimension(8, 1, true));
    // Red comes first here. After the swap to blue first and the scaling by 128 / 255, rounded
    // down, 200, 100, 50 become 100, 50, 25; the opaque pixel keeps its colours.
    const std::uint8_t rgba[8] = {200, 100, 50, 128, 9, 9, 9, 255};
    std::memcpy(in.bytes.data(), rgba, 8);
    ASSERT_TRUE(image.SetDIBbits(in, false, true, true, false));
    EXPECT_TRUE(image.Alpha());
    EXPECT_EQ(testing::Read(image), (Picture{{{25, 50, 100, 128}, {9, 9, 9, 255}}}));
}

// The array must have as many rows as the image even if the region is smaller: 99 rows are refused
// for a 100-row image although only 10 rows are to be written.
TEST(SetDIBbits, ARegionStillNeedsRowsForTheWholeImage) {
    cAlphaDIB image;
    testing::Fill(image, std::vector<std::vector<Bgra>>(100, std::vector<Bgra>(2, Bgra{1, 1, 1, 255})));
    ByteArray2D small, enough;
    ASSERT_TRUE(small.Dimension(8, 99));
    ASSERT_TRUE(enough.Dimension(8, 100));
    // Opaque black stands out against the image's near-black 1, 1, 1, so the checks on rows 9, 10,
    // 19 and 20 show that exactly rows 10 to 19 changed, over the full width as w is 0.
    for (std::size_t i = 0; i < enough.bytes.size(); i += 4) enough.bytes[i + 3] = 255;
    EXPECT_FALSE(image.SetDIBbits(small, true, true, true, true, 0, 10, 0, 10));
    ASSERT_TRUE(image.SetDIBbits(enough, true, true, true, true, 0, 10, 0, 10));
    EXPECT_EQ(testing::PixelAt(image, 0, 9), (Bgra{1, 1, 1, 255}));
    EXPECT_EQ(testing::PixelAt(image, 0, 10), (Bgra{0, 0, 0, 255}));
    EXPECT_EQ(testing::PixelAt(image, 1, 19), (Bgra{0, 0, 0, 255}));
    EXPECT_EQ(testing::PixelAt(image, 1, 20), (Bgra{1, 1, 1, 255}));

    ByteArray2D none;
    EXPECT_FALSE(image.SetDIBbits(none));
    EXPECT_FALSE(image.SetDIBbits(enough, true, true, true, true, -1));
}

// The flags match the straight RGBA test above, yet here the bytes are premultiplied already and
// no colour exceeds its alpha, so they must come back unscaled. Reading and writing have to agree
// on the red-first order and the top-down rows.
TEST(SetDIBbits, RoundTripsWhatGetDIBbitsGives) {
    cAlphaDIB image, copy;
    testing::Fill(image, Sample());
    ASSERT_TRUE(copy.InitializeDIB(5, 2));
    ByteArray2D bytes;
    ASSERT_TRUE(image.GetDIBbits(bytes, false, false, true, true, false));
    ASSERT_TRUE(copy.SetDIBbits(bytes, false, true, true, false));
    EXPECT_EQ(testing::Read(copy), Sample());
}

TEST(GetAlphaMask, OneBytePerPixel) {
    cAlphaDIB image;
    testing::Fill(image, Sample());
    ByteArray2D mask;
    ASSERT_TRUE(image.GetAlphaMask(mask));
    // One byte per pixel makes rows of 5, padded to 8, with the bottom row first.
    EXPECT_EQ(mask.rowBytes, 8);
    EXPECT_EQ(mask.bytes, (std::vector<std::uint8_t>{128, 0, 64, 1, 255, 0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0}));
    // The flags now ask for a flat, top-down, unpadded array. Starting at (1, 1) leaves the last
    // four alphas of the lower row.
    ASSERT_TRUE(image.GetAlphaMask(mask, false, false, false, 1, 1));
    EXPECT_EQ(mask.dimensions, 1);
    EXPECT_EQ(mask.bytes, (std::vector<std::uint8_t>{0, 64, 1, 255}));
    EXPECT_FALSE(image.GetAlphaMask(mask, true, true, true, 0, -1));
}

TEST(CreateRegion, MovedByItsOffset) {
    cAlphaDIB image;
    EXPECT_EQ(image.CreateRegion(), nullptr);
    testing::Fill(image, Sample());
    EXPECT_EQ(image.CreateRegion(3), nullptr);
    // The region is the caller's to delete. Mode 2 leaves out clear pixels alone: image pixel (1,
    // 1), alpha 0, is outside at (11, 21), while (3, 1) with alpha 1 is inside at (13, 21). The
    // box is the 5 x 2 image moved by (10, 20).
    HRGN region = image.CreateRegion(2, 10, 20);
    ASSERT_NE(region, nullptr);
    RECT box;
    GetRgnBox(region, &box);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 20);
    EXPECT_EQ(box.right, 15);
    EXPECT_EQ(box.bottom, 22);
    EXPECT_FALSE(PtInRegion(region, 11, 21));  // the clear pixel
    EXPECT_TRUE(PtInRegion(region, 13, 21));
    DeleteObject(region);
}

// Mode 0 fits the image into the target with its proportions kept, enlarging if needed: 32 x 16
// into 64 x 64 takes the smaller ratio, 2, and gives 64 x 32. Mode 1 does the same but never
// enlarges, so 32 x 24 into 16 x 16 halves to 16 x 12. Mode 2 takes the target size as it is, and
// mode 3 keeps the image's size.
TEST(ScaleImage, FitsStretchesOrKeeps) {
    struct Row {
        std::int32_t w, h, destW, destH, mode, newW, newH;
    };
    for (const Row& r : {Row{32, 16, 64, 64, 1, 32, 16}, Row{32, 16, 64, 64, 0, 64, 32}, Row{32, 16, 64, 64, 2, 64, 64},
                         Row{32, 16, 64, 64, 3, 32, 16}, Row{32, 24, 16, 16, 1, 16, 12}, Row{3, 3, 1, 1, 1, 1, 1},
                         Row{3, 3, 2, 9, 0, 2, 2}}) {
        cAlphaDIB image;
        ASSERT_TRUE(image.InitializeDIB(r.w, r.h));
        std::int32_t newW = -1, newH = -1;
        image.ScaleImage(r.destW, r.destH, newW, newH, r.mode);
        EXPECT_EQ(newW, r.newW) << r.w << "x" << r.h << " mode " << r.mode;
        EXPECT_EQ(newH, r.newH) << r.w << "x" << r.h << " mode " << r.mode;
    }
    // Without an image the two outputs keep the caller's values.
    cAlphaDIB empty;
    std::int32_t newW = 5, newH = 6;
    empty.ScaleImage(10, 10, newW, newH);
    EXPECT_EQ(newW, 5);
    EXPECT_EQ(newH, 6);
}

// CopyImageTo creates the target object if the pointer is empty. Pixels, type, alpha flag, token
// and interpolation setting go along; the kept original bytes follow only if the last argument is
// true. An empty source creates no target.
TEST(CopyImageTo, MakesTheTargetAndCopiesExactly) {
    cAlphaDIB image;
    testing::Fill(image, Sample());
    image.ImageType(ImageTypes::Png);
    image.gdiToken(42);
    image.HighQualityInterpolation(true);
    image.SetOriginalFormat(std::vector<std::uint8_t>{1, 2, 3});
    std::unique_ptr<cAlphaDIB> copy;
    image.CopyImageTo(copy);
    ASSERT_TRUE(copy);
    EXPECT_EQ(0, std::memcmp(copy->BitsPointer(), image.BitsPointer(), 40));
    EXPECT_EQ(copy->ImageType(), ImageTypes::Png);
    EXPECT_TRUE(copy->Alpha());
    EXPECT_EQ(copy->gdiToken(), 42u);
    EXPECT_TRUE(copy->HighQualityInterpolation());
    EXPECT_TRUE(copy->OriginalBytes().empty());

    image.CopyImageTo(copy, 0, 0, true);
    EXPECT_EQ(copy->OriginalBytes(), (std::vector<std::uint8_t>{1, 2, 3}));

    cAlphaDIB empty;
    std::unique_ptr<cAlphaDIB> none;
    empty.CopyImageTo(none);
    EXPECT_FALSE(none);
}

TEST(CopyImageTo, AnotherSizeGoesThroughTheOwnScaler) {
    const Picture source = testing::Gradient(4, 3);
    cAlphaDIB image;
    testing::Fill(image, source);
    // Turning AlphaBlend off sends the copy through the image's own scaler. It picks source pixels
    // without blending, as -sample does, so the results can be compared exactly.
    image.isAlphaBlendFriendly(false);
    std::unique_ptr<cAlphaDIB> copy;
    image.CopyImageTo(copy, 8, 6);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Width(), 8);
    const std::optional<Picture> magick = testing::MagickTransform(source, {"-sample", "200%"}, 8, 6);
    if (!magick) GTEST_SKIP() << "ImageMagick's convert is not available";
    EXPECT_EQ(testing::Read(*copy), *magick);
}

TEST(CopyImageTo, EnlargedCopyThroughAlphaBlend) {
    // The default path here (AlphaBlend allowed, no high quality): an enlarged copy keeps every
    // source pixel's colour where the platform's stretch lands exactly.
    const Picture source = testing::Gradient(2, 2);
    cAlphaDIB image;
    testing::Fill(image, source);
    ASSERT_TRUE(image.isAlphaBlendFriendly());
    std::unique_ptr<cAlphaDIB> copy;
    image.CopyImageTo(copy, 4, 4);
    ASSERT_TRUE(copy);
    EXPECT_EQ(testing::PixelAt(*copy, 0, 0), source[0][0]);
    EXPECT_EQ(testing::PixelAt(*copy, 3, 3), source[1][1]);
    // GDI lets a bitmap be selected into one device context at a time, so neither image may stay
    // selected once the copy is done.
    EXPECT_FALSE(copy->isSelectedInOwnDC());
    EXPECT_FALSE(image.isSelectedInOwnDC());
}

TEST(Resize, InPlaceKeepingTypeAlphaAndKeptBytes) {
    cAlphaDIB image;
    EXPECT_FALSE(image.Resize(2, 2));
    const Picture source = testing::Gradient(3, 2);
    testing::Fill(image, source);
    image.isAlphaBlendFriendly(false);
    image.ImageType(ImageTypes::Gif);
    image.Alpha(false);
    image.SetOriginalFormat(std::vector<std::uint8_t>{7});
    const std::uint8_t* before = image.BitsPointer();
    // A 0 stands for the current width or height. As 3 x 2 is the size already, the call succeeds
    // and even the pixel memory stays the same.
    EXPECT_TRUE(image.Resize(0, 2));  // the current size: nothing changes
    EXPECT_EQ(image.BitsPointer(), before);
    EXPECT_EQ(testing::Read(image), source);

    // The width grows from 3 to 9, the 300% given to the reference, and the 0 keeps the height of
    // 2. Type, alpha flag and kept bytes must survive the change of bitmap.
    ASSERT_TRUE(image.Resize(9, 0));
    EXPECT_EQ(image.Width(), 9);
    EXPECT_EQ(image.Height(), 2);
    EXPECT_EQ(image.ImageType(), ImageTypes::Gif);
    EXPECT_FALSE(image.Alpha());
    EXPECT_EQ(image.OriginalBytes(), std::vector<std::uint8_t>{7});
    const std::optional<Picture> magick = testing::MagickTransform(source, {"-sample", "300%x100%"}, 9, 2);
    if (!magick) GTEST_SKIP() << "ImageMagick's convert is not available";
    EXPECT_EQ(testing::Read(image), *magick);
}

TEST(Resize, MirroredInPlace) {
    const Picture source = testing::Gradient(4, 2);
    cAlphaDIB image;
    testing::Fill(image, source);
    // A negative width mirrors the image left to right. Its amount equals the current width, so
    // the sign alone has to prevent the shortcut for an unchanged size.
    ASSERT_TRUE(image.Resize(-4, 2));
    const std::optional<Picture> magick = testing::MagickTransform(source, {"-flop"}, 4, 2);
    if (!magick) GTEST_SKIP() << "ImageMagick's convert is not available";
    EXPECT_EQ(testing::Read(image), *magick);
}

}  // namespace
}  // namespace lantrix
