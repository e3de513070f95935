// The shared helpers: alpha classification, gray weights, regions from alpha, row widths, byte
// swapping, checked address arithmetic, picture objects and the export probe.
#include <gtest/gtest.h>

#include "imaging/cAlphaDIB.h"
#include "imaging/modAlphaImages.h"
#include "imaging/tests/ImageTestSupport.h"
#include "platform/gdi/Gdi.h"
#include "platform/runtime/VbError.h"

namespace lantrix {
namespace {

using testing::Bgra;
using testing::Picture;
namespace mai = modAlphaImages;

// Channels are listed blue, green, red, alpha, so {10, 10, 200, 128} in the cases below is a
// half-transparent red.
constexpr Bgra kOpaqueWhite{255, 255, 255, 255};
constexpr Bgra kClear{0, 0, 0, 0};

struct ClassifyCase {
    const char* name;
    Picture before;
    // 0 has the pixels scanned to decide the type. -1 declares the image opaque, so alpha 128
    // beside alpha 0 still ends as type 1.
    std::int32_t alphaTypeIn;
    // The expected result: 1 for no transparency, 6 for straight alpha, 7 for premultiplied alpha.
    // hasAlpha is true for 6 and 7 only.
    std::int32_t alphaType;
    bool hasAlpha;
    Picture premultiplied;  // the pixels after classification with premultiplication
};

class Classification : public ::testing::TestWithParam<ClassifyCase> {};

// Each case runs twice on a freshly filled image, because classification with premultiplication
// rewrites the pixels in place. Both passes must reach the same type and flag, while the scan-only
// pass must leave every pixel as it was.
TEST_P(Classification, DecidesAndPremultipliesOnRequest) {
    const ClassifyCase& c = GetParam();
    for (bool premultiply : {false, true}) {
        SCOPED_TRACE(premultiply ? "premultiplied" : "scan only");
        cAlphaDIB image;
        testing::Fill(image, c.before);
        // Starts as the opposite of the expected answer, so a call that never writes the flag
        // fails the test.
        bool hasAlpha = !c.hasAlpha;
        std::int32_t alphaType = c.alphaTypeIn;
        mai::ClassifyAlpha(image.Pixels(), premultiply, hasAlpha, alphaType);
        EXPECT_EQ(alphaType, c.alphaType);
        EXPECT_EQ(hasAlpha, c.hasAlpha);
        EXPECT_EQ(testing::Read(image), premultiply ? c.premultiplied : c.before);
    }
}

// One colour channel above its alpha makes the image straight: {3, 4, 3, 3} is type 6 because 4 >
// 3, while {3, 3, 3, 3} is type 7. Alpha 0 throughout is the exception and means opaque, whatever
// the colours. Premultiplying is channel * alpha / 255 rounded down: 200 * 128 / 255 = 100.4 gives
// 100, and 1 * 254 / 255 gives 0.
INSTANTIATE_TEST_SUITE_P(
    Pixels, Classification,
    ::testing::Values(
        ClassifyCase{"all_alpha_zero_becomes_opaque", {{{10, 20, 30, 0}, {0, 0, 0, 0}}}, 0, 1, false,
                     {{{10, 20, 30, 255}, {0, 0, 0, 255}}}},
        ClassifyCase{"all_opaque_is_no_alpha", {{{10, 20, 30, 255}, kOpaqueWhite}}, 0, 1, false,
                     {{{10, 20, 30, 255}, kOpaqueWhite}}},
        ClassifyCase{"forced_opaque_skips_the_scan", {{{200, 10, 10, 128}, kClear}}, -1, 1, false,
                     {{{200, 10, 10, 255}, {0, 0, 0, 255}}}},
        ClassifyCase{"premultiplied_half_gray_among_opaque", {{{100, 100, 100, 128}, kOpaqueWhite}}, 0, 7, true,
                     {{{100, 100, 100, 128}, kOpaqueWhite}}},
        ClassifyCase{"colour_above_alpha_is_straight", {{{10, 10, 200, 128}, kOpaqueWhite}}, 0, 6, true,
                     {{{5, 5, 100, 128}, kOpaqueWhite}}},
        ClassifyCase{"visible_colour_at_alpha_zero_then_opaque", {{{1, 0, 0, 0}, kOpaqueWhite}}, 0, 6, true,
                     {{kClear, kOpaqueWhite}}},
        ClassifyCase{"visible_colour_at_alpha_zero_then_partial", {{{0, 0, 9, 0}, {1, 1, 1, 40}}}, 0, 6, true,
                     {{kClear, {0, 0, 0, 40}}}},
        ClassifyCase{"premultiplication_rounds_down", {{{255, 1, 0, 1}, {1, 0, 0, 254}, {0, 0, 255, 255}}}, 0, 6,
                     true, {{{1, 0, 0, 1}, {0, 0, 0, 254}, {0, 0, 255, 255}}}},
        ClassifyCase{"one_pixel_clear", {{kClear}}, 0, 1, false, {{{0, 0, 0, 255}}}},
        ClassifyCase{"one_pixel_opaque", {{kOpaqueWhite}}, 0, 1, false, {{kOpaqueWhite}}},
        ClassifyCase{"one_pixel_premultiplied", {{{3, 3, 3, 3}}}, 0, 7, true, {{{3, 3, 3, 3}}}},
        ClassifyCase{"one_pixel_straight", {{{3, 4, 3, 3}}}, 0, 6, true, {{{0, 0, 0, 3}}}},
        ClassifyCase{"clear_and_opaque_mixed_is_premultiplied", {{kClear, kOpaqueWhite}, {kOpaqueWhite, kClear}}, 0,
                     7, true, {{kClear, kOpaqueWhite}, {kOpaqueWhite, kClear}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GrayScaleWeights, TableAndFallBack) {
    struct Row {
        std::int32_t formula;
        float r, g, b;
    };
    // Formula -1 gives full weight to all channels; the other rows each sum to 1. 9 and -2 are not
    // in the table and must return the weights of formula 0.
    for (const Row& row : {Row{-1, 1, 1, 1}, Row{0, 0.299f, 0.587f, 0.114f}, Row{1, 0.213f, 0.715f, 0.072f},
                           Row{2, 0.333f, 0.334f, 0.333f}, Row{3, 0.8f, 0.1f, 0.1f}, Row{4, 0.1f, 0.8f, 0.1f},
                           Row{5, 0.1f, 0.1f, 0.8f}, Row{6, 0.45f, 0.45f, 0.1f}, Row{7, 0.1f, 0.45f, 0.45f},
                           Row{9, 0.299f, 0.587f, 0.114f}, Row{-2, 0.299f, 0.587f, 0.114f}}) {
        SCOPED_TRACE(row.formula);
        const mai::GrayWeights w = mai::GrayScaleWeights(row.formula);
        EXPECT_EQ(w.red, row.r);
        EXPECT_EQ(w.green, row.g);
        EXPECT_EQ(w.blue, row.b);
    }
}

// The rectangles of a region, in the system's band order.
std::vector<RECT> RectsOf(HRGN region) {
    // Called without a buffer, GetRegionData returns the byte count needed, which varies with the
    // number of rectangles.
    const DWORD size = GetRegionData(region, 0, nullptr);
    // Rounded up to whole DWORDs, so the storage is aligned for the RGNDATA header: 48 bytes, a
    // 32-byte header and one rectangle, take 12 elements.
    std::vector<DWORD> buffer((size + 3) / 4);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    GetRegionData(region, size, data);
    std::vector<RECT> rects(data->rdh.nCount);
    std::memcpy(rects.data(), data->Buffer, rects.size() * sizeof(RECT));
    return rects;
}

// Comparing text lets a failed expectation print the coordinates. Right and bottom are exclusive,
// so the single pixel at 5, 7 reads "(5,7,6,8)".
std::string Describe(const std::vector<RECT>& rects) {
    std::string out;
    for (const RECT& r : rects)
        out += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom) + ")";
    return out;
}

// Owns the region it gets and deletes it once the rectangles are copied out. A null region becomes
// "none", which no real rectangle list can produce.
std::string RegionText(const cAlphaDIB& image, std::int32_t style) {
    HRGN region = mai::RegionFromMask(image, style);
    if (!region) return "none";
    std::string text = Describe(RectsOf(region));
    DeleteObject(region);
    return text;
}

TEST(RegionFromMask, StylesOverOneRow) {
    cAlphaDIB image;
    // Only row 1 has visible pixels, at x 0, 1 and 3. Style 2 keeps the gap at x 2 as two
    // rectangles, styles 0 and 1 span it, and style 3 yields no region.
    testing::Fill(image, {{kClear, kClear, kClear, kClear}, {kOpaqueWhite, kOpaqueWhite, kClear, kOpaqueWhite}});
    EXPECT_EQ(RegionText(image, 2), "(0,1,2,2)(3,1,4,2)");
    EXPECT_EQ(RegionText(image, 1), "(0,1,4,2)");
    EXPECT_EQ(RegionText(image, 0), "(0,1,4,2)");
    EXPECT_EQ(RegionText(image, 3), "none");
}

TEST(RegionFromMask, BoundingBoxOfOnePixel) {
    cAlphaDIB image;
    ASSERT_TRUE(image.InitializeDIB(10, 10));
    // Alpha 1 is the faintest visible value and must still count. Unequal x and y expose swapped
    // coordinates.
    testing::SetPixelAt(image, 5, 7, {1, 1, 1, 1});
    EXPECT_EQ(RegionText(image, 0), "(5,7,6,8)");
    EXPECT_EQ(RegionText(image, 2), "(5,7,6,8)");
}

TEST(RegionFromMask, ImageWithoutTransparencyIsItsRectangle) {
    cAlphaDIB image;
    ASSERT_TRUE(image.InitializeDIB(6, 3));  // all clear, but Alpha False says "no transparency"
    image.Alpha(false);
    // Style 7 gets the rectangle too: without transparency the style makes no difference here.
    for (std::int32_t style : {0, 1, 2, 7}) EXPECT_EQ(RegionText(image, style), "(0,0,6,3)");
}

// The same clear 6 x 3 image as above, but without the Alpha(false) call, so its zero alpha counts
// and the result is null rather than an empty region.
TEST(RegionFromMask, NothingVisibleGivesNoRegion) {
    cAlphaDIB image;
    ASSERT_TRUE(image.InitializeDIB(6, 3));
    for (std::int32_t style : {0, 1, 2}) EXPECT_EQ(RegionText(image, style), "none");
}

TEST(RegionFromMask, ManyRunsMakeOneRegion) {
    // 3000 x 2 of alternating visible and clear pixels: 3000 one-pixel rectangles.
    cAlphaDIB image;
    ASSERT_TRUE(image.InitializeDIB(3000, 2));
    for (std::int32_t y = 0; y < 2; ++y)
        for (std::int32_t x = y; x < 3000; x += 2) testing::SetPixelAt(image, x, y, kOpaqueWhite);
    HRGN region = mai::RegionFromMask(image, 2);
    ASSERT_NE(region, nullptr);
    const std::vector<RECT> rects = RectsOf(region);
    EXPECT_EQ(rects.size(), 3000u);
    EXPECT_TRUE(PtInRegion(region, 0, 0));
    EXPECT_FALSE(PtInRegion(region, 1, 0));
    EXPECT_TRUE(PtInRegion(region, 2999, 1));
    DeleteObject(region);
}

TEST(RegionFromRectSlices, SlicesShareTheirBoundaryAndJoinToTheWhole) {
    // 4500 rectangles in one column of rows: slices 2..2002, 2002..4002, 4002..4501.
    mai::RectList list(4502);
    // Rectangles start at index 2, so the last of the 4500 is at 4501. Widths cycle through 1, 2,
    // 3, which keeps neighbouring rows from merging; the widest reaches x 3, the bound passed
    // below.
    for (std::int32_t i = 0; i < 4500; ++i) list[static_cast<std::size_t>(i) + 2] = RECT{0, i, 1 + i % 3, i + 1};
    HRGN whole = mai::RegionFromRects(list, 2, 4501, 0, 3);
    HRGN sliced = mai::RegionFromRectSlices(list, 4501, 0, 3);
    ASSERT_NE(whole, nullptr);
    ASSERT_NE(sliced, nullptr);
    // Indexes 2002 and 4002 fall in two slices each. Adding the same rectangle twice leaves a
    // union unchanged, so the regions must be equal.
    EXPECT_TRUE(EqualRgn(whole, sliced));
    DeleteObject(whole);
    DeleteObject(sliced);
}

TEST(RegionFromRects, RefusesAWindowOutsideTheList) {
    mai::RectList list(4);
    list[2] = RECT{0, 0, 1, 1};
    // With four elements the usable indexes are 2 and 3. Here the start is one too low; in the
    // next call the end is one too high.
    EXPECT_EQ(mai::RegionFromRects(list, 1, 2, 0, 1), nullptr);
    EXPECT_EQ(mai::RegionFromRects(list, 2, 4, 0, 1), nullptr);
}

TEST(ModAlphaImages, RowWidthsSwapsAndAddresses) {
    // Arguments are bits per pixel and width; the result is bytes per row. 33 bits need two
    // DWORDs, so 8 bytes.
    EXPECT_EQ(mai::ByteAlignOnDword(1, 33), 8);
    EXPECT_EQ(mai::ByteAlignOnDword(24, 3), 12);
    EXPECT_EQ(mai::ByteAlignOnDword(32, 5), 20);
    EXPECT_EQ(mai::ByteAlignOnDword(8, 0), 0);
    // 32 bits times 2^30 pixels is 2^32 bytes, more than a 32-bit result can hold, so it must
    // throw rather than wrap to 0.
    EXPECT_THROW(mai::ByteAlignOnDword(32, 0x4000'0000), platform::VbError);

    EXPECT_EQ(mai::SwapLong(0x01020304u), 0x04030201u);
    EXPECT_EQ(mai::SwapLong(0x80000001u), 0x01000080u);

    // Addresses are unsigned 32-bit values: this sum wraps to 0, and the next crosses 0x80000000
    // without a signed overflow.
    EXPECT_EQ(mai::PointerAdd(0xFFFFFFF0u, 16), 0u);
    EXPECT_EQ(mai::PointerAdd(0x7FFFFFF0u, 32), 0x80000010u);
    EXPECT_EQ(mai::PointerAdd(0x10u, -16), 0u);
    EXPECT_EQ(mai::PointerAdd(0x10u, -15), 1u);
    EXPECT_EQ(mai::PointerAdd(0u, 0), 0u);
}

TEST(ModAlphaImages, ExportProbe) {
    EXPECT_TRUE(mai::DllHasFunction("libz.so.1", "crc32"));
    // The library is the one that just succeeded, so loading it is not enough: the name must be
    // exported.
    EXPECT_FALSE(mai::DllHasFunction("libz.so.1", "GdiplusStartup"));
    EXPECT_FALSE(mai::DllHasFunction("gdiplus.dll", "GdiplusStartup"));
}

TEST(ModAlphaImages, PictureObjects) {
    // A 2 x 1 BMP of 24 bits: the system picture loader decodes it.
    const std::vector<std::uint8_t> bmp = {
        'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                      // file header
        40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 8, 0,  // info header
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                //
        0, 0, 255, 255, 0, 0, 0, 0};                                        // red, blue, padding
    // Three leading bytes that are no BMP signature make the load succeed only if the offset is
    // honoured.
    std::vector<std::uint8_t> framed = {9, 9, 9};
    framed.insert(framed.end(), bmp.begin(), bmp.end());
    platform::Ref<platform::IPictureDisp> picture = mai::PictureFromBytes(framed, 3, static_cast<std::int64_t>(bmp.size()));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Type(), PICTYPE_BITMAP);
    EXPECT_EQ(picture->pixelSize().cx, 2);

    EXPECT_FALSE(mai::PictureFromBytes(framed, 3, static_cast<std::int64_t>(bmp.size()) + 1));  // past the end
    // A negative offset and, below, a window that lies inside the array but starts with the filler
    // bytes both give an empty reference instead of an exception.
    EXPECT_FALSE(mai::PictureFromBytes(framed, -1, 4));
    EXPECT_FALSE(mai::PictureFromBytes(framed, 0, 10));  // no picture

    HBITMAP bitmap = CreateBitmap(3, 2, 1, 32, nullptr);
    platform::Ref<platform::IPictureDisp> wrapped = mai::PictureFromHandle(bitmap, 1);
    ASSERT_TRUE(wrapped);
    // The picture must hand back the very handle it was given, not that of a copy.
    EXPECT_EQ(wrapped->Handle(), static_cast<HANDLE>(bitmap));
    EXPECT_FALSE(mai::PictureFromHandle(nullptr, 2));
}

}  // namespace
}  // namespace lantrix
