// The icon and cursor reader: files ImageMagick writes decode to the pixels ImageMagick reads
// back, and hand-built files show the directory checks, the entry choice and the two ways an
// entry gets its transparency.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>

#include "imaging/IcoParser.h"
#include "imaging/cAlphaDIB.h"
#include "imaging/tests/IconTestSupport.h"
#include "imaging/tests/ImageTestSupport.h"
#include "imaging/tests/MagickReference.h"
#include "platform/runtime/VbError.h"

namespace lantrix {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using Pixel = testing::Bgra;
using testing::PixelAt;
using test::ReadFile;

// Adds nothing to its base. It groups the cases that need ImageMagick's files under their own
// suite name, while the hand-built cases further down are plain tests without a fixture.
class MagickIcons : public test::MagickFiles {};

// The reference pixels come from ImageMagick reading the finished .ico, not the source picture.
// Whatever the writer changed, such as reducing the colours to 16, is therefore the same on both
// sides of the comparison.
TEST_F(MagickIcons, EveryDepthImageMagickWritesDecodesToItsPixels) {
    const fs::path gradient = Gradient();
    const struct {
        const char* name;
        std::vector<std::string> args;
        int bitDepth;
        // Follows the stored form of the entry: 32-bit bitmaps are expected as AlphaIcon, bitmaps
        // of 1, 4 and 8 bits as MaskedIcon, and the 256 x 256 entry as PngInIcon.
        std::int32_t imageType;
    } cases[] = {
        {"alpha32.ico", {gradient.string()}, 32, ImageTypes::AlphaIcon},
        {"opaque32.ico", {"-size", "20x12", "plasma:fractal", "-seed", "3"}, 32, ImageTypes::AlphaIcon},
        {"mono.ico", {"-size", "20x12", "xc:red", "-fill", "blue", "-draw", "rectangle 2,2,8,8", "-alpha", "off", "-colors", "2"},
         1, ImageTypes::MaskedIcon},
        {"sixteen.ico", {"-seed", "4", "-size", "21x13", "plasma:fractal", "-alpha", "off", "-colors", "16"}, 4,
         ImageTypes::MaskedIcon},
        {"twohundred.ico", {"-seed", "5", "-size", "19x17", "plasma:fractal", "-alpha", "off", "-colors", "200"}, 8,
         ImageTypes::MaskedIcon},
        {"png256.ico", {"-seed", "6", "-size", "256x256", "plasma:fractal"}, 32, ImageTypes::PngInIcon},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = Make(c.name, c.args);
        const Bytes bytes = ReadFile(path);
        const std::optional<test::ImagePixels> expected = test::MagickPicture(path.string());
        ASSERT_TRUE(expected);
        IcoParser parser;
        cAlphaDIB image;
        ASSERT_TRUE(parser.LoadStream(bytes, 0, 0, &image));
        // A true result from LoadStream does not prove there is an image: an entry that fails to
        // decode also returns true and leaves the handle null. The handle is checked separately,
        // and the parser's error is printed with it.
        ASSERT_NE(image.Handle(), nullptr) << PictureErrorName(parser.error());
        // Entries are counted from 1, so this is the first and here the sole entry.
        EXPECT_EQ(parser.bitDepth(1), c.bitDepth);
        EXPECT_EQ(image.ImageType(), c.imageType);
        EXPECT_EQ(test::FirstDifference(image, *expected), "");
    }
}

// The file holds its entries in the order the sizes are listed. ImageMagick's [i] selector counts
// them from 0, so i = 1 reads "multi.ico[1]", which must match the entry the parser picks for 32 x
// 32.
TEST_F(MagickIcons, EachSizeOfAMultiSizeIconIsPickedAndDecoded) {
    const fs::path path = Make("multi.ico", {"-seed", "7", "-size", "64x64", "plasma:fractal", "-define",
                                             "icon:auto-resize=48,32,16"});
    const Bytes bytes = ReadFile(path);
    const int sizes[] = {48, 32, 16};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(sizes[i]);
        const auto expected = test::MagickPicture(path.string() + "[" + std::to_string(i) + "]");
        ASSERT_TRUE(expected);
        IcoParser parser;
        cAlphaDIB image;
        ASSERT_TRUE(parser.LoadStream(bytes, sizes[i], sizes[i], &image));
        EXPECT_EQ(parser.IconCount(), 3);
        EXPECT_EQ(test::FirstDifference(image, *expected), "");
    }
}

