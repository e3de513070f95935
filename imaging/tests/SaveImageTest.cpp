// Saving an image object as BMP and PNG: the BMP layout (checked by ImageMagick), the overwrite
// prompt, the writer choice for PNG with and without properties, and that a failed save never
// costs the old file.
#include <gtest/gtest.h>

#include <filesystem>

#include "imaging/cAlphaDIB.h"
#include "imaging/cPNGwriter.h"
#include "imaging/tests/PngWriterTestSupport.h"
#include "platform/forms/MsgBox.h"
#include "platform/runtime/AtomicFile.h"

namespace lantrix {
namespace {

using namespace lantrix::test;

// Five pixels wide on purpose: 5 x 3 = 15 bytes a row need one byte of padding in a 24-bit BMP,
// while 5 x 4 = 20 need none. The values differ from pixel to pixel, so a swapped row, column or
// channel shows.
Picture FiveByTwo() {
    return {{{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}, {10, 11, 12, 255}, {13, 14, 15, 255}},
            {{21, 22, 23, 255}, {24, 25, 26, 255}, {27, 28, 29, 255}, {30, 31, 32, 255}, {33, 34, 35, 255}}};
}

// Reads four bytes, lowest first; at + 3 must lie inside the vector. The top byte is made unsigned
// before its shift, since a value of 128 or more would otherwise run into the sign bit of an int.
std::uint32_t Le32(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// The sizes follow from the picture: 54 bytes of headers and two rows of 16 make 86, and the image
// size at offset 34 is the 32 bytes of rows alone.
TEST(SaveImageTest, OpaqueImageIs24BitBmpWithPaddedRows) {
    cAlphaDIB image;
    testing::Fill(image, FiveByTwo());
    // Alpha(false) is what selects the 24-bit layout; the same picture with Alpha(true) is saved
    // with 32 bits in the next test.
    image.Alpha(false);
    Bytes bmp;
    ASSERT_TRUE(image.SaveToStream(bmp));
    ASSERT_EQ(bmp.size(), 86u);
    EXPECT_EQ(bmp[0], 0x42);
    EXPECT_EQ(bmp[1], 0x4D);
    EXPECT_EQ(Le32(bmp, 2), 86u);
    EXPECT_EQ(Le32(bmp, 10), 54u);
    EXPECT_EQ(Le32(bmp, 14), 40u);
    EXPECT_EQ(bmp[28], 24);
    EXPECT_EQ(Le32(bmp, 34), 32u);
    // The bottom row first: blue, green, red, then one byte of padding.
    EXPECT_EQ(Bytes(bmp.begin() + 54, bmp.begin() + 57), (Bytes{21, 22, 23}));
    // The first row starts at 54 and holds 15 bytes of colour, so its padding byte is at 54 + 15 =
    // 69.
    EXPECT_EQ(bmp[69], 0);

    TempFolder folder;
    WriteBytes(folder.file("o.bmp"), bmp);
    // An outside reader has to find the same pixels, which also proves the row order and the
    // padding that the byte checks only sample.
    EXPECT_EQ(MagickRgba(folder.file("o.bmp")), StraightRgba(FiveByTwo()));
}

// Rows of 20 bytes need no padding, so the file is 54 + 2 x 20 = 94 bytes.
TEST(SaveImageTest, AlphaImageIs32BitBmpOfThePremultipliedPixels) {
    cAlphaDIB image;
    Picture picture = FiveByTwo();
    picture[0][0] = {0, 0, 0, 0};
    picture[1][1] = {10, 20, 30, 128};
    testing::Fill(image, picture);
    image.Alpha(true);
    Bytes bmp;
    ASSERT_TRUE(image.SaveToStream(bmp));
    ASSERT_EQ(bmp.size(), 94u);
    EXPECT_EQ(bmp[28], 32);
    // The pixels are written just as they lie in memory, so the half-transparent one stays
    // premultiplied in the file. ImageMagick is therefore asked only for the size below, not for
    // the colours.
    EXPECT_TRUE(std::equal(bmp.begin() + 54, bmp.end(), image.BitsPointer()));
    TempFolder folder;
    WriteBytes(folder.file("a.bmp"), bmp);
    const platform::testing::ProgramRun identify =
        platform::testing::runProgram({"identify", "-format", "%w %h", folder.file("a.bmp")});
    EXPECT_EQ(identify.output, "5 2");
}

TEST(SaveImageTest, WithoutAnImageNothingIsSaved) {
    cAlphaDIB image;
    // A byte already in the vector shows that the refused BMP save leaves the caller's data alone.
    Bytes out = {7};
    EXPECT_FALSE(image.SaveToStream(out));
    EXPECT_EQ(out, Bytes{7});
    EXPECT_FALSE(image.SaveToStream_PNG(out));
    EXPECT_FALSE(image.SaveToFile("x.bmp", false));
    EXPECT_FALSE(image.SaveToFile_PNG("x.png", false));
}

TEST(SaveImageTest, OverwritePromptDecides) {
    using namespace platform::forms;
    TempFolder folder;
    const std::string path = folder.file("keep.bmp");
    WriteBytes(path, {'o', 'l', 'd'});
    cAlphaDIB image;
    testing::Fill(image, FiveByTwo());
    image.Alpha(false);
    {
        // Refusing must show in three ways: false as the result, a single question, and the old
        // bytes still in the file.
        MsgBoxHook hook({vbNo});
        EXPECT_FALSE(image.SaveToFile(path));
        ASSERT_EQ(hook.calls().size(), 1u);
        EXPECT_EQ(hook.calls()[0].prompt, "Overwrite existing file?");
        EXPECT_EQ(FileBytes(path), (Bytes{'o', 'l', 'd'}));
        EXPECT_FALSE(image.SaveToFile_PNG(path));
        EXPECT_EQ(FileBytes(path), (Bytes{'o', 'l', 'd'}));
    }
    {
        // A new hook in its own scope, so this answer cannot mix with the one before. 86 bytes is
        // the size of the 24-bit BMP, which proves that the old file was replaced.
        MsgBoxHook hook({vbYes});
        EXPECT_TRUE(image.SaveToFile(path));
        EXPECT_EQ(FileBytes(path).size(), 86u);
    }
    {
        MsgBoxHook hook;  // no question may be asked
        // The second argument switches the question off. The method decides the format and not the
        // name: a file called keep.bmp passes pngcheck here.
        EXPECT_TRUE(image.SaveToFile_PNG(path, false));
        EXPECT_TRUE(hook.calls().empty());
        EXPECT_EQ(PngcheckComplaint(path), "");
    }
}

TEST(SaveImageTest, FailedSavesKeepTheOldFile) {
    TempFolder folder;
    const std::string path = folder.file("old.bin");
    const Bytes old = {'o', 'l', 'd'};
    cAlphaDIB image;
    testing::Fill(image, FiveByTwo());
    for (bool png : {false, true}) {
        WriteBytes(path, old);
        // Armed again before each save, so that both the BMP and the PNG way meet a failing
        // rename, the last step at which the old file could be lost.
        platform::failNextFileReplace(platform::FileReplaceFault::Rename);
        EXPECT_FALSE(png ? image.SaveToFile_PNG(path, false) : image.SaveToFile(path, false)) << png;
        EXPECT_EQ(FileBytes(path), old) << png;
    }
    // Renaming over a file needs write permission on its folder, not on the file. Refusing a
    // read-only target therefore has to come from looking at the target itself.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    EXPECT_FALSE(image.SaveToFile(path, false));
    EXPECT_FALSE(image.SaveToFile_PNG(path, false));
    EXPECT_EQ(FileBytes(path), old);
}

TEST(SaveImageTest, PngWithPropertiesCarriesThemAndPassesTheOutsideChecks) {
    TempFolder folder;
    const std::string path = folder.file("titled.png");
    cAlphaDIB image;
    testing::Fill(image, testing::Gradient(30, 12));
    image.Alpha(false);
    // Set before saving, because the title travels into the file as a text chunk, where identify
    // has to find it again.
    ASSERT_TRUE(image.PngPropertySet(PngProperty::Title, "Antenna"));
    ASSERT_TRUE(image.SaveToFile_PNG(path, false));
    EXPECT_EQ(PngcheckComplaint(path), "");
    const platform::testing::ProgramRun identify =
        platform::testing::runProgram({"identify", "-format", "%[Title]", path});
    EXPECT_EQ(identify.output, "Antenna");
    EXPECT_EQ(MagickRgba(path), StraightRgba(testing::Gradient(30, 12)));

    // Without properties the bytes come from a fresh writer: no text.
    ASSERT_TRUE(image.PngPropertySet(-1));
    Bytes plain;
    ASSERT_TRUE(image.SaveToStream_PNG(plain));
    // value() throws if the stream cannot be split into chunks, so an empty answer here really
    // means that there is no tEXt chunk.
    EXPECT_EQ(DataOf(ChunksOf(plain).value(), "tEXt"), std::nullopt);
}

}  // namespace
}  // namespace lantrix
