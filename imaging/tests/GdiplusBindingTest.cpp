// The GDI+ binding against a recording stand-in: the calls, arguments and matrices it hands to
// GDI+ for drawing, saving, loading and graying, its sessions, and its answers when GDI+ is
// absent (the system's case here).
#include <gtest/gtest.h>

#include <fstream>

#include "imaging/PictureLoader.h"
#include "imaging/cAlphaDIB.h"
#include "imaging/cGDIPlus.h"
#include "imaging/tests/ImageTestSupport.h"
#include "imaging/tests/RecordingGdiplus.h"
#include "platform/gdi/Gdi.h"
#include "platform/runtime/tests/TempFolder.h"

namespace lantrix {
namespace {

using testing::RecordingGdiplus;
using Calls = std::vector<std::string>;

// The order of the members matters: the recorder must exist before the scoped provider that refers
// to it and outlive it, and the image is built while the recorder is already in place.
class GdiplusBinding : public ::testing::Test {
protected:
    GdiplusBinding() {
        image.InitializeDIB(8, 4);
        // Whatever setting up the image recorded is dropped, so each test sees just the calls it
        // causes.
        gdip.calls.clear();
        target = CreateCompatibleDC(nullptr);
    }
    ~GdiplusBinding() override { DeleteDC(target); }

    // Draws with the defaults of a plain call, changing what the case names.
    bool Render(float angle, std::int32_t opacity, std::int32_t w, std::int32_t h, std::int32_t gray,
                cGDIPlus::Token token = 5) {
        // The default token 5 stands for a session that is already running, so no startup is
        // recorded; token 0 makes the call start its own. The source is the whole 8x4 image, and
        // the true before the gray formula selects interpolation mode 7, where false gives 5.
        return cGDIPlus().RenderImage(image, target, angle, opacity, 10, 10, w, h, 0, 0, 8, 4, true, gray, token);
    }

