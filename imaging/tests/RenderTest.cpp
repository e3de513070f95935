// Drawing: the own blender's per-pixel rules (constant alpha, gray), its clipping into images and
// device contexts, mirroring (ImageMagick's flop and flip as the reference), and Render's
// normalisation and choice of path (AlphaBlend, GDI+ through the recording stand-in, own).
#include <gtest/gtest.h>

#include "imaging/PixelBudget.h"
#include "imaging/cAlphaDIB.h"
#include "imaging/tests/ImageTestSupport.h"
#include "imaging/tests/RecordingGdiplus.h"
#include "platform/gdi/Gdi.h"

namespace lantrix {
namespace {

using testing::Bgra;
using testing::Picture;

// Checks drawing by comparing pixels on two kinds of target: a destination image, read back with
// its alpha, and a memory DC, read back as colours only. Most tests fill an image, choose its
// drawing path, call Render and compare single pixels or whole pictures. Turning off the image's
// AlphaBlend friendliness leads to the own blender, provided GDI+ isn't available. Where the
// choice of path is itself the subject, a recording GDI+ is installed before the image is created,
// and its call list shows whether GDI+ was used. Expected values follow integer arithmetic that
// rounds down, so they are exact, without tolerance.
constexpr Bgra kWhite{255, 255, 255, 255};
// Colours are premultiplied: full red at alpha 128 is stored as 128, not 255.
constexpr Bgra kHalfRed{0, 0, 128, 128};

// A memory DC showing a 32-bit bitmap filled with one colour.
class Canvas {
public:
    Canvas(int width, int height, COLORREF fill) {
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateCompatibleBitmap(nullptr, width, height);
        previous_ = SelectObject(dc_, reinterpret_cast<HGDIOBJ>(bitmap_));
        RECT all{0, 0, width, height};
        // FillRect doesn't leave the brush selected in the DC, so it can be deleted right after
        // the fill.
        HBRUSH brush = CreateSolidBrush(fill);
        FillRect(dc_, &all, brush);
        DeleteObject(brush);
    }
    ~Canvas() {
        // The order matters: a bitmap can't be deleted while it is selected into a DC, so the
        // original one goes back first.
        SelectObject(dc_, previous_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    // A COLORREF has no alpha, so comparisons through a canvas check colour only. GetPixel also
    // fails for points outside the DC's clip region.
    COLORREF at(int x, int y) const { return ::GetPixel(dc_, x, y); }

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

// An image whose drawing takes the own path (no AlphaBlend, GDI+ absent).
void OwnPath(cAlphaDIB& image) { image.isAlphaBlendFriendly(false); }

// Draws `source` over a destination image of `under`, through the own blender.
Picture BlendOver(const Picture& source, const Picture& under, std::int32_t opacity, std::int32_t gray,
                  std::int32_t destX = 0, std::int32_t destY = 0) {
    cAlphaDIB image, dest;
    testing::Fill(image, source);
    testing::Fill(dest, under);
    OwnPath(image);
    // Render refuses a null DC even when it draws into an image, so some DC has to be passed. Its
    // size of 1 x 1 doesn't limit what reaches `dest`.
    Canvas anyDC(1, 1, 0);
    // The zero sizes select the whole source at its own size. The result isn't checked here, so a
    // refused draw would show up as `under` coming back unchanged.
    image.Render(anyDC.dc(), destX, destY, 0, 0, 0, 0, 0, 0, opacity, true, true, &dest, gray);
    return testing::Read(dest);
}

// One pixel drawn over another. A gray of -1 keeps the colours and 0 turns the result gray.
// `under` must be opaque, because the same row also runs on a device context, where its alpha
// can't be represented.
struct BlendCase {
    const char* name;
    Bgra source;
    Bgra under;
    std::int32_t opacity;
    std::int32_t gray;
    Bgra result;
};

class BlendRules : public ::testing::TestWithParam<BlendCase> {};

TEST_P(BlendRules, IntoAnImage) {
    const BlendCase& c = GetParam();
    EXPECT_EQ(BlendOver({{c.source}}, {{c.under}}, c.opacity, c.gray)[0][0], c.result);
}

TEST_P(BlendRules, IntoADeviceContext) {
    const BlendCase& c = GetParam();
    cAlphaDIB image;
    testing::Fill(image, {{c.source}});
    OwnPath(image);
    // Larger than the single pixel drawn at (1, 1), so that its neighbours can show that nothing
    // was written outside the area.
    Canvas canvas(3, 3, RGB(c.under.r, c.under.g, c.under.b));
    ASSERT_TRUE(image.Render(canvas.dc(), 1, 1, 0, 0, 0, 0, 0, 0, c.opacity, true, true, nullptr, c.gray));
    EXPECT_EQ(canvas.at(1, 1), RGB(c.result.r, c.result.g, c.result.b));
    EXPECT_EQ(canvas.at(0, 0), RGB(c.under.r, c.under.g, c.under.b));
    EXPECT_EQ(canvas.at(2, 1), RGB(c.under.r, c.under.g, c.under.b));
}

// Opacity becomes a constant alpha of 255 * opacity / 100, so 50 gives 127. Half red then shrinks
// to 128 * 127 / 255 = 63, leaving 255 - 63 = 192 of the white: blue and green are 192, red is 63
// + 192 = 255. Gray weighs red, green and blue by about 0.299, 0.587 and 0.114 and rounds down:
// the mixed row gives 59.8 + 88.05 + 11.4, stored as 159. The names become test names, so they
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Pixels, BlendRules,
    ::testing::Values(BlendCase{"opaque_copies", {1, 2, 3, 255}, kWhite, 100, -1, {1, 2, 3, 255}},
                      BlendCase{"half_red_over_white", kHalfRed, kWhite, 100, -1, {127, 127, 255, 255}},
                      BlendCase{"half_red_over_white_at_half_opacity", kHalfRed, kWhite, 50, -1, {192, 192, 255, 255}},
                      BlendCase{"transparent_leaves_the_destination", {0, 0, 0, 0}, {5, 6, 7, 255}, 100, 0,
                                {5, 6, 7, 255}},
                      BlendCase{"transparent_at_half_opacity", {0, 0, 0, 0}, {5, 6, 7, 255}, 50, -1, {5, 6, 7, 255}},
                      BlendCase{"gray_red", {0, 0, 255, 255}, kWhite, 100, 0, {76, 76, 76, 255}},
                      BlendCase{"gray_green", {0, 255, 0, 255}, kWhite, 100, 0, {149, 149, 149, 255}},
                      BlendCase{"gray_blue", {255, 0, 0, 255}, kWhite, 100, 0, {29, 29, 29, 255}},
                      BlendCase{"gray_white", kWhite, {0, 0, 0, 255}, 100, 0, kWhite},
                      BlendCase{"gray_mixed", {100, 150, 200, 255}, kWhite, 100, 0, {159, 159, 159, 255}},
                      BlendCase{"gray_after_blending", kHalfRed, kWhite, 100, 0, {165, 165, 165, 255}},
                      BlendCase{"opaque_at_half_opacity", {0, 0, 200, 255}, {0, 0, 0, 255}, 50, -1, {0, 0, 99, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OwnBlender, AlphaIsBlendedInImages) {
    EXPECT_EQ(BlendOver({{kHalfRed}}, {{Bgra{}}}, 100, -1)[0][0], kHalfRed);
    // The destination keeps 255 - 128 = 127 parts of its alpha: 100 * 127 / 255 = 49, and 128 + 49
    // = 177.
    EXPECT_EQ(BlendOver({{kHalfRed}}, {{Bgra{0, 0, 0, 100}}}, 100, -1)[0][0], (Bgra{0, 0, 128, 177}));
}

// A 4 x 4 source placed at (1, 1) meets a destination 3 wide and 2 high, so only two pixels of its
// first row land inside.
TEST(OwnBlender, DestinationImageSmallerThanTheAreaIsWrittenOnlyWithin) {
    const Picture source(4, std::vector<Bgra>(4, Bgra{1, 2, 3, 255}));
    const Picture under(2, std::vector<Bgra>(3, Bgra{}));
    const Picture out = BlendOver(source, under, 100, -1, 1, 1);
    EXPECT_EQ(out, (Picture{{Bgra{}, Bgra{}, Bgra{}}, {Bgra{}, Bgra{1, 2, 3, 255}, Bgra{1, 2, 3, 255}}}));
}

TEST(OwnBlender, NegativeDestinationSkipsTheFirstSourceColumns) {
    Picture source = testing::Gradient(5, 1);
    const Picture under(1, std::vector<Bgra>(5, Bgra{}));
    // Columns 0 to 2 fall left of the destination, so source column 3 lands at 0 and column 4 at
    // 1. The other pixels keep their value.
    const Picture out = BlendOver(source, under, 100, -1, -3, 0);
    EXPECT_EQ(out[0][0], source[0][3]);
    EXPECT_EQ(out[0][1], source[0][4]);
    EXPECT_EQ(out[0][2], Bgra{});
}

TEST(OwnBlender, NothingLeftToDrawIsRefused) {
    cAlphaDIB image, dest;
    testing::Fill(image, testing::Gradient(2, 2));
    ASSERT_TRUE(dest.InitializeDIB(2, 2));
    OwnPath(image);
    Canvas anyDC(1, 1, 0);
    // Both calls miss the 2 x 2 destination entirely: one starts beyond its right edge, the other
    // ends exactly at its left edge, at -2 + 2 = 0.
    EXPECT_FALSE(image.Render(anyDC.dc(), 5, 0, 0, 0, 0, 0, 0, 0, 100, true, true, &dest));
    EXPECT_FALSE(image.Render(anyDC.dc(), -2, 0, 0, 0, 0, 0, 0, 0, 100, true, true, &dest));
}

TEST(MirrorForRender, LeftToRightReadsTheMirroredPicture) {
    cAlphaDIB image;
    testing::Fill(image, testing::Gradient(10, 2));
    // A negative width asks for a mirrored read. srcX then counts in the mirrored picture, so
    // column 1 of 10 is source column 8.
    std::int32_t srcX = 1, srcY = 0, w = -4, h = 2;
    ByteArray2D out;
    image.MirrorForRender(srcX, srcY, 4, 2, w, h, out, nullptr);
    // The position and size are rewritten to describe `out`, which holds just the mirrored part. A
    // caller must use these new values with it, not the ones it passed in.
    EXPECT_EQ(srcX, 0);
    EXPECT_EQ(w, 4);
    ASSERT_TRUE(out.isDimensioned());
    const PixelView v = out.view();
    for (std::int32_t x = 0; x < 4; ++x) EXPECT_EQ(v.pixel(x, 1)[kBlue], 8 - x);  // columns 8, 7, 6, 5
}

TEST(MirrorForRender, EmptyRectangleCopiesNothingButNormalises) {
    cAlphaDIB image;
    testing::Fill(image, testing::Gradient(3, 3));
    std::int32_t srcX = 2, srcY = 1, w = -3, h = -3;
    ByteArray2D out;
    // The destination width of 0 leaves nothing to copy, yet position and size still come back
    // normalised.
    image.MirrorForRender(srcX, srcY, 0, 3, w, h, out, nullptr);
    EXPECT_FALSE(out.isDimensioned());
    EXPECT_EQ(srcX, 0);
    EXPECT_EQ(srcY, 0);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 3);
}

// A sign of -1 mirrors that axis; `magick` lists the convert options that should give the same
// picture.
struct MirrorCase {
    const char* name;
    std::int32_t signX, signY;
    std::vector<std::string> magick;
};

class MirroredCopies : public ::testing::TestWithParam<MirrorCase> {};

TEST_P(MirroredCopies, MatchImageMagick) {
    const MirrorCase& c = GetParam();
    const Picture source = testing::Gradient(5, 3);
    // The copy has to come out the same whether or not the image is marked as AlphaBlend friendly.
    for (bool ownPath : {true, false}) {
        cAlphaDIB image;
        testing::Fill(image, source);
        if (ownPath) OwnPath(image);
        std::unique_ptr<cAlphaDIB> copy;
        image.CopyImageTo(copy, 5 * c.signX, 3 * c.signY);
        ASSERT_TRUE(copy);
        const std::optional<Picture> magick = testing::MagickTransform(source, c.magick, 5, 3);
        // Skipping returns from the test, so without convert the first pass ends here and the
        // Render check below isn't reached.
        if (!magick) GTEST_SKIP() << "ImageMagick's convert is not available";
        EXPECT_EQ(testing::Read(*copy), *magick);

        // Through Render: the mirrored copy drawn at the source's size.
        cAlphaDIB dest;
        // Exactly fits the 5 x 3 picture placed at (2, 2): its last pixel, column 4 of row 2,
        // lands at (6, 4). Comparing two opposite corners is enough to detect a missing mirror on
        // either axis.
        ASSERT_TRUE(dest.InitializeDIB(7, 5));
        Canvas anyDC(1, 1, 0);
        OwnPath(image);
        ASSERT_TRUE(image.Render(anyDC.dc(), 2, 2, 5 * c.signX, 3 * c.signY, 0, 0, 0, 0, 100, true, true, &dest));
        EXPECT_EQ(testing::PixelAt(dest, 2, 2), (*magick)[0][0]);
        EXPECT_EQ(testing::PixelAt(dest, 6, 4), (*magick)[2][4]);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, MirroredCopies,
                         ::testing::Values(MirrorCase{"left_right", -1, 1, {"-flop"}},
                                           MirrorCase{"top_bottom", 1, -1, {"-flip"}},
                                           MirrorCase{"both", -1, -1, {"-flip", "-flop"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Mirroring and scaling are asked for in one call: width -6 from 3 and height 4 from 2 match a
// flop followed by point sampling at 200%.
TEST(MirroredCopies, MirroredAndResizedCopyIsTheResampledMirror) {
    const Picture source = testing::Gradient(3, 2);
    cAlphaDIB image;
    testing::Fill(image, source);
    OwnPath(image);
    std::unique_ptr<cAlphaDIB> copy;
    image.CopyImageTo(copy, -6, 4);
    ASSERT_TRUE(copy);
    const std::optional<Picture> magick = testing::MagickTransform(source, {"-flop", "-sample", "200%"}, 6, 4);
    if (!magick) GTEST_SKIP() << "ImageMagick's convert is not available";
    EXPECT_EQ(testing::Read(*copy), *magick);
}

// ---- Render's normalisation and choice of path -----------------------------------------------

TEST(Render, RefusesWhatCannotBeDrawn) {
    cAlphaDIB image;
    Canvas canvas(4, 4, RGB(9, 9, 9));
    EXPECT_FALSE(image.Render(canvas.dc()));  // no image
    testing::Fill(image, {{kWhite}});
    EXPECT_FALSE(image.Render(nullptr));
    // A negative source width is refused, whereas a negative destination width means mirroring.
    EXPECT_FALSE(image.Render(canvas.dc(), 0, 0, 0, 0, 0, 0, -1, 0));
    EXPECT_TRUE(image.Render(canvas.dc(), 0, 0, 0, 0, 0, 0, 0, 0, 0));  // opacity 0: nothing, done
    EXPECT_EQ(canvas.at(0, 0), RGB(9, 9, 9));
}

// The sign is dropped, and whole multiples of 100 count as fully opaque rather than as nothing:
// 200 draws like 100, while 150 draws like 50. For 30 the constant alpha is 255 * 30 / 100 = 76,
// so red becomes 200 * 76 / 255 = 59.
TEST(Render, OpacityIsTakenModuloOneHundred) {
    const Picture red = {{{0, 0, 200, 255}}};
    const Picture black = {{{0, 0, 0, 255}}};
    EXPECT_EQ(BlendOver(red, black, 100, -1), BlendOver(red, black, 200, -1));
    EXPECT_EQ(BlendOver(red, black, 150, -1), BlendOver(red, black, 50, -1));
    EXPECT_EQ(BlendOver(red, black, -30, -1), BlendOver(red, black, 30, -1));
    EXPECT_EQ(BlendOver(red, black, 30, -1)[0][0], (Bgra{0, 0, 200 * 76 / 255, 255}));
}

// A destination width of 0 means the image's full width, not the width of the source part. Ten
// columns are spread over 32, so column 31 reads source column 31 * 10 / 32 = 9.
TEST(Render, PartialSourceWithZeroDestinationStretchesToTheImageSize) {
    cAlphaDIB image, dest;
    const Picture source = testing::Gradient(32, 1);
    testing::Fill(image, source);
    OwnPath(image);
    ASSERT_TRUE(dest.InitializeDIB(32, 1));
    Canvas anyDC(1, 1, 0);
    ASSERT_TRUE(image.Render(anyDC.dc(), 0, 0, 0, 0, 0, 0, 10, 0, 100, true, true, &dest));
    for (std::int32_t x = 0; x < 32; ++x) EXPECT_EQ(testing::PixelAt(dest, x, 0), source[0][x * 10 / 32]) << x;
}

// The position is moved to 0 without shortening the width: all four columns are drawn, though -5 +
// 4 would leave none of them inside the picture.
TEST(Render, NegativeSourcePositionStartsAtZeroWithTheFullWidth) {
    cAlphaDIB image, dest;
    const Picture source = testing::Gradient(6, 1);
    testing::Fill(image, source);
    OwnPath(image);
    ASSERT_TRUE(dest.InitializeDIB(6, 1));
    Canvas anyDC(1, 1, 0);
    ASSERT_TRUE(image.Render(anyDC.dc(), 0, 0, 4, 1, -5, 0, 4, 0, 100, true, true, &dest));
    EXPECT_EQ(testing::PixelAt(dest, 0, 0), source[0][0]);
    EXPECT_EQ(testing::PixelAt(dest, 3, 0), source[0][3]);
    EXPECT_EQ(testing::PixelAt(dest, 4, 0), Bgra{});
}

TEST(Render, AlphaBlendDrawsAtItsOwnSizeAndRestoresTheContext) {
    cAlphaDIB image;
    testing::Fill(image, {{{10, 20, 30, 255}, {0, 0, 0, 0}}});
    ASSERT_TRUE(image.isAlphaBlendFriendly());
    Canvas canvas(4, 2, RGB(255, 255, 255));
    // Sets a mode the test can recognise afterwards; Render must hand the caller's DC back with
    // it.
    SetStretchBltMode(canvas.dc(), 3);
    ASSERT_TRUE(image.Render(canvas.dc(), 1, 0));
    EXPECT_EQ(canvas.at(1, 0), RGB(30, 20, 10));
    EXPECT_EQ(canvas.at(2, 0), RGB(255, 255, 255));  // transparent: the canvas shows
    EXPECT_EQ(GetStretchBltMode(canvas.dc()), 3);
    // An image without a DC of its own gets none left over from drawing, and its bitmap isn't left
    // selected.
    EXPECT_FALSE(image.isSelectedInOwnDC());
    EXPECT_EQ(image.OwnDC(), nullptr);

    // Blend off: the stored colours at the constant alpha, transparent as black.
    ASSERT_TRUE(image.Render(canvas.dc(), 1, 1, 0, 0, 0, 0, 0, 0, 100, false));
    EXPECT_EQ(canvas.at(2, 1), RGB(0, 0, 0));

    // A kept DC stays, deselected as it was found.
    image.ManageOwnDC(true);
    // Remembered to show that Render uses the existing DC rather than replacing it.
    HDC kept = image.OwnDC();
    ASSERT_TRUE(image.Render(canvas.dc()));
    EXPECT_EQ(image.OwnDC(), kept);
    EXPECT_FALSE(image.isSelectedInOwnDC());
}

TEST(Render, AlphaBlendTakesOpacityAsConstantAlpha) {
    cAlphaDIB image;
    testing::Fill(image, {{kWhite}});
    ASSERT_TRUE(image.isAlphaBlendFriendly());
    // The constant alpha rounds down: 50 gives 127, 99 gives 252 and 1 gives 2. White over black
    // shows that value directly in every channel.
    for (const auto& [opacity, expected] : {std::pair{50, 127}, std::pair{99, 252}, std::pair{1, 2}}) {
        Canvas canvas(1, 1, RGB(0, 0, 0));
        ASSERT_TRUE(image.Render(canvas.dc(), 0, 0, 0, 0, 0, 0, 0, 0, opacity));
        EXPECT_EQ(canvas.at(0, 0), RGB(expected, expected, expected)) << opacity;
    }
}

// A negative destination size mirrors, and a gray of 0 asks for a gray drawing; -1 keeps the
// colours.
struct PathCase {
    const char* name;
    bool gdiplusEnabled;
    bool highQuality;
    std::int32_t destWidth, destHeight;
    std::int32_t gray;
    const char* expectedPath;  // "AlphaBlend", "GDI+" or "own"
};

// A 4 x 4 picture set up as the row asks, drawn over a canvas of RGB(1, 2, 3) with GDI+ a
// recording stand-in.
class PathChoice : public ::testing::TestWithParam<PathCase> {
protected:
    PathChoice() {
        testing::Fill(image, testing::Gradient(4, 4));
        image.isGDIplusEnabled(GetParam().gdiplusEnabled);
        image.HighQualityInterpolation(GetParam().highQuality);
        // Setting the image up may already have reached GDI+, so the list is emptied to leave only
        // what the drawing does.
        gdip.calls.clear();
    }
    bool Draw(cAlphaDIB* destination) {
        const PathCase& c = GetParam();
        return image.Render(canvas.dc(), 0, 0, c.destWidth, c.destHeight, 0, 0, 0, 0, 100, true, true, destination, c.gray);
    }

    // The order of these members matters. The provider is installed before the image is
    // constructed, and because members are destroyed in reverse, the image is gone before the
    // provider is removed.
    testing::RecordingGdiplus gdip;
    gdiplus::ScopedGdiplusProvider use{gdip};
    cAlphaDIB image;
    Canvas canvas{16, 16, RGB(1, 2, 3)};
};

TEST_P(PathChoice, FirstMatchingRowWins) {
    const PathCase& c = GetParam();
    ASSERT_TRUE(image.isAlphaBlendFriendly());
    ASSERT_TRUE(Draw(nullptr));
    const bool viaGdiplus = gdip.called("GdipDrawImageRectRectI");
    EXPECT_EQ(viaGdiplus, std::string(c.expectedPath) == "GDI+");
    // AlphaBlend and the own blender draw here; GDI+ (a stand-in) draws nothing.
    EXPECT_EQ(canvas.at(0, 0) != RGB(1, 2, 3), !viaGdiplus);
    if (viaGdiplus) {
        // GDI+ is given the size without its sign, so a width of -4 must be recorded as 4; the
        // mirroring doesn't travel in the destination rectangle.
        EXPECT_TRUE(gdip.called("GdipDrawImageRectRectI 0,0," + std::to_string(std::abs(c.destWidth)) + "," +
                                std::to_string(std::abs(c.destHeight))));
    }
}

// What tells the paths apart: AlphaBlend draws on the device context whatever destination image
// is named, the own blender composes into the named image and leaves the context alone, and
// GDI+ (a stand-in here) touches neither.
TEST_P(PathChoice, OnlyTheChosenPathDraws) {
    // Starts out transparent, so a changed pixel in it can only come from the own blender.
    cAlphaDIB destination;
    ASSERT_TRUE(destination.InitializeDIB(16, 16));
    ASSERT_TRUE(Draw(&destination));
    const std::string path = GetParam().expectedPath;
    EXPECT_EQ(canvas.at(0, 0) != RGB(1, 2, 3), path == "AlphaBlend");
    EXPECT_EQ(testing::PixelAt(destination, 0, 0) != Bgra{}, path == "own");
    EXPECT_EQ(gdip.called("GdipDrawImageRectRectI"), path == "GDI+");
}

// AlphaBlend serves drawings without mirroring or gray, unless a stretch asks for high quality. At
// its own size the quality setting makes no difference, as the first row shows. What AlphaBlend
// doesn't serve goes to GDI+ when that is enabled, and to the own blender otherwise.
INSTANTIATE_TEST_SUITE_P(
    Rows, PathChoice,
    ::testing::Values(PathCase{"own_size_alpha_blend", true, true, 4, 4, -1, "AlphaBlend"},
                      PathCase{"stretch_low_quality_alpha_blend", true, false, 8, 8, -1, "AlphaBlend"},
                      PathCase{"stretch_high_quality_gdiplus", true, true, 8, 8, -1, "GDI+"},
                      PathCase{"stretch_high_quality_own", false, true, 8, 8, -1, "own"},
                      PathCase{"mirror_gdiplus", true, false, -4, 4, -1, "GDI+"},
                      PathCase{"mirror_own", false, false, -4, 4, -1, "own"},
                      PathCase{"gray_gdiplus", true, false, 4, 4, 0, "GDI+"},
                      PathCase{"gray_own", false, false, 4, 4, 0, "own"}),
    [](const auto& info) { return std::string(info.param.name); });

// Gray rules out AlphaBlend, so the drawing goes to GDI+. When that fails, Render reports failure
// and doesn't try the own blender, which would have changed the canvas.
TEST(Render, GdiplusFailureIsFinal) {
    testing::RecordingGdiplus gdip;
    gdiplus::ScopedGdiplusProvider use(gdip);
    cAlphaDIB image;
    testing::Fill(image, {{kWhite}});
    gdip.failing["GdipDrawImageRectRectI"] = gdiplus::GenericError;
    Canvas canvas(2, 2, RGB(1, 2, 3));
    EXPECT_FALSE(image.Render(canvas.dc(), 0, 0, 0, 0, 0, 0, 0, 0, 100, true, true, nullptr, 0));
    EXPECT_EQ(canvas.at(0, 0), RGB(1, 2, 3));
}

}  // namespace
}  // namespace lantrix

namespace lantrix {
namespace {

TEST(ExtremeArguments, AreRefusedOrClippedWithoutHarm) {
    // Far below what the sizes in this test would need if their pictures were made whole, so huge
    // requests must be refused or cut down first.
    ScopedPixelBudget budget(1 << 20);
    cAlphaDIB image, dest;
    testing::Fill(image, testing::Gradient(4, 4));
    ASSERT_TRUE(dest.InitializeDIB(4, 4));
    Canvas anyDC(1, 1, 0);
    for (bool ownPath : {true, false}) {
        image.isAlphaBlendFriendly(!ownPath);
        // INT32_MIN is a special case among negative widths: its magnitude, 2147483648, doesn't
        // fit in 32 signed bits, so it can't be mirrored like the others.
        EXPECT_FALSE(image.Render(anyDC.dc(), 0, 0, INT32_MIN, 4, 0, 0, 0, 0, 100, true, true, &dest));
        EXPECT_FALSE(image.Render(anyDC.dc(), 0, 0, 4, 4, INT32_MAX, INT32_MAX, 4, 4, 100, true, true, &dest));
        // On the second pass the results of these two calls are left unchecked; there they only
        // have to return.
        const bool farAway = image.Render(anyDC.dc(), INT32_MIN, INT32_MIN, 4, 4, 0, 0, 0, 0, 100, true, true, &dest);
        const bool huge = image.Render(anyDC.dc(), 0, 0, 1 << 30, 1 << 30, 0, 0, 0, 0, 100, true, true, &dest);
        if (ownPath) {
            EXPECT_FALSE(farAway);  // nothing left to draw
            EXPECT_TRUE(huge);      // only the 4 x 4 pixels that land on the destination are made
        }
        // Turned: only the pixel the 1 x 1 DC shows of the square is made.
        EXPECT_TRUE(image.RotateAtTopLeft(anyDC.dc(), 45, 0, 0, 1 << 20, 1 << 20));
    }
    EXPECT_FALSE(image.Resize(1 << 20, 1 << 20));
    EXPECT_FALSE(image.Resize(INT32_MIN, 2));
    std::unique_ptr<cAlphaDIB> copy;
    image.CopyImageTo(copy, INT32_MIN, 1);
    // Either outcome is accepted: no copy object at all, or one that holds no image.
    EXPECT_FALSE(copy && copy->Handle());
    EXPECT_EQ(image.Width(), 4);
    // The refused resizes must leave both the size and the pixels of the image as they were.
    EXPECT_EQ(testing::Read(image), testing::Gradient(4, 4));
    // The huge stretch shows its top-left corner: the picture's top-left pixel, enlarged.
    EXPECT_EQ(testing::Read(dest), Picture(4, std::vector<Bgra>(4, testing::Gradient(4, 4)[0][0])));
}

TEST(Render, AStretchIsMadeOnlyWhereTheDestinationShowsIt) {
    // The same pixels as the whole stretch has there, whichever part of it the destination
    // shows: a window clipped on every side, through the DC's clip box and a destination image.
    cAlphaDIB image;
    testing::Fill(image, testing::Gradient(5, 4));
    OwnPath(image);
    for (const bool bilinear : {false, true}) {
        SCOPED_TRACE(bilinear ? "bilinear" : "point sampling");
        image.HighQualityInterpolation(bilinear);
        cAlphaDIB whole, part;
        // The reference stretch fits completely, so it is drawn without clipping.
        ASSERT_TRUE(whole.InitializeDIB(60, 44));
        ASSERT_TRUE(part.InitializeDIB(20, 12));
        Canvas anyDC(1, 1, 0);
        ASSERT_TRUE(image.Render(anyDC.dc(), 0, 0, 60, 44, 0, 0, 0, 0, 100, true, false, &whole));
        // Placed at (-23, -17), the stretch sticks out on all four sides of the 20 x 12 image,
        // which shows columns 23 to 42 and rows 17 to 28 of it.
        ASSERT_TRUE(image.Render(anyDC.dc(), -23, -17, 60, 44, 0, 0, 0, 0, 100, true, false, &part));
        const Picture all = testing::Read(whole);
        Picture expected;
        for (std::size_t y = 17; y < 29; ++y) expected.emplace_back(all[y].begin() + 23, all[y].begin() + 43);
        EXPECT_EQ(testing::Read(part), expected);

        Canvas canvas(20, 12, RGB(0, 0, 0));
        // A region's right and bottom edges are excluded, so this covers the 4 x 4 pixels from (5,
        // 3) to (8, 6).
        HRGN clip = CreateRectRgn(5, 3, 9, 7);
        SelectClipRgn(canvas.dc(), clip);
        // SelectClipRgn works with a copy of the region, so the handle can be deleted at once.
        DeleteObject(clip);
        ASSERT_TRUE(image.Render(canvas.dc(), -23, -17, 60, 44, 0, 0, 0, 0, 100, true, false));
        SelectClipRgn(canvas.dc(), nullptr);  // every pixel readable again
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 20; ++x) {
                const bool inside = x >= 5 && x < 9 && y >= 3 && y < 7;
                // Outside the clip the canvas must still have its black fill. Inside, the stretch
                // is laid over black, which adds nothing to premultiplied colours, so they can be
                // compared as they are.
                const Bgra want = inside ? expected[y][x] : Bgra{0, 0, 0, 255};
                EXPECT_EQ(canvas.at(x, y), RGB(want.r, want.g, want.b)) << x << "," << y;
            }
    }
}

}  // namespace
}  // namespace lantrix