TEST_F(MagickIcons, ACursorLoadsLikeAnIcon) {
    Bytes cursor = ReadFile(Make("arrow.ico", {"-seed", "8", "-size", "32x32", "plasma:fractal"}));
    // Read from the file on disk, which is still an icon. The type byte is changed in memory
    // alone, so the cursor has to give the icon's pixels and differ just in its image type.
    const auto expected = test::MagickPicture((dir_ / "arrow.ico").string());
    cursor[2] = 2;  // the file type: cursor
    IcoParser parser;
    cAlphaDIB image;
    ASSERT_TRUE(parser.LoadStream(cursor, 0, 0, &image));
    EXPECT_EQ(image.ImageType(), ImageTypes::AlphaCursor);
    EXPECT_EQ(test::FirstDifference(image, *expected), "");
}

// The program's saved control pictures: one 32 x 32 entry of 32 bits, 4286 bytes.
test::BitmapEntry SavedControlPicture(std::int32_t headerHeight) {
    test::BitmapEntry e{.width = 32, .height = 32, .bitCount = 32, .headerHeight = headerHeight};
    // The 1024 pixels run through the alpha values 0 to 255 four times, and memory row y starts at
    // pixel 32 * y. The colours are stored unmultiplied.
    for (int i = 0; i < 32 * 32; ++i) e.colorBits.insert(e.colorBits.end(), {200, 100, 50, static_cast<std::uint8_t>(i % 256)});
    // A mask row is 32 bits, or 4 bytes, so 32 rows take 128 bytes. A reader that applied this
    // mask would make the whole picture transparent and fail the pixel checks.
    e.mask.assign(128, 0xFF);  // set everywhere, and not consulted
    return e;
}

TEST(IcoParser, TheSavedControlPictureLoadsPremultipliedByItsAlpha) {
    // The header may give twice the picture height, counting the mask rows, or the plain height.
    // Both forms must give the same 32 x 32 image.
    for (const std::int32_t headerHeight : {64, 32}) {
        SCOPED_TRACE(headerHeight);
        const Bytes file = test::IconFile({test::Entry(SavedControlPicture(headerHeight))});
        // 6 bytes of file header, 16 of directory entry, 40 of bitmap header, 4096 of colour and
        // 128 of mask.
        ASSERT_EQ(file.size(), 4286u);
        IcoParser parser;
        cAlphaDIB image;
        ASSERT_TRUE(parser.LoadStream(file, 0, 0, &image));
        ASSERT_EQ(image.Width(), 32);
        EXPECT_EQ(image.ImageType(), ImageTypes::AlphaIcon);
        EXPECT_TRUE(image.Alpha());
        // Memory row 0 is the first row of the colour bits; pixel i has alpha i % 256.
        const std::uint8_t* p = image.Pixels().pixel(1, 0);
        // The division drops the fraction: 200 * 1 / 255 is 0, so pixel 1 keeps its alpha of 1 but
        // has no colour left.
        EXPECT_EQ((Pixel{p[0], p[1], p[2], p[3]}), (Pixel{200 * 1 / 255, 100 * 1 / 255, 50 * 1 / 255, 1}));
        const std::uint8_t* q = image.Pixels().pixel(0, 4);  // pixel 128
        // Works out to blue 100, green 50, red 25, alpha 128.
        EXPECT_EQ((Pixel{q[0], q[1], q[2], q[3]}), (Pixel{200 * 128 / 255, 100 * 128 / 255, 50 * 128 / 255, 128}));
        EXPECT_EQ(PixelAt(image, 0, 31), (Pixel{0, 0, 0, 0}));  // pixel 0: alpha 0
    }
}

