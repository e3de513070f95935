// The image object: sizes, the pixel layout as the drawing layer sees it, erasing and
// destroying, the own device context, capability flags and GDI+ session tokens.
#include <gtest/gtest.h>

#include <algorithm>

#include "imaging/PixelBudget.h"
#include "imaging/cAlphaDIB.h"
#include "imaging/tests/RecordingGdiplus.h"
#include "platform/gdi/Gdi.h"

namespace lantrix {
namespace {

// Checks every byte, alpha included. An empty view would pass too, so callers first make sure that
// an image exists.
bool AllZero(const cAlphaDIB& image) {
    const PixelView view = image.Pixels();
    return std::all_of(view.data(), view.data() + view.sizeBytes(), [](std::uint8_t b) { return b == 0; });
}

// `madeHeight` is compared only when `made` is true; it differs from `height` where a negative
// height is given.
struct SizeCase {
    const char* name;
    std::int32_t width;
    std::int32_t height;
    bool made;
    std::int32_t madeHeight;
};

class InitializeSizes : public ::testing::TestWithParam<SizeCase> {};

// Every case starts from a valid 4 x 4 image, so a refused size must also discard the earlier
// image rather than leave it in place.
TEST_P(InitializeSizes, MakesABlankImageOrLeavesNone) {
    const SizeCase& c = GetParam();
    // With this budget 100 x 100 = 10000 pixels just fits, while 100 x 101 = 10100 does not.
    ScopedPixelBudget budget(10000);
    cAlphaDIB image;
    ASSERT_TRUE(image.InitializeDIB(4, 4));
    EXPECT_EQ(image.InitializeDIB(c.width, c.height), c.made);
    if (c.made) {
        EXPECT_EQ(image.Width(), c.width);
        EXPECT_EQ(image.Height(), c.madeHeight);
        // Four bytes per pixel always fill whole 32-bit units, so rows need no padding: 10 pixels
        // give 40 bytes.
        EXPECT_EQ(image.scanWidth(), c.width * 4);
        EXPECT_NE(image.Handle(), nullptr);
        EXPECT_EQ(image.ImageType(), ImageTypes::Blank);
        EXPECT_TRUE(image.Alpha());
        EXPECT_TRUE(AllZero(image));
    } else {
        EXPECT_EQ(image.Handle(), nullptr);
        EXPECT_EQ(image.BitsPointer(), nullptr);
        EXPECT_EQ(image.Width(), 0);
        EXPECT_EQ(image.Height(), 0);
        EXPECT_EQ(image.ImageType(), ImageTypes::NoImage);
        EXPECT_FALSE(image.Alpha());
    }
}

// 40000 x 40000 pixels exceed the budget as well, and at four bytes each they need 6,400,000,000
// bytes, more than 32 bits can count. The lambda turns `name` into the test's suffix, so names
// must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Sizes, InitializeSizes,
    ::testing::Values(SizeCase{"plain", 10, 5, true, 5}, SizeCase{"negative_height_is_its_size", 10, -5, true, 5},
                      SizeCase{"zero_width", 0, 5, false, 0}, SizeCase{"negative_width", -1, 5, false, 0},
                      SizeCase{"zero_height", 5, 0, false, 0}, SizeCase{"within_budget", 100, 100, true, 100},
                      SizeCase{"over_the_pixel_budget", 100, 101, false, 0},
                      SizeCase{"byte_count_beyond_32_bits", 40000, 40000, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AlphaDIB, NewObjectHoldsNoImage) {
    cAlphaDIB image;
    EXPECT_EQ(image.Handle(), nullptr);
    // A new object reports Blank although it holds no image; NoImage appears only after a
    // DestroyDIB or a failed InitializeDIB. The handle, not the type, tells whether there is an
    // image.
    EXPECT_EQ(image.ImageType(), ImageTypes::Blank);
    EXPECT_FALSE(image.Alpha());
    EXPECT_FALSE(image.ManageOwnDC());
    EXPECT_EQ(image.gdiToken(), 0u);
    EXPECT_TRUE(image.Pixels().empty());
}

TEST(AlphaDIB, RowsAreBottomUpAsTheDrawingLayerSeesThem) {
    cAlphaDIB image;
    ASSERT_TRUE(image.InitializeDIB(3, 2));
    // Column 2 of the top row: ((Height - y - 1) x Width + x) x 4 = 20.
    std::uint8_t* p = image.BitsPointer() + ((2 - 0 - 1) * 3 + 2) * 4;
    p[kBlue] = 0;
    p[kGreen] = 0;
    p[kRed] = 255;
    p[kAlpha] = 255;
    // The view counts rows in memory order, so its row 1 of 2 is the top row that the device
    // context calls y = 0.
    EXPECT_EQ(image.Pixels().pixel(2, 1), p);
    HDC dc = image.LoadDIBinDC(true);
    ASSERT_NE(dc, nullptr);
    // The red pixel must show at y = 0 and not at y = 1, which would reveal a flipped image. The
    // returned colour carries no alpha.
    EXPECT_EQ(GetPixel(dc, 2, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 2, 1), RGB(0, 0, 0));
    image.LoadDIBinDC(false);
}

TEST(AlphaDIB, EraseBlanksTheImageAndKeepsItsSize) {
    cAlphaDIB image;
    image.EraseDIB();  // nothing to erase
    EXPECT_EQ(image.Handle(), nullptr);
    ASSERT_TRUE(image.InitializeDIB(4, 3));
    // 4 x 3 pixels of four bytes are 48 bytes. Filling them, and changing type and alpha flag
    // below, ensures that the later checks see the work of EraseDIB and not the state
    // InitializeDIB left.
    std::fill_n(image.BitsPointer(), 48, 0x7F);
    image.ImageType(ImageTypes::Png);
    image.Alpha(false);
    image.EraseDIB();
    EXPECT_TRUE(AllZero(image));
    EXPECT_EQ(image.Width(), 4);
    EXPECT_EQ(image.ImageType(), ImageTypes::Blank);
    EXPECT_TRUE(image.Alpha());
}

// DestroyDIB drops the kept source bytes only when it has an image to destroy. This lets a caller
// store the bytes first and call InitializeDIB afterwards without losing them.
TEST(AlphaDIB, OriginalBytesGoOnlyWithAnImage) {
    const std::vector<std::uint8_t> bytes = {1, 2, 3};
    cAlphaDIB image;
    image.SetOriginalFormat(bytes);
    image.DestroyDIB();  // no image: the kept bytes stay
    EXPECT_EQ(image.OriginalBytes(), bytes);
    EXPECT_EQ(image.ImageType(), ImageTypes::NoImage);

    ASSERT_TRUE(image.InitializeDIB(2, 2));  // its own DestroyDIB had no image either
    EXPECT_EQ(image.OriginalBytes(), bytes);
    image.DestroyDIB();
    EXPECT_TRUE(image.OriginalBytes().empty());

    image.SetOriginalFormat(bytes);
    // An empty list clears the kept bytes even without an image.
    image.SetOriginalFormat({});
    EXPECT_TRUE(image.OriginalBytes().empty());
}

TEST(AlphaDIB, LoadDIBinDCSelectsOnceAndUndoes) {
    cAlphaDIB image;
    EXPECT_EQ(image.LoadDIBinDC(true), nullptr);  // no image
    ASSERT_TRUE(image.InitializeDIB(2, 2));
    HDC first = image.LoadDIBinDC(true);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(image.isSelectedInOwnDC());
    // A second request while the image is selected returns the same context instead of making
    // another.
    EXPECT_EQ(image.LoadDIBinDC(true), first);
    EXPECT_EQ(GetCurrentObject(first, OBJ_BITMAP), reinterpret_cast<HGDIOBJ>(image.Handle()));

    // Undoing the selection returns null, so the result must not be taken for the context still in
    // use.
    EXPECT_EQ(image.LoadDIBinDC(false), nullptr);
    EXPECT_FALSE(image.isSelectedInOwnDC());
    EXPECT_EQ(image.OwnDC(), nullptr);  // not managed: deleted
}

// With ManageOwnDC on, the context stays the same across selecting and deselecting, and only the
// bitmap goes in and out. Switching it off ends the context even while the image is selected.
TEST(AlphaDIB, AManagedDCOutlivesItsSelections) {
    cAlphaDIB image;
    image.ManageOwnDC(true);
    EXPECT_EQ(image.OwnDC(), nullptr);  // no image yet
    ASSERT_TRUE(image.InitializeDIB(2, 2));
    HDC kept = image.OwnDC();
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(image.isSelectedInOwnDC());
    EXPECT_EQ(image.LoadDIBinDC(true), kept);
    image.LoadDIBinDC(false);
    EXPECT_EQ(image.OwnDC(), kept);
    // The context is kept but must no longer hold the bitmap, since GDI lets a bitmap be selected
    // into only one context at a time.
    EXPECT_NE(GetCurrentObject(kept, OBJ_BITMAP), reinterpret_cast<HGDIOBJ>(image.Handle()));

    image.LoadDIBinDC(true);
    image.ManageOwnDC(false);  // deselects and deletes
    EXPECT_EQ(image.OwnDC(), nullptr);
    EXPECT_FALSE(image.isSelectedInOwnDC());
    // The bitmap is free again: a new selection works.
    EXPECT_NE(image.LoadDIBinDC(true), nullptr);
    // Destroying the image while it is selected must also remove the unmanaged context.
    image.DestroyDIB();
    EXPECT_EQ(image.OwnDC(), nullptr);
}

// `alphaBlendCanBeOn` is what the property reads after being set to true, which is a request that
// some systems refuse.
struct SystemCase {
    const char* name;
    SystemVersion version;
    std::int32_t capFlags;
    bool alphaBlendCanBeOn;
};

class SystemCapabilities : public ::testing::TestWithParam<SystemCase> {};

TEST_P(SystemCapabilities, FlagsFollowTheSystem) {
    const SystemCase& c = GetParam();
    cAlphaDIB image(c.version);  // GDI+ absent here: the probe adds nothing
    EXPECT_EQ(image.CapFlags(), c.capFlags);
    image.isAlphaBlendFriendly(true);
    EXPECT_EQ(image.isAlphaBlendFriendly(), c.alphaBlendCanBeOn);
    // Switching off has to work on every system, including those where switching on had no effect.
    image.isAlphaBlendFriendly(false);
    EXPECT_FALSE(image.isAlphaBlendFriendly());
}

constexpr std::uint32_t k9x = SystemVersion::Win32Windows;
constexpr std::uint32_t kNT = SystemVersion::Win32NT;
// The rows sit on both sides of the version limits: 4.10 against 4.0 for the 9x line, and service
// pack 6 against 5 for NT 4.
INSTANTIATE_TEST_SUITE_P(Systems, SystemCapabilities,
                         ::testing::Values(SystemCase{"windows_98", {k9x, 4, 10, 0}, 24, true},
                                           SystemCase{"windows_95", {k9x, 4, 0, 0}, 32, false},
                                           SystemCase{"nt5_and_later", {kNT, 5, 0, 0}, 9, true},
                                           SystemCase{"nt4_before_sp6", {kNT, 4, 0, 5}, 32, false},
                                           SystemCase{"nt4_sp6", {kNT, 4, 0, 6}, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AlphaDIB, RunningSystemWithoutGdiplusTakesTheOwnPaths) {
    cAlphaDIB image;
    // The default constructor gives the same flags as the NT 5 row above.
    EXPECT_EQ(image.CapFlags(), 9);
    EXPECT_TRUE(image.isAlphaBlendFriendly());
    EXPECT_FALSE(image.isGDIplusEnabled());
    EXPECT_FALSE(image.HighQualityInterpolation());
    // Asking for GDI+ without the library leaves the property off and raises no error.
    image.isGDIplusEnabled(true);
    EXPECT_FALSE(image.isGDIplusEnabled());
    EXPECT_EQ(image.CreateGDIplusToken(), 0u);
}

TEST(AlphaDIB, GdiplusIsProbedWithAShortSession) {
    testing::RecordingGdiplus gdip;
    // The provider must be in place before the image is made, because construction already runs
    // the probe.
    gdiplus::ScopedGdiplusProvider use(gdip);
    cAlphaDIB image;
    EXPECT_EQ(image.CapFlags(), 11);
    EXPECT_TRUE(image.HighQualityInterpolation());
    // The probe starts a session and ends it at once with the token it received, so no session
    // stays open behind the flag.
    EXPECT_EQ(gdip.calls, (std::vector<std::string>{"GdiplusStartup version=1", "GdiplusShutdown 77"}));

    gdip.calls.clear();
    image.isGDIplusEnabled(true);  // already on: no probe
    EXPECT_TRUE(gdip.calls.empty());
    image.isGDIplusEnabled(false);
    // The flags drop from 11 to 9, so GDI+ accounts for 2 of them. Switching it off needs no
    // library call.
    EXPECT_EQ(image.CapFlags(), 9);
    EXPECT_TRUE(gdip.calls.empty());

    // Switching on again from the off state probes anew, so a startup that now fails leaves it
    // off.
    gdip.failing["GdiplusStartup"] = gdiplus::GenericError;
    image.isGDIplusEnabled(true);
    EXPECT_FALSE(image.isGDIplusEnabled());
}

TEST(AlphaDIB, GdiplusIsNeverProbedWhereTheSystemForbidsIt) {
    testing::RecordingGdiplus gdip;
    gdiplus::ScopedGdiplusProvider use(gdip);
    // On this version even an explicit request makes no library call, although the recorder would
    // answer it.
    cAlphaDIB image(SystemVersion{SystemVersion::Win32Windows, 4, 0, 0});
    image.isGDIplusEnabled(true);
    EXPECT_FALSE(image.isGDIplusEnabled());
    EXPECT_FALSE(image.HighQualityInterpolation());
    EXPECT_TRUE(gdip.calls.empty());
}

TEST(AlphaDIB, LongLivedTokensAreTheCallersToKeepAndEnd) {
    testing::RecordingGdiplus gdip;
    gdiplus::ScopedGdiplusProvider use(gdip);
    cAlphaDIB image;
    // Drops the calls of the construction probe, so that the list below holds only the token's own
    // startup.
    gdip.calls.clear();
    gdip.nextToken = 1234;
    cAlphaDIB::GdiplusToken token = image.CreateGDIplusToken();
    EXPECT_EQ(token, 1234u);
    EXPECT_EQ(image.gdiToken(), 0u);  // not stored
    EXPECT_EQ(gdip.calls, std::vector<std::string>{"GdiplusStartup version=1"});

    cAlphaDIB::GdiplusToken none = 0;
    // Token 0 stands for no session: the call returns false and no shutdown is sent, which the
    // unchanged call count confirms.
    EXPECT_FALSE(image.DestroyGDIplusToken(none));
    EXPECT_EQ(gdip.calls.size(), 1u);
    EXPECT_TRUE(image.DestroyGDIplusToken(token));
    EXPECT_EQ(gdip.calls.back(), "GdiplusShutdown 1234");

    // With the library gone, the request yields token 0, the same value callers must treat as no
    // session.
    gdip.present = false;
    EXPECT_EQ(image.CreateGDIplusToken(), 0u);
}

// Nothing is replaced for this test, so its result depends on the zlib library of the machine that
// runs it.
TEST(AlphaDIB, ZlibIsFoundOnThisSystem) {
    cAlphaDIB image;
    EXPECT_TRUE(image.isZlibEnabled());
}

}  // namespace
}  // namespace lantrix