    RecordingGdiplus gdip;
    gdiplus::ScopedGdiplusProvider use{gdip};
    cAlphaDIB image;
    HDC target = nullptr;
};

// Opacity 0 counts as success, since there is nothing to draw. The token is 0 here, so the empty
// call list also proves that the check comes before a session is started.
TEST_F(GdiplusBinding, OpacityZeroDrawsNothingAndStartsNothing) {
    EXPECT_TRUE(Render(0, 0, 8, 4, -1, 0));
    EXPECT_TRUE(gdip.calls.empty());
}

TEST_F(GdiplusBinding, PlainDrawUsesNoAttributesAndTheImagesOwnMemory) {
    EXPECT_TRUE(Render(0, 100, 8, 4, -1));
    // The stride is 8 pixels of 4 bytes, 32, and the bitmap is laid over the image's own pixels
    // without a copy. Those rows are stored bottom-up, so the vertical flip (6) is needed or the
    // picture would be drawn upside down. At full opacity without gray the draw call carries no
    // attributes.
    EXPECT_EQ(gdip.calls, (Calls{"GdipCreateBitmapFromScan0 8x4 stride=32 format=E200B scan0", "GdipCreateFromHDC",
                                 "GdipSetInterpolationMode 7", "GdipImageRotateFlip 6",
                                 "GdipDrawImageRectRectI 10,10,8,4 from 0,0,8,4 unit=2", "GdipDeleteGraphics",
                                 "GdipDisposeImage"}));
}

TEST_F(GdiplusBinding, HalfOpacityIsAnIdentityMatrixWithHalfAlpha) {
    EXPECT_TRUE(cGDIPlus().RenderImage(image, target, 0, 50, 1, 2, 8, 4, 0, 0, 8, 4, false, -1, 5));
    ASSERT_EQ(gdip.matrices.size(), 1u);
    gdiplus::ColorMatrix expected;
    expected.m[0][0] = expected.m[1][1] = expected.m[2][2] = expected.m[4][4] = 1.0f;
    expected.m[3][3] = 0.5f;
    // Comparing the whole matrix bytewise also catches a stray value in the entries that should be
    // zero. Opacity 50 becomes 50 / 100 = 0.5 in the alpha entry, and the colour entries stay 1.
    EXPECT_EQ(std::memcmp(&gdip.matrices[0], &expected, sizeof expected), 0);
    EXPECT_TRUE(gdip.called("GdipSetInterpolationMode 5"));
    EXPECT_TRUE(gdip.called("GdipSetImageAttributesColorMatrix type=1 enable=1 flags=0"));
    EXPECT_TRUE(gdip.called("GdipDrawImageRectRectI 1,2,8,4 from 0,0,8,4 unit=2 attributes"));
    // Released in the order attributes, graphics, bitmap.
    const Calls tail(gdip.calls.end() - 3, gdip.calls.end());
    EXPECT_EQ(tail, (Calls{"GdipDisposeImageAttributes", "GdipDeleteGraphics", "GdipDisposeImage"}));
}

TEST_F(GdiplusBinding, GrayAtFullOpacityUsesTheGrayMatrixAlone) {
    EXPECT_TRUE(Render(0, 100, 8, 4, 1));
    ASSERT_EQ(gdip.matrices.size(), 1u);
    const gdiplus::ColorMatrix& m = gdip.matrices[0];
    // Rows are the input channels red, green and blue, columns the outputs. The same weight in all
    // three columns makes the outputs equal, which is gray, and 0.213 + 0.715 + 0.072 = 1 keeps
    // white white.
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(m.m[0][column], 0.213f);
        EXPECT_EQ(m.m[1][column], 0.715f);
        EXPECT_EQ(m.m[2][column], 0.072f);
    }
    EXPECT_EQ(m.m[3][3], 1.0f);
    EXPECT_EQ(m.m[4][4], 1.0f);
    EXPECT_EQ(m.m[0][3], 0.0f);
}

TEST_F(GdiplusBinding, GrayRefusedDrawsInColour) {
    gdip.failing["GdipSetImageAttributesColorMatrix"] = gdiplus::InvalidParameter;
    EXPECT_TRUE(Render(0, 100, 8, 4, 2));
    EXPECT_TRUE(gdip.called("GdipDrawImageRectRectI 10,10,8,4 from 0,0,8,4 unit=2"));
    // Both checks are needed: called() also accepts the beginning of a recorded call, so the check
    // above would pass for a draw with attributes too.
    EXPECT_FALSE(gdip.called("GdipDrawImageRectRectI 10,10,8,4 from 0,0,8,4 unit=2 attributes"));
}

// Unlike gray, a refused opacity is not ignored: the call answers false before the draw, and the
// bitmap made earlier is still released.
TEST_F(GdiplusBinding, OpacityMatrixRefusedDrawsNothing) {
    gdip.failing["GdipSetImageAttributesColorMatrix"] = gdiplus::InvalidParameter;
    EXPECT_FALSE(Render(0, 40, 8, 4, -1));
    EXPECT_FALSE(gdip.called("GdipDrawImageRectRectI"));
    EXPECT_TRUE(gdip.called("GdipDisposeImage"));
}

// The caller's mirroring is combined with the flip that bottom-up rows need. A negative height
// cancels that flip (0), a negative width adds a horizontal one, together a half turn (2), and
// both leave just the horizontal flip (4). The draw call then gets the positive size 8x4.
TEST_F(GdiplusBinding, MirroringFlipsTheBitmap) {
    struct Case {
        std::int32_t w, h;
        const char* flip;
        const char* draw;
    };
    for (const Case& c : {Case{-8, 4, "GdipImageRotateFlip 2", "GdipDrawImageRectRectI 10,10,8,4"},
                          Case{8, -4, "GdipImageRotateFlip 0", "GdipDrawImageRectRectI 10,10,8,4"},
                          Case{-8, -4, "GdipImageRotateFlip 4", "GdipDrawImageRectRectI 10,10,8,4"}}) {
        // Without clearing, a call recorded for an earlier case could satisfy this one.
        gdip.calls.clear();
        EXPECT_TRUE(Render(0, 100, c.w, c.h, -1));
        EXPECT_TRUE(gdip.called(c.flip)) << c.w << "x" << c.h;
        EXPECT_TRUE(gdip.called(c.draw)) << c.w << "x" << c.h;
    }
}

// The centre of the 40x20 destination at 10,10 is 10 + 20, 10 + 10 = 30,20. The rotation is set
// first and the translation appended, so the picture turns about the origin and then moves to that
// centre. An angle of 90 is passed on as 360 - 90 = 270. The draw starts at 20,10 with size
// -40,-20 and so spans -20 to 20 and -10 to 10 around the origin.
TEST_F(GdiplusBinding, RotationTurnsAboutTheDestinationCentre) {
    EXPECT_TRUE(cGDIPlus().RenderImage(image, target, 90, 100, 10, 10, 40, 20, 0, 0, 8, 4, true, -1, 5));
    EXPECT_TRUE(gdip.called("GdipRotateWorldTransform 270 order=0"));
    EXPECT_TRUE(gdip.called("GdipTranslateWorldTransform 30,20 order=1"));
    EXPECT_TRUE(gdip.called("GdipDrawImageRectRectI 20,10,-40,-20 from 0,0,8,4 unit=2 attributes"));
    ASSERT_EQ(gdip.matrices.size(), 1u);
    EXPECT_EQ(gdip.matrices[0].m[3][3], 1.0f);
}

// With token 0 the session must enclose the work: startup is the first call, and shutdown with the
// token the recorder handed out, 77, is the last. When startup fails nothing else is called, not
// even shutdown.
TEST_F(GdiplusBinding, SessionsAreStartedOnlyWithoutAToken) {
    EXPECT_TRUE(Render(0, 100, 8, 4, -1, 0));
    EXPECT_EQ(gdip.calls.front(), "GdiplusStartup version=1");
    EXPECT_EQ(gdip.calls.back(), "GdiplusShutdown 77");
    gdip.calls.clear();
    gdip.failing["GdiplusStartup"] = gdiplus::GenericError;
    EXPECT_FALSE(Render(0, 100, 8, 4, -1, 0));
    EXPECT_EQ(gdip.calls, Calls{"GdiplusStartup version=1"});
}

// The bitmap exists before the graphics object is asked for, so a failure there must still dispose
// of the bitmap and then end the session this call started.
TEST_F(GdiplusBinding, FailingGraphicsDrawsNothing) {
    gdip.failing["GdipCreateFromHDC"] = gdiplus::GenericError;
    EXPECT_FALSE(Render(0, 100, 8, 4, -1, 0));
    EXPECT_EQ(gdip.calls.back(), "GdiplusShutdown 77");
    EXPECT_TRUE(gdip.called("GdipDisposeImage"));
}

// An unlisted type answers -1, so callers have to test the number before using the class id.
TEST_F(GdiplusBinding, EncodersAreFoundIgnoringCase) {
    platform::CLSID clsid{};
    EXPECT_EQ(cGDIPlus().GetEncoderClsid("IMAGE/PNG", clsid), 3);
    EXPECT_EQ(clsid.Data1, 0x557CF402u);
    EXPECT_EQ(cGDIPlus().GetEncoderClsid("image/jpeg", clsid), 2);
    EXPECT_EQ(cGDIPlus().GetEncoderClsid("image/tiff", clsid), -1);
}

TEST_F(GdiplusBinding, SavingToBytesFillsTheArray) {
    std::vector<std::uint8_t> out = {1, 2, 3, 4, 5, 6, 7};
    cGDIPlus::Token token = 0;
    // An empty file name sends the result to the array. It starts with seven old bytes, so the
    // comparison shows they are replaced and not appended to.
    EXPECT_TRUE(cGDIPlus().SaveToPNG("", out, image, token));
    EXPECT_EQ(out, gdip.savedBytes);
    EXPECT_TRUE(gdip.called("GdipImageRotateFlip 6"));
    EXPECT_TRUE(gdip.called("GdipSaveImageToStream encoder=557CF402"));
    EXPECT_EQ(gdip.calls.back(), "GdiplusShutdown 77");
}

// A non-zero token is taken as a running session, so no startup may be recorded.
TEST_F(GdiplusBinding, JpegCarriesQualityNinety) {
    std::vector<std::uint8_t> out;
    cGDIPlus::Token token = 9;
    EXPECT_TRUE(cGDIPlus().SaveToJPG("", out, image, token));
    EXPECT_TRUE(gdip.called("GdipSaveImageToStream encoder=557CF401 parameters=1 type=4 values=1 value=90"));
    EXPECT_FALSE(gdip.called("GdiplusStartup"));
}

TEST_F(GdiplusBinding, SavingToAFileReplacesItWhole) {
    const ::platform::testing::TempFolder folder("gdip-save");
    const std::string file = folder.file("out.png");
    { std::ofstream(file) << "old content"; }
    std::vector<std::uint8_t> out = {42};
    cGDIPlus::Token token = 5;
    EXPECT_TRUE(cGDIPlus().SaveToPNG(file, out, image, token));
    // With a file name the array is not an output and keeps its content.
    EXPECT_EQ(out, std::vector<std::uint8_t>{42});
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> written{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(written, gdip.savedBytes);

    // A failed encode leaves the old file as it was.
    gdip.failing["GdipSaveImageToStream"] = gdiplus::GenericError;
    // The recorder's bytes are changed so that a failed save that wrote them anyway would make the
    // file differ from the earlier content.
    gdip.savedBytes = {1};
    EXPECT_FALSE(cGDIPlus().SaveToPNG(file, out, image, token));
    std::ifstream again(file, std::ios::binary);
    EXPECT_EQ(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(again), {}), written);
}

// What is left in the array depends on how far the save came: a missing encoder is noticed before
// the array is erased, a failed encode after it.
TEST_F(GdiplusBinding, SaveFailuresAndWhatTheyLeave) {
    std::vector<std::uint8_t> out = {1, 2};
    cGDIPlus::Token token = 5;
    gdip.encoders.pop_back();  // no PNG encoder
    EXPECT_FALSE(cGDIPlus().SaveToPNG("", out, image, token));
    EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 2}));  // untouched

    // An empty class id is enough here, as the lookup goes by type name and the save is made to
    // fail later.
    gdip.encoders.push_back({u"image/png", platform::Guid{}});
    gdip.failing["GdipSaveImageToStream"] = gdiplus::GenericError;
    EXPECT_FALSE(cGDIPlus().SaveToPNG("", out, image, token));
    EXPECT_TRUE(out.empty());  // already erased

    cAlphaDIB empty;
    EXPECT_FALSE(cGDIPlus().SaveToPNG("", out, empty, token));
}