// Each case breaks one rule of the file or its directory. LoadStream must return false and leave
// the image it was given as it was.
TEST(IcoParser, FilesThatAreNotIcons) {
    const Bytes good = test::IconFile({test::Entry(SavedControlPicture(64))});
    auto changed = [&](std::size_t at, std::uint8_t value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    Bytes oneShort = good;
    oneShort.pop_back();
    Bytes outside = good;
    // Byte 18 is the low byte of the first entry's offset. It goes from 22 to 240, so the 4264
    // bytes of data would end at 4504 in a file of 4286.
    outside[18] = 0xF0;  // the entry's data offset far past the end
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"fewer than 6 bytes", Bytes{0, 0, 1, 0, 1}},
        {"reserved 1", changed(0, 1)},
        {"type 3", changed(2, 3)},
        {"count 0", changed(4, 0)},
        {"the entries' sizes exceed the data by one byte", oneShort},
        {"an entry's data outside the file", outside},
        {"an entry of fewer than 40 bytes", test::IconFile({{32, 32, 1, 32, Bytes(30, 0)}})},
        {"a PNG entry without the PNG signature",
         [] {
             // Bytes 14 and 15 are where a PNG has the last two letters of its IHDR chunk name.
             // The first eight bytes stay zero, so the letters alone must not make the entry pass
             // as a PNG.
             Bytes data(60, 0);
             data[14] = 'D';
             data[15] = 'R';
             return test::IconFile({{0, 0, 1, 32, data}});
         }()},
        {"no depth anywhere", test::IconFile({{32, 32, 1, 0, Bytes(60, 0)}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cAlphaDIB image;
        // Gives the image a handle beforehand, so a load that cleared it before rejecting the file
        // would show up below.
        ASSERT_TRUE(image.InitializeDIB(2, 2));
        IcoParser parser;
        EXPECT_FALSE(parser.LoadStream(c.file, 0, 0, &image));
        EXPECT_NE(image.Handle(), nullptr);  // untouched
    }
}

TEST(IcoParser, AFourBitEntryTakesItsTransparencyFromTheMask) {
    test::BitmapEntry e{.width = 32, .height = 2, .bitCount = 4};
    // Two colours are enough, as EntryData fills the palette up to its 16 entries with zeros.
    e.palette = {0, 0, 255, 0, 0, 255, 0, 0};  // entry 0 red, entry 1 green
    e.colorBits.assign(16 * 2, 0x01);          // pixels 0, 1, 0, 1...
    // A mask row is 4 bytes and the highest bit is the leftmost pixel, so 0xF0 covers x = 0 to 3.
    // Rows are stored from the bottom, which makes this y = 1 in the picture.
    e.mask = {0xF0, 0, 0, 0, 0, 0, 0, 0};      // the first four pixels of the bottom row
    IcoParser parser;
    cAlphaDIB image;
    ASSERT_TRUE(parser.LoadStream(test::IconFile({test::Entry(e)}), 0, 0, &image));
    EXPECT_EQ(image.ImageType(), ImageTypes::MaskedIcon);
    EXPECT_TRUE(image.Alpha());
    for (int x = 0; x < 4; ++x) EXPECT_EQ(PixelAt(image, x, 1), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(PixelAt(image, 4, 1), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(PixelAt(image, 5, 1), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(PixelAt(image, 0, 0), (Pixel{0, 0, 255, 255}));

    // EntryData writes an empty mask as zeros, so the file still has a mask but no pixel is
    // transparent, and the image must report no alpha.
    e.mask.clear();
    cAlphaDIB opaque;
    ASSERT_TRUE(parser.LoadStream(test::IconFile({test::Entry(e)}), 0, 0, &opaque));
    EXPECT_FALSE(opaque.Alpha());
    // As a cursor the same entry is a masked cursor.
    cAlphaDIB cursor;
    ASSERT_TRUE(parser.LoadStream(test::IconFile({test::Entry(e)}, 2), 0, 0, &cursor));
    EXPECT_EQ(cursor.ImageType(), ImageTypes::MaskedCursor);
}

TEST(IcoParser, AThirtyTwoBitEntryWithoutAlphaIsTransparent) {
    test::BitmapEntry e{.width = 4, .height = 4, .bitCount = 32};
    e.colorBits.assign(64, 0x80);
    // Clears the alpha byte of each pixel. The mask is all zeros too, which would mean opaque in a
    // 4-bit entry; here the zero alpha must decide.
    for (std::size_t i = 3; i < e.colorBits.size(); i += 4) e.colorBits[i] = 0;
    IcoParser parser;
    cAlphaDIB image;
    ASSERT_TRUE(parser.LoadStream(test::IconFile({test::Entry(e)}), 0, 0, &image));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(PixelAt(image, x, y), (Pixel{0, 0, 0, 0}));
}

// Which entry a request picks, shown by the size of the image it gives.
TEST(IcoParser, EntryChoice) {
    auto entry = [](std::uint32_t side, std::uint16_t bits) {
        return test::Entry({.width = side, .height = side, .bitCount = bits});
    };
    const struct {
        const char* name;
        std::vector<test::DirectoryEntry> entries;
        std::int32_t width, height, depth;
        // Counted from 1, as the parser's Width and Height expect.
        std::int32_t expectedIndex;
    } cases[] = {
        {"the nearest larger one", {entry(16, 32), entry(48, 32)}, 32, 32, 32, 2},
        {"all smaller: the later of two equal scores", {entry(16, 8), entry(16, 32)}, 32, 32, 32, 2},
        {"exact size and depth", {entry(32, 4), entry(32, 8), entry(32, 32)}, 32, 32, 32, 3},
        {"exact size, depth 8", {entry(32, 4), entry(32, 8), entry(32, 32)}, 32, 32, 8, 2},
        {"a size of 0 or below counts as 32", {entry(16, 32), entry(32, 32), entry(48, 32)}, 0, -5, 32, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = test::IconFile(c.entries);
        IcoParser parser;
        cAlphaDIB image;
        // The two zeros stand where a window's offset and length go. They are passed here just to
        // reach the depth, the last argument.
        ASSERT_TRUE(parser.LoadStream(file, c.width, c.height, &image, 0, 0, c.depth));
        EXPECT_EQ(image.Width(), parser.Width(c.expectedIndex));
        EXPECT_EQ(image.Height(), parser.Height(c.expectedIndex));
    }
}

TEST(IcoParser, TheDirectoryWithoutAHost) {
    const Bytes file = test::IconFile({test::Entry({.width = 16, .height = 32, .bitCount = 8}),
                                       {0, 0, 1, 32, test::EntryData({.width = 256, .height = 256, .bitCount = 32})}});
    IcoParser parser;
    // Without an image to fill, the load still reads the directory, and the queries below answer
    // from it.
    ASSERT_TRUE(parser.LoadStream(file, 0, 0, nullptr));
    EXPECT_EQ(parser.IconCount(), 2);
    EXPECT_EQ(parser.Width(1), 16);
    EXPECT_EQ(parser.Height(1), 32);
    EXPECT_EQ(parser.bitDepth(1), 8);
    EXPECT_EQ(parser.ColorCount(1), 256);
    // The directory has one byte per side and stores 256 as 0.
    EXPECT_EQ(parser.Width(2), 256);
    EXPECT_FALSE(parser.IsIconPNG(2));
    // With two entries the valid indexes are 1 and 2, so both neighbours of that range must throw.
    EXPECT_THROW(parser.Width(3), platform::VbError);
    EXPECT_THROW(parser.Width(0), platform::VbError);
}

TEST(IcoParser, APngEntryLargerThanTheDirectoryCanSay) {
    std::vector<Bytes> rows(512, Bytes(512 * 4, 0x7F));
    const Bytes png = test::SimplePng({.width = 512, .height = 512, .bitDepth = 8, .colorType = 6}, rows);
    // One byte per side cannot hold 512, and the depth is given as 0. The size and the depth of 32
    // (four channels of 8 bits) have to come from the PNG itself.
    const Bytes file = test::IconFile({{0, 0, 1, 0, png}});
    IcoParser parser;
    cAlphaDIB image;
    ASSERT_TRUE(parser.LoadStream(file, 0, 0, &image));
    EXPECT_TRUE(parser.IsIconPNG(1));
    EXPECT_EQ(parser.bitDepth(1), 32);
    EXPECT_EQ(image.Width(), 512);
    EXPECT_EQ(image.ImageType(), ImageTypes::PngInIcon);
}

TEST(IcoParser, AnEntryWhoseBitsLeaveTheFileGivesNoImage) {
    test::DirectoryEntry e = test::Entry({.width = 32, .height = 32, .bitCount = 32});
    // The header size goes from 40 to 200, so the colour bits would end at 22 + 200 + 4096 = 4318
    // in a file of 4286 bytes.
    e.data[0] = 200;  // a header size that moves the colour bits past the end
    IcoParser parser;
    cAlphaDIB image;
    // The directory is sound, so the load itself succeeds; the failed entry shows as a null handle
    // and in error().
    EXPECT_TRUE(parser.LoadStream(test::IconFile({e}), 0, 0, &image));
    EXPECT_EQ(image.Handle(), nullptr);
    EXPECT_EQ(parser.error(), PictureError::Truncated);
}

TEST(IcoParser, AWindowInsideALargerArray) {
    const Bytes file = test::IconFile({test::Entry(SavedControlPicture(64))});
    Bytes padded(5, 0xEE);
    padded.insert(padded.end(), file.begin(), file.end());
    padded.insert(padded.end(), 3, 0xEE);
    cAlphaDIB alone, windowed;
    ASSERT_TRUE(IcoParser().LoadStream(file, 0, 0, &alone));
    // Offsets in the directory count from the start of the window: the entry at 22 lies at 27 in
    // the padded array.
    ASSERT_TRUE(IcoParser().LoadStream(padded, 0, 0, &windowed, 5, static_cast<std::int64_t>(file.size())));
    EXPECT_EQ(test::Snapshot(windowed).pixels, test::Snapshot(alone).pixels);
}

TEST(IcoParser, IconPictureObjectsConvertThroughTheirMask) {
    test::BitmapEntry e{.width = 32, .height = 32, .bitCount = 4};
    e.palette = {0, 0, 255, 0, 0, 255, 0, 0};
    // The high half of a byte is the left pixel, so even columns use entry 1 (green) and odd ones
    // entry 0 (red).
    e.colorBits.assign(16 * 32, 0x10);
    e.mask.assign(4 * 32, 0);
    e.mask[0] = 0x80;  // bottom-left pixel transparent
    const Bytes file = test::IconFile({test::Entry(e)});
    const platform::Ref<platform::IPictureDisp> icon = platform::pictureFromBytes(file);
    ASSERT_EQ(icon->Type(), PICTYPE_ICON);
    IcoParser parser;
    cAlphaDIB image;
    ASSERT_TRUE(parser.ConvertstdPicTo32bpp(icon.get(), image));
    EXPECT_EQ(image.Width(), 32);
    EXPECT_EQ(PixelAt(image, 0, 31), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(PixelAt(image, 0, 0), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(PixelAt(image, 1, 0), (Pixel{0, 0, 255, 255}));
    EXPECT_TRUE(image.Alpha());
    EXPECT_EQ(image.ImageType(), ImageTypes::MaskedIcon);

    // A picture object that is a bitmap rather than an icon must be refused.
    const platform::Ref<platform::IPictureDisp> bitmap = platform::pictureFromBytes(
        test::SimplePng({.width = 1, .height = 1}, {{7}}));
    EXPECT_FALSE(parser.ConvertstdPicTo32bpp(bitmap.get(), image));
}

}  // namespace
}  // namespace lantrix
