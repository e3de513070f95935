// The BMP reader: BMP files ImageMagick writes, of every depth and compression, decode to the
// pixels ImageMagick reads back (the 32-bit ones directly, the others through the platform's
// picture loader); hand-built 32-bit files show the alpha classification and the bounds.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

#include "imaging/BmpParser.h"
#include "imaging/PixelBudget.h"
#include "imaging/cAlphaDIB.h"
#include "imaging/tests/IconTestSupport.h"
#include "imaging/tests/ImageTestSupport.h"
#include "imaging/tests/MagickReference.h"

namespace lantrix {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using Pixel = testing::Bgra;
using testing::PixelAt;
using test::ReadFile;

// A 32-bit uncompressed BMP of `width` x `height` (negative: top-down) pixels given top row first
// as blue, green, red, alpha.
Bytes Bmp32(std::int32_t width, std::int32_t height, const std::vector<Pixel>& topFirst) {
    Bytes out{'B', 'M'};
    const std::uint32_t rows = static_cast<std::uint32_t>(height < 0 ? -height : height);
    test::PutLe32(out, 54 + 4 * width * rows);
    test::PutLe32(out, 0);
    test::PutLe32(out, 54);
    test::PutLe32(out, 40);
    test::PutLe32(out, static_cast<std::uint32_t>(width));
    test::PutLe32(out, static_cast<std::uint32_t>(height));
    test::PutLe16(out, 1);
    test::PutLe16(out, 32);
    for (int i = 0; i < 6; ++i) test::PutLe32(out, 0);
    for (std::uint32_t r = 0; r < rows; ++r) {
        const std::uint32_t row = height < 0 ? r : rows - 1 - r;  // file order
        for (std::int32_t x = 0; x < width; ++x) {
            const Pixel& p = topFirst[row * static_cast<std::uint32_t>(width) + static_cast<std::uint32_t>(x)];
            out.insert(out.end(), {p.b, p.g, p.r, p.a});
        }
    }
    return out;
}

class MagickBmps : public test::MagickFiles {};

TEST_F(MagickBmps, EveryDepthAndCompressionDecodesToItsPixels) {
    const std::string plasma = Plasma(), gradient = Gradient();
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::int32_t imageType;
        bool alpha;
    } cases[] = {
        {"BMP3:24.bmp", {plasma}, ImageTypes::Bitmap, false},
        {"BMP3:8.bmp", {plasma, "-colors", "200", "-compress", "none"}, ImageTypes::Bitmap, false},
        {"BMP3:rle8.bmp", {plasma, "-colors", "200", "-compress", "RLE"}, ImageTypes::Bitmap, false},
        {"BMP3:4.bmp", {plasma, "-colors", "16", "-compress", "none"}, ImageTypes::Bitmap, false},
        {"BMP3:1.bmp", {plasma, "-colors", "2"}, ImageTypes::Bitmap, false},
        {"555.bmp", {plasma, "-define", "bmp:subtype=RGB555"}, ImageTypes::Bitmap, false},
        {"565.bmp", {plasma, "-define", "bmp:subtype=RGB565"}, ImageTypes::Bitmap, false},
        {"BMP2:os2.bmp", {plasma}, ImageTypes::Bitmap, false},
        {"BMP3:32.bmp", {gradient, "-define", "bmp3:alpha=true"}, ImageTypes::StraightAlphaBmp, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = Make(c.name, c.args);
        const auto expected = test::MagickPicture(path.string());
        ASSERT_TRUE(expected);
        BmpParser parser;
        cAlphaDIB image;
        ASSERT_TRUE(parser.LoadStream(ReadFile(path), image)) << PictureErrorName(parser.error());
        EXPECT_EQ(image.ImageType(), c.imageType);
        EXPECT_EQ(image.Alpha(), c.alpha);
        EXPECT_EQ(test::FirstDifference(image, *expected), "");
    }
}

TEST(BmpParser, ThirtyTwoBitAlphaIsClassified) {
    const struct {
        const char* name;
        Pixel pixel;   // the second of two pixels; the first is opaque white
        Pixel stored;  // what the image holds for it
        std::int32_t imageType;
        bool alpha;
    } cases[] = {
        {"alpha 0 everywhere becomes opaque", {10, 20, 30, 0}, {10, 20, 30, 255}, ImageTypes::Bitmap, false},
        {"straight alpha is premultiplied", {200, 10, 10, 128}, {100, 5, 5, 128}, ImageTypes::StraightAlphaBmp, true},
        {"premultiplied alpha stays", {100, 100, 100, 128}, {100, 100, 100, 128}, ImageTypes::PremultipliedAlphaBmp, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Pixel first = c.alpha ? Pixel{255, 255, 255, 255} : Pixel{1, 2, 3, 0};
        BmpParser parser;
        cAlphaDIB image;
        ASSERT_TRUE(parser.LoadStream(Bmp32(2, 1, {first, c.pixel}), image));
        EXPECT_EQ(PixelAt(image, 1, 0), c.stored);
        EXPECT_EQ(image.ImageType(), c.imageType);
        EXPECT_EQ(image.Alpha(), c.alpha);
    }
}

TEST(BmpParser, TopDownAndBottomUpFilesLoadUpright) {
    const std::vector<Pixel> pixels{{1, 1, 1, 255}, {2, 2, 2, 255}, {3, 3, 3, 255}, {4, 4, 4, 255}};
    for (const std::int32_t height : {2, -2}) {
        SCOPED_TRACE(height);
        cAlphaDIB image;
        ASSERT_TRUE(BmpParser().LoadStream(Bmp32(2, height, pixels), image));
        EXPECT_EQ(image.Height(), 2);
        EXPECT_EQ(PixelAt(image, 0, 0), pixels[0]);
        EXPECT_EQ(PixelAt(image, 1, 1), pixels[3]);
    }
}

TEST(BmpParser, HeadersThatAreRefused) {
    const std::vector<Pixel> pixels(4, Pixel{9, 9, 9, 128});
    Bytes widthZero = Bmp32(2, 2, pixels);
    widthZero[18] = 0;
    Bytes heightZero = Bmp32(2, 2, pixels);
    heightZero[22] = 0;
    for (const Bytes& file : {widthZero, heightZero}) {
        BmpParser parser;
        cAlphaDIB image;
        EXPECT_FALSE(parser.LoadStream(file, image));
        EXPECT_EQ(parser.error(), PictureError::BadHeader);
    }
    ScopedPixelBudget budget(3);
    BmpParser parser;
    cAlphaDIB image;
    EXPECT_FALSE(parser.LoadStream(Bmp32(2, 2, pixels), image));
    EXPECT_EQ(parser.error(), PictureError::OverPixelBudget);
    // A header cut off after its sizes (here the old 12-byte one naming 16393 x 6267 pixels) is
    // refused by the budget too, before the platform loader would allocate them.
    const Bytes cut = {'B', 'M', 0xDE, 0, 0, 0, 0, 0, 0, 0, 0x1A, 0, 0, 0, 12, 0, 0, 0, 0x09, 0x40, 0x7B, 0x18,
                       0, 0, 1, 0, 0x75, 0x2B, 0x96, 0x60};
    EXPECT_FALSE(parser.LoadStream(cut, image));
    EXPECT_EQ(parser.error(), PictureError::OverPixelBudget);
}

TEST(BmpParser, TheCoreHeaderIsReadByItsOwnFields) {
    // A 2 x 1 picture with the old 12-byte header (16-bit sides, planes and depth), whose pixel
    // bytes at 28 to 33, read as a later header's depth and compression, would say 32 bits
    // uncompressed: it is read as the 24-bit picture its header says, by its 16-bit sides.
    const Bytes file = {'B', 'M', 34, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0, 12, 0, 0, 0, 2, 0, 1, 0, 1, 0, 24, 0,
                        0x10, 0x20, 32, 0, 0, 0, 0, 0};
    {
        ScopedPixelBudget budget(2);
        BmpParser parser;
        cAlphaDIB image;
        ASSERT_TRUE(parser.LoadStream(file, image)) << PictureErrorName(parser.error());
        EXPECT_EQ(image.ImageType(), ImageTypes::Bitmap);
        EXPECT_EQ(PixelAt(image, 0, 0), (Pixel{0x10, 0x20, 32, 255}));
        EXPECT_EQ(PixelAt(image, 1, 0), (Pixel{0, 0, 0, 255}));
    }
    ScopedPixelBudget budget(1);
    BmpParser parser;
    cAlphaDIB image;
    EXPECT_FALSE(parser.LoadStream(file, image));
    EXPECT_EQ(parser.error(), PictureError::OverPixelBudget);
}

TEST(BmpParser, AShortThirtyTwoBitFileIsNotDecodedDirectly) {
    Bytes file = Bmp32(2, 2, std::vector<Pixel>(4, Pixel{200, 10, 10, 128}));
    file.pop_back();
    BmpParser parser;
    cAlphaDIB image;
    parser.LoadStream(file, image);
    // Whatever the platform's loader makes of it, the straight-alpha path did not run.
    EXPECT_NE(image.ImageType(), ImageTypes::StraightAlphaBmp);
}

TEST(BmpParser, AWindowInsideALargerArray) {
    const Bytes file = Bmp32(2, 1, {{1, 2, 3, 255}, {4, 5, 6, 255}});
    Bytes padded(11, 'B');
    padded.insert(padded.end(), file.begin(), file.end());
    padded.push_back(0);
    cAlphaDIB image;
    ASSERT_TRUE(BmpParser().LoadStream(padded, image, 11, static_cast<std::int64_t>(file.size())));
    EXPECT_EQ(PixelAt(image, 1, 0), (Pixel{4, 5, 6, 255}));
}

TEST(BmpParser, OtherPicturesGoThroughThePlatformLoader) {
    // A PNG picture object, drawn and made opaque.
    const Bytes png = test::SimplePng({.width = 3, .height = 2, .colorType = 2},
                                      {{255, 0, 0, 0, 255, 0, 0, 0, 255}, {9, 9, 9, 9, 9, 9, 9, 9, 9}});
    BmpParser parser;
    cAlphaDIB image;
    ASSERT_TRUE(parser.LoadStream(png, image));
    EXPECT_EQ(image.Width(), 3);
    EXPECT_EQ(image.ImageType(), ImageTypes::Bitmap);
    EXPECT_FALSE(image.Alpha());
    EXPECT_EQ(PixelAt(image, 0, 0), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(PixelAt(image, 2, 1), (Pixel{9, 9, 9, 255}));

    cAlphaDIB nothing;
    EXPECT_FALSE(BmpParser().LoadStream(Bytes(80, 0x42), nothing));
    EXPECT_EQ(nothing.Handle(), nullptr);
}

TEST(BmpParser, HimetricToPixels) {
    EXPECT_EQ(BmpParser::HimetricToPixels(2540, true), 96);
    EXPECT_EQ(BmpParser::HimetricToPixels(847, false), 32);
    EXPECT_EQ(BmpParser::HimetricToPixels(2000000, true), 75591);  // no 32-bit overflow
}

}  // namespace
}  // namespace lantrix