TEST_F(GdiplusBinding, LoadingDrawsThePictureIntoANewImage) {
    // The bounds are floating point and end up as whole pixels: 3.4 by 2.0 gives a 3x2 image, and
    // the draw call uses the same 3x2 for source and destination.
    gdip.loadedBounds = {0, 0, 3.4f, 2.0f};
    gdip.onDraw = [](HDC dc) { SetPixelV(dc, 1, 0, RGB(255, 0, 0)); };
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5};
    cAlphaDIB loaded;
    EXPECT_TRUE(cGDIPlus().LoadImage("", bytes, loaded, 0));
    EXPECT_EQ(loaded.Width(), 3);
    EXPECT_EQ(loaded.Height(), 2);
    EXPECT_TRUE(loaded.Alpha());
    EXPECT_EQ(loaded.ImageType(), ImageTypes::Png);
    EXPECT_EQ(testing::PixelAt(loaded, 1, 0), (testing::Bgra{0, 0, 255, 255}));
    EXPECT_FALSE(loaded.isSelectedInOwnDC());
    EXPECT_TRUE(gdip.called("GdipLoadImageFromStream 5"));
    EXPECT_TRUE(gdip.called("GdipDrawImageRectRectI picture 0,0,3,2 from 0,0,3,2 unit=2"));
    EXPECT_TRUE(gdip.called("GdipDisposeImage picture"));

    // The picture's pixel format decides the alpha flag, so loading a 24-bit picture into the same
    // object must turn it off again.
    gdip.loadedFormat = 0x21808;  // 24 bits
    EXPECT_TRUE(cGDIPlus().LoadImage("/some/file.png", {}, loaded, 5));
    EXPECT_FALSE(loaded.Alpha());
    EXPECT_TRUE(gdip.called("GdipLoadImageFromFile /some/file.png"));
}

// The object holds a 2x2 image beforehand. A failed draw must leave neither that image nor a
// half-made new one, and the loaded picture is still released.
TEST_F(GdiplusBinding, APictureThatCannotBeDrawnLeavesNoImage) {
    cAlphaDIB loaded;
    loaded.InitializeDIB(2, 2);
    gdip.failing["GdipCreateFromHDC"] = gdiplus::GenericError;
    EXPECT_FALSE(cGDIPlus().LoadImage("", {7, 7}, loaded, 5));
    EXPECT_EQ(loaded.Handle(), nullptr);
    EXPECT_TRUE(gdip.called("GdipDisposeImage picture"));

    // The earlier failure is lifted so that the next refusal can come from loading the stream
    // alone.
    gdip.failing.clear();
    gdip.failing["GdipLoadImageFromStream"] = gdiplus::GenericError;
    EXPECT_FALSE(cGDIPlus().LoadImage("", {7, 7}, loaded, 5));
}

TEST_F(GdiplusBinding, GrayingClearsThePixelsAndDrawsThemBack) {
    testing::SetPixelAt(image, 0, 0, {9, 9, 9, 255});
    bool clearedBeforeDraw = false;
    // Looking at the pixel during the draw is the way to see the order: afterwards a cleared pixel
    // and one cleared too late look the same. If the old pixels stayed, the gray picture would be
    // blended over the coloured one.
    gdip.onDraw = [&](HDC) { clearedBeforeDraw = testing::PixelAt(image, 0, 0) == testing::Bgra{}; };
    cGDIPlus::Token token = 0;
    EXPECT_TRUE(cGDIPlus().GrayScaleDIB(image, 3, token));
    EXPECT_TRUE(clearedBeforeDraw);
    ASSERT_EQ(gdip.matrices.size(), 1u);
    EXPECT_EQ(gdip.matrices[0].m[0][1], 1.0f);  // formula 3: red alone
    EXPECT_EQ(gdip.matrices[0].m[1][1], 0.0f);
    EXPECT_TRUE(gdip.called("GdipDrawImageRectRectI 0,0,8,4 from 0,0,8,4 unit=2 attributes"));
    EXPECT_FALSE(image.isSelectedInOwnDC());
}

// No recorder is installed here, so the calls meet the system's answer. Each operation must fail
// without side effects: the token stays 0 and the output array keeps its byte.
TEST(GdiplusAbsent, EveryOperationAnswersFalse) {
    cAlphaDIB image;
    image.InitializeDIB(4, 4);
    cGDIPlus binding;
    cGDIPlus::Token token = 0;
    EXPECT_FALSE(binding.isGDIplusOk(token));
    EXPECT_FALSE(binding.StartupShutdown(token, true));
    EXPECT_FALSE(binding.StartupShutdown(token, false));
    EXPECT_EQ(token, 0u);
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_FALSE(binding.RenderImage(image, dc, 0, 100, 0, 0, 4, 4, 0, 0, 4, 4, true, -1, 0));
    DeleteDC(dc);
    std::vector<std::uint8_t> out = {1};
    EXPECT_FALSE(binding.SaveToPNG("", out, image, token));
    EXPECT_EQ(out, std::vector<std::uint8_t>{1});
    EXPECT_FALSE(binding.LoadImage("", {1, 2, 3}, image, 0));
    EXPECT_FALSE(binding.GrayScaleDIB(image, 0, token));
}

// The system's GDI+ is looked for once per process: every image object, PNG load and PNG save
// after the first look-up takes the remembered answer.
TEST(GdiplusAbsent, TheLoaderIsAskedOnceWhateverTheImagesLoadsAndSaves) {
    EXPECT_FALSE(gdiplus::CurrentGdiplus().HasGdiplusStartup());
    const unsigned before = gdiplus::SystemGdiplusLookups();
    // Asking for the entry point on the line above forces the look-up, so the count is 1 whether
    // or not an earlier test already caused it.
    EXPECT_EQ(before, 1u);
    std::vector<std::uint8_t> png;
    // Several rounds make a look-up per image, save or load show up as a higher count. Saving and
    // loading PNG must also succeed without GDI+.
    for (int i = 0; i < 3; ++i) {
        cAlphaDIB image;
        ASSERT_TRUE(image.InitializeDIB(3, 2));
        ASSERT_TRUE(image.SaveToStream_PNG(png));
        cAlphaDIB loaded;
        ASSERT_TRUE(PictureLoader(loaded).LoadPicture_Stream(png));
        EXPECT_EQ(loaded.Width(), 3);
    }
    EXPECT_EQ(gdiplus::SystemGdiplusLookups(), before);
}

TEST(GdiplusStreams, BytesGoInAndComeBackOut) {
    const std::vector<std::uint8_t> bytes = {10, 20, 30, 40};
    // The second argument is the index of the first byte to take, so 10 is left out.
    platform::Ref<platform::IStream> stream = cGDIPlus::ArrayToStream(bytes, 1);
    ASSERT_TRUE(stream);
    std::vector<std::uint8_t> back;
    EXPECT_TRUE(cGDIPlus::StreamToArray(stream.get(), back));
    EXPECT_EQ(back, (std::vector<std::uint8_t>{20, 30, 40}));

    platform::Ref<platform::IStream> empty = cGDIPlus::ArrayToStream({}, 0);
    ASSERT_TRUE(empty);
    EXPECT_FALSE(cGDIPlus::StreamToArray(empty.get(), back));
    // The write leaves the stream's position at its end, yet both bytes come back, so reading does
    // not start from the current position.
    empty->Write("ab", 2, nullptr);
    EXPECT_TRUE(cGDIPlus::StreamToArray(empty.get(), back));
    EXPECT_EQ(back, (std::vector<std::uint8_t>{'a', 'b'}));

    // A start index equal to the length leaves nothing to take and gives no stream, whereas the
    // empty array with index 0 above gives a valid, empty one.
    EXPECT_FALSE(cGDIPlus::ArrayToStream(bytes, 4));
    EXPECT_FALSE(cGDIPlus::StreamToArray(nullptr, back));
    EXPECT_EQ(cGDIPlus::PointerToString(u"image/png"), u"image/png");
    EXPECT_EQ(cGDIPlus::PointerToString(nullptr), u"");
}

}  // namespace
}  // namespace lantrix
