// The own PNG writer: which colour type, palette and transparency the pixels lead to, the
// filters, the chunk order, and the file and byte outputs. Every stream is checked by zlib (CRCs,
// the image data), pngcheck and ImageMagick, and read back by the library's own reader.
#include <gtest/gtest.h>

#include <filesystem>

#include "imaging/PictureLoader.h"
#include "imaging/ZlibLibrary.h"
#include "imaging/cAlphaDIB.h"
#include "imaging/cPNGwriter.h"
#include "imaging/tests/PngWriterTestSupport.h"
#include "platform/runtime/AtomicFile.h"

namespace lantrix {
namespace {

using namespace lantrix::test;

// All four bytes are zero because the image holds premultiplied colours: at alpha 0 no component
// may be above 0.
constexpr Bgra kClear{0, 0, 0, 0};

// The arguments run red, green, blue, the order of the PLTE bytes the cases expect, while Bgra
// starts with blue; brace-written pixels such as {16, 32, 64, 128} are therefore blue first.
Bgra Opaque(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {b, g, r, 255}; }
Bgra Gray(std::uint8_t level) { return {level, level, level, 255}; }

// A picture of `count` distinct opaque colours (not gray), 16 to a row.
Picture ManyColours(int count, int width = 16) {
    // Red holds the low byte of i and blue holds 1 + i / 256, so no two indices share a colour: 1
    // gives (1, 7, 1) and 257 gives (1, 7, 2). Up to 256 colours, red alone equals i, so ascending
    // colour order is index order. The last row is padded with colour 0, which squares the picture
    // without adding a colour; 257 at 16 to a row makes 17 rows, the last with 15 copies.
    Picture rows;
    for (int i = 0; i < count; ++i) {
        if (i % width == 0) rows.emplace_back();
        rows.back().push_back(Opaque(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 7),
                                     static_cast<std::uint8_t>(1 + i / 256)));
    }
    while (rows.back().size() < rows.front().size()) rows.back().push_back(rows.front().front());
    return rows;
}

// The alpha flag is set apart from the pixels so that a test can make the two disagree: opaque
// pixels with the flag on, or transparent ones with it off.
std::unique_ptr<cAlphaDIB> ImageOf(const Picture& picture, bool hasAlpha) {
    auto image = std::make_unique<cAlphaDIB>();
    testing::Fill(*image, picture);
    image->Alpha(hasAlpha);
    return image;
}

// An empty path selects the byte output. A failed write is recorded here without ending the test,
// so the caller goes on with whatever is in the array.
Bytes Written(const cAlphaDIB& image, cPNGwriter writer = cPNGwriter()) {
    Bytes out;
    EXPECT_TRUE(writer.WritePNG(image, "", out));
    return out;
}

// The outside checks every written stream passes: pngcheck, ImageMagick's pixels, our reader.
void ExpectReadableEverywhere(const Bytes& png, const Picture& picture, bool exactReadBack) {
    // The ASSERT lines below leave only this function; the calling test carries on after them.
    TempFolder folder;
    const std::string path = folder.file("out.png");
    WriteBytes(path, png);
    EXPECT_EQ(PngcheckComplaint(path), "");
    const std::optional<Bytes> magick = MagickRgba(path);
    ASSERT_TRUE(magick.has_value());
    // Transparent pixels may carry any colour in a file; compare them by alpha alone.
    Bytes expected = StraightRgba(picture), seen = *magick;
    // Colours are cleared only where both sides have alpha 0, so a pixel that should be
    // transparent but reads as visible still counts as a difference. Bounding i by both sizes
    // keeps a short result from being overrun, and the comparison below then fails on the length.
    for (std::size_t i = 0; i + 3 < seen.size() && i + 3 < expected.size(); i += 4)
        if (expected[i + 3] == 0 && seen[i + 3] == 0) std::fill_n(seen.begin() + static_cast<long>(i), 3, 0);
    EXPECT_EQ(seen, expected);
    // Partly transparent pixels do not survive exactly: 40 at alpha 128 is stored straight as 40 *
    // 255 / 128 = 79, and 79 * 128 / 255 is 39.65, not 40. Cases with such pixels pass false and
    // rely on ImageMagick's view alone.
    if (!exactReadBack) return;
    cAlphaDIB back;
    ASSERT_TRUE(PictureLoader(back).LoadPicture_Stream(png));
    EXPECT_EQ(testing::Read(back), picture);
}

struct ColourCase {
    const char* name;
    Picture picture;
    bool hasAlpha;
    // The number as IHDR stores it: 0 gray, 2 truecolour, 3 indexed, 6 truecolour with alpha.
    int colorType;
    std::optional<Bytes> trns;  // nothing: no tRNS chunk
    std::optional<Bytes> plte;  // checked when given
    bool exactReadBack = true;
};

class PngWriterColourTest : public ::testing::TestWithParam<ColourCase> {};

// In the IHDR data, width and height fill bytes 0 to 7, so bit depth is byte 8, colour type byte 9
// and interlace byte 12.
TEST_P(PngWriterColourTest, ChoosesTheColourTypeAndTransparency) {
    const ColourCase& c = GetParam();
    const auto image = ImageOf(c.picture, c.hasAlpha);
    const Bytes png = Written(*image);
    const auto chunks = ChunksOf(png);
    ASSERT_TRUE(chunks.has_value());
    const Bytes ihdr = DataOf(*chunks, "IHDR").value();
    EXPECT_EQ(ihdr[8], 8) << "bit depth";
    EXPECT_EQ(ihdr[9], c.colorType);
    EXPECT_EQ(ihdr[12], 0) << "interlace";
    // Both sides are optional, so a case without trns asserts that the chunk is absent, whereas a
    // case without plte leaves the palette unchecked.
    EXPECT_EQ(DataOf(*chunks, "tRNS"), c.trns);
    if (c.plte) {
        EXPECT_EQ(DataOf(*chunks, "PLTE"), c.plte);
    }
    ExpectReadableEverywhere(png, c.picture, c.exactReadBack);
}

// Red takes only 0 and 1, so a search that tried red first would settle on 2; expecting 200 fixes
// which component supplies the key.
Picture TrueColourWithKey() {
    // 300 colours with binary alpha; over the visible pixels blue takes all 256 values, green
    // only 0..199, so the key is (200, 200, 200).
    Picture rows(15);
    for (int i = 0; i < 300; ++i)
        rows[static_cast<std::size_t>(i / 20)].push_back({static_cast<std::uint8_t>(i % 256),
                                                          static_cast<std::uint8_t>(i % 200),
                                                          static_cast<std::uint8_t>(i / 256), 255});
    // Clearing pixel 0 frees no value: blue 0 comes again at i = 256 and green 0 at i = 200, so
    // the key stays 200.
    rows[0][0] = kClear;
    return rows;
}

Picture TrueColourHalfAlpha() {
    Picture rows = ManyColours(300, 20);
    // This replaces one of the 300 colours, leaving too many for a palette. Alpha 128 cannot be
    // expressed by a tRNS key either, since a key makes its colour fully transparent, and so
    // colour type 6 remains.
    rows[0][0] = {16, 32, 64, 128};  // premultiplied (64, 32, 16) at alpha 128
    return rows;
}

// PNG treats palette entries past the end of tRNS as opaque, so entries with alpha below 255 come
// first and Bytes{0} or Bytes{128} is enough for a whole palette. Palette colours are straight: 80
// at alpha 128 becomes 159 and 40 becomes 79. A gray key is the lowest level no visible pixel
// uses: 0 beside 5 and 200, 2 beside 0 and 1, 1 beside 0 and 7. The pair of 256 and 257 colours
// marks the limit of the palette.
INSTANTIATE_TEST_SUITE_P(
    Cases, PngWriterColourTest,
    ::testing::Values(
        ColourCase{"OnePixelOpaqueGray", {{Gray(77)}}, false, 0, std::nullopt, std::nullopt},
        ColourCase{"OpaqueColoursAscendingPalette",
                   {{Opaque(9, 0, 0), Opaque(1, 2, 3)}, {Opaque(1, 2, 4), Opaque(1, 2, 3)}},
                   false, 3, std::nullopt, Bytes{1, 2, 3, 1, 2, 4, 9, 0, 0}},
        ColourCase{"TransparentBlackFirstThenOpaqueDescending",
                   {{kClear, Opaque(1, 2, 3)}, {Opaque(9, 0, 0), kClear}},
                   true, 3, Bytes{0}, Bytes{0, 0, 0, 9, 0, 0, 1, 2, 3}},
        ColourCase{"SameColourTwoAlphasTwoEntries",
                   {{{40, 40, 80, 128}, {40, 40, 80, 255}}},
                   true, 3, Bytes{128}, Bytes{159, 79, 79, 80, 40, 40}, false},
        ColourCase{"GrayWithTransparentBlackKeyZero", {{kClear, Gray(5), Gray(200)}}, true, 0, Bytes{0, 0},
                   std::nullopt},
        ColourCase{"GrayWithOpaqueBlackKeyTwo", {{kClear, Gray(0), Gray(1)}}, true, 0, Bytes{0, 2}, std::nullopt},
        ColourCase{"OpaqueGrayWithAlphaFlagGetsUnusedKey", {{Gray(0), Gray(7)}}, true, 0, Bytes{0, 1},
                   std::nullopt},
        ColourCase{"PartlyTransparentGrayStaysIndexed", {{Gray(10), {60, 60, 60, 128}}}, true, 3, Bytes{128},
                   Bytes{119, 119, 119, 10, 10, 10}, false},
        ColourCase{"TwoFiftySixColoursIndexed", ManyColours(256), false, 3, std::nullopt, std::nullopt},
        ColourCase{"TwoFiftySevenColoursTrueColour", ManyColours(257), false, 2, std::nullopt, std::nullopt},
        ColourCase{"BinaryAlphaTrueColourWithGrayKey", TrueColourWithKey(), true, 2, Bytes{0, 200, 0, 200, 0, 200},
                   std::nullopt},
        ColourCase{"HalfAlphaTrueColourWithAlpha", TrueColourHalfAlpha(), true, 6, std::nullopt, std::nullopt,
                   false}),
    [](const ::testing::TestParamInfo<ColourCase>& info) { return std::string(info.param.name); });

// Filter setting 1 gives rows of type 0, whose bytes are the samples themselves. Byte 0 is the
// filter type, so the first pixel is bytes 1 to 4: 64 * 255 / 128 = 127, then 63, 31 and the
// alpha, 128. Filtering changes values but not lengths, hence the equal sizes.
TEST(PngWriterTest, HalfAlphaPixelIsWrittenStraight) {
    const auto image = ImageOf(TrueColourHalfAlpha(), true);
    const auto chunks = ChunksOf(Written(*image)).value();
    const Bytes filtered = Inflated(DataOf(chunks, "IDAT").value()).value();
    cPNGwriter none;
    none.SetProperty(PngProperty::FilterMethod, std::int32_t{1});
    const Bytes plain = Inflated(DataOf(ChunksOf(Written(*image, none)).value(), "IDAT").value()).value();
    EXPECT_EQ(Bytes(plain.begin() + 1, plain.begin() + 5), (Bytes{127, 63, 31, 128}));
    EXPECT_EQ(filtered.size(), plain.size());
}

// With the flag off there is no transparency to write, and the clear pixel comes out as white
// rather than as its stored zeros. The picture becomes truecolour although its visible pixel is
// gray; the expected bytes are filter type 0, then three bytes for each pixel.
TEST(PngWriterTest, AlphaFlagOffWithTransparentGrayPixelsWritesThemWhite) {
    const Picture picture = {{Gray(3), kClear}};
    const auto image = ImageOf(picture, false);
    const auto chunks = ChunksOf(Written(*image)).value();
    EXPECT_EQ(DataOf(chunks, "IHDR")->at(9), 2);
    cPNGwriter none;
    none.SetProperty(PngProperty::FilterMethod, std::int32_t{1});
    const Bytes plain = Inflated(DataOf(ChunksOf(Written(*image, none)).value(), "IDAT").value()).value();
    EXPECT_EQ(plain, (Bytes{0, 3, 3, 3, 255, 255, 255}));
}

// The two bytes are the row's filter type and its one gray sample. Type 0 is expected with no
// filter set, unlike the truecolour rows of PngWriterFilterTest, which get type 4 for setting 0.
TEST(PngWriterTest, OnePixelImageHasTwoBytesOfImageDataAndNoExtraChunks) {
    const auto image = ImageOf({{Gray(9)}}, false);
    const auto chunks = ChunksOf(Written(*image)).value();
    EXPECT_EQ(TypesOf(chunks), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    EXPECT_EQ(Inflated(DataOf(chunks, "IDAT").value()), (Bytes{0, 9}));
}

struct FilterCase {
    const char* name;
    // Settings 1 to 5 are one above the PNG filter type they select, so 1 gives type 0 and 5 gives
    // type 4.
    std::int32_t property;
    int rowType;  // the filter type of every row
};

class PngWriterFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(PngWriterFilterTest, FiltersEveryRowAsAsked) {
    const FilterCase& c = GetParam();
    Picture picture = testing::Gradient(20, 15);
    // Colours of 50 stay below the alpha of 100, which keeps the pixel validly premultiplied; a
    // component above its alpha would make the write fail.
    picture[1][4].a = 100;  // colour type 6
    picture[1][4].r = picture[1][4].g = picture[1][4].b = 50;
    const auto image = ImageOf(picture, true);
    cPNGwriter writer;
    writer.SetProperty(PngProperty::FilterMethod, c.property);
    const Bytes png = Written(*image, writer);
    const auto chunks = ChunksOf(png).value();
    ASSERT_EQ(DataOf(chunks, "IHDR")->at(9), 6);
    const Bytes filtered = Inflated(DataOf(chunks, "IDAT").value()).value();
    // Each row is 1 + 20 * 4 = 81 bytes, and the filter type is the first. The top row must carry
    // the requested type too, although it has no row above it.
    EXPECT_EQ(RowFilters(filtered, 20 * 4), std::vector<int>(15, c.rowType));
    ExpectReadableEverywhere(png, picture, false);
}

// Setting 6 is absent because it chooses a filter for each row, so no single row type describes
// it; the adaptive test below covers it.
INSTANTIATE_TEST_SUITE_P(Cases, PngWriterFilterTest,
                         ::testing::Values(FilterCase{"DefaultPaeth", 0, 4}, FilterCase{"None", 1, 0},
                                           FilterCase{"Sub", 2, 1}, FilterCase{"Up", 3, 2},
                                           FilterCase{"Average", 4, 3}, FilterCase{"Paeth", 5, 4},
                                           FilterCase{"OutOfRangeHighIsDefault", 7, 4},
                                           FilterCase{"NegativeIsDefault", -1, 4}),
                         [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

// Repainting the top row removes 20 of the 300 colours and adds one, and 281 still exceeds a
// palette. On that row None leaves sixty bytes of 200, while Sub leaves three and 57 zeros. With
// nothing above, Up equals None and Paeth equals Sub, so only those two need comparing.
TEST(PngWriterTest, AdaptiveFilterPicksSubForEqualBytesAndDecidesTheTopRowBetweenNoneAndSub) {
    // 300 colours force truecolour; the top row is one colour, so Sub scores its first pixel only.
    Picture picture = ManyColours(300, 20);
    for (Bgra& p : picture[0]) p = Opaque(200, 200, 200);
    const auto image = ImageOf(picture, false);
    cPNGwriter writer;
    writer.SetProperty(PngProperty::FilterMethod, std::int32_t{6});
    const Bytes png = Written(*image, writer);
    const auto chunks = ChunksOf(png).value();
    const std::vector<int> types = RowFilters(Inflated(DataOf(chunks, "IDAT").value()).value(), 20 * 3);
    EXPECT_EQ(types.front(), 1);
    for (int t : types) EXPECT_LE(t, 4);
    ExpectReadableEverywhere(png, picture, true);
}

// The arguments are the left, upper and upper-left bytes a, b and c. The predictor is whichever is
// nearest to p = a + b - c, with ties going to a, then b.
TEST(PngWriterTest, PaethPredictorFollowsThePngRule) {
    EXPECT_EQ(cPNGwriter::PaethPredictor(10, 20, 10), 20);  // p = 20: b is nearest
    EXPECT_EQ(cPNGwriter::PaethPredictor(20, 10, 10), 20);  // p = 20: a
    EXPECT_EQ(cPNGwriter::PaethPredictor(5, 5, 5), 5);
    EXPECT_EQ(cPNGwriter::PaethPredictor(0, 255, 255), 0);
    EXPECT_EQ(cPNGwriter::PaethPredictor(100, 50, 120), 50);  // p = 30: pb 20 < pc 90
}

struct BackgroundCase {
    const char* name;
    Picture picture;
    // Red is the low byte: 0x00302010 means red 0x10, green 0x20, blue 0x30.
    std::int32_t colour;
    std::optional<Bytes> bkgd;
    std::size_t paletteEntries;  // 0: not indexed
};

class PngWriterBackgroundTest : public ::testing::TestWithParam<BackgroundCase> {};

TEST_P(PngWriterBackgroundTest, WritesTheBackgroundColour) {
    const BackgroundCase& c = GetParam();
    const auto image = ImageOf(c.picture, false);
    cPNGwriter writer;
    ASSERT_TRUE(writer.SetProperty(PngProperty::BackgroundColor, c.colour));
    const Bytes png = Written(*image, writer);
    const auto chunks = ChunksOf(png).value();
    EXPECT_EQ(DataOf(chunks, "bKGD"), c.bkgd);
    if (c.paletteEntries) {
        EXPECT_EQ(DataOf(chunks, "PLTE")->size(), 3 * c.paletteEntries);
    }
    TempFolder folder;
    WriteBytes(folder.file("b.png"), png);
    EXPECT_EQ(PngcheckComplaint(folder.file("b.png")), "");
}

// An indexed bKGD is a single palette index, so the colour must be in the palette. White joins 255
// colours as entry 255, but a full palette without it has no room and the chunk is left out. Gray
// and truecolour pictures store two bytes per component, high byte first, even at bit depth 8,
// hence {0, 0x10}.
INSTANTIATE_TEST_SUITE_P(
    Cases, PngWriterBackgroundTest,
    ::testing::Values(
        BackgroundCase{"FullPaletteWithoutTheColour", ManyColours(256), 0x00FFFFFF, std::nullopt, 256},
        // Entry (5, 35, 1) is colour 5 of ManyColours; its index in ascending order is 5.
        BackgroundCase{"FullPaletteWithTheColour", ManyColours(256), 0x01 << 16 | 35 << 8 | 5, Bytes{5}, 256},
        BackgroundCase{"PaletteOf255GrowsTo256", ManyColours(255), 0x00FFFFFF, Bytes{255}, 256},
        BackgroundCase{"GrayTakesTheRedComponent", {{Gray(1), Gray(2)}}, 0x00302010, Bytes{0, 0x10}, 0},
        BackgroundCase{"TrueColourSixBytes", ManyColours(300, 20), 0x00302010, Bytes{0, 0x10, 0, 0x20, 0, 0x30},
                       0}),
    [](const ::testing::TestParamInfo<BackgroundCase>& info) { return std::string(info.param.name); });

// The array starts with 500 bytes of filler because ChunksOf walks to the very end of the stream;
// any leftover behind IEND would break the framing.
TEST(PngWriterTest, ArrayModeReplacesTheArrayAndFailureLeavesItEmpty) {
    const auto image = ImageOf({{Gray(1)}}, false);
    Bytes out(500, 0xAB);
    ASSERT_TRUE(cPNGwriter().WritePNG(*image, "", out));
    EXPECT_EQ(out.front(), 0x89);
    EXPECT_TRUE(ChunksOf(out).has_value());

    // A provider that returns null stands for a system without zlib. The array still holds the
    // previous PNG at this point, so finding it empty shows that the failed write cleared it.
    cPNGwriter withoutZlib([] { return static_cast<const ZlibLibrary*>(nullptr); });
    EXPECT_FALSE(withoutZlib.WritePNG(*image, "", out));
    EXPECT_TRUE(out.empty());

    cAlphaDIB empty;
    // Refilled first, since the failure above has already emptied the array and the check would
    // otherwise prove nothing.
    out.assign(3, 1);
    EXPECT_FALSE(cPNGwriter().WritePNG(empty, "", out));
    EXPECT_TRUE(out.empty());
}

// When a path is given, the array argument must stay as it was; untouched keeps its 42 after the
// successful write.
TEST(PngWriterTest, FileModeReplacesWholeOrKeepsTheOldFile) {
    TempFolder folder;
    const std::string path = folder.file("picture.png");
    const auto image = ImageOf(testing::Gradient(7, 5), false);
    const Bytes old = {'o', 'l', 'd'};
    WriteBytes(path, old);
    Bytes untouched = {42};

    ASSERT_TRUE(cPNGwriter().WritePNG(*image, path, untouched));
    EXPECT_EQ(untouched, Bytes{42});
    EXPECT_EQ(FileBytes(path), Written(*image));
    EXPECT_EQ(PngcheckComplaint(path), "");

    // The old content has to be put back before the fault is armed, because the successful write
    // above replaced it. The simulated partial write must then leave those three bytes whole.
    WriteBytes(path, old);
    platform::failNextFileReplace(platform::FileReplaceFault::PartialWrite);
    EXPECT_FALSE(cPNGwriter().WritePNG(*image, path, untouched));
    EXPECT_EQ(FileBytes(path), old);

    cPNGwriter withoutZlib([] { return static_cast<const ZlibLibrary*>(nullptr); });
    const std::string absent = folder.file("absent.png");
    // A failed write to a new path must not leave an empty or partial file behind.
    EXPECT_FALSE(withoutZlib.WritePNG(*image, absent, untouched));
    EXPECT_FALSE(std::filesystem::exists(absent));
}

// On POSIX, renaming a new file over an existing one needs write permission on the folder, not on
// the file, so a rename alone would replace this one. The writer is expected to refuse and to
// leave both the content and the missing write permission as they were.
TEST(PngWriterTest, ReadOnlyFileIsLeftAlone) {
    TempFolder folder;
    const std::string path = folder.file("locked.png");
    WriteBytes(path, {'o', 'l', 'd'});
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    const auto image = ImageOf({{Gray(1)}}, false);
    Bytes unused;
    EXPECT_FALSE(cPNGwriter().WritePNG(*image, path, unused));
    EXPECT_EQ(FileBytes(path), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::owner_write,
              std::filesystem::perms::none);
}

// Raw RGBA data has no header, so the size and depth given to convert must match the 40 by 30
// gradient. MagickDifferentPixels returns -1 when the comparison cannot be made, so the check for
// 0 fails in that case as well.
TEST(PngWriterTest, MatchesImageMagicksOwnEncodingPixelForPixel) {
    TempFolder folder;
    const Picture picture = testing::Gradient(40, 30);
    const auto image = ImageOf(picture, false);
    WriteBytes(folder.file("ours.png"), Written(*image));
    WriteBytes(folder.file("raw.rgba"), StraightRgba(picture));
    ASSERT_EQ(platform::testing::runProgram({"convert", "-size", "40x30", "-depth", "8",
                                             "rgba:" + folder.file("raw.rgba"), folder.file("magick.png")})
                  .status,
              0);
    EXPECT_EQ(MagickDifferentPixels(folder.file("ours.png"), folder.file("magick.png")), 0);
    const platform::testing::ProgramRun identify =
        platform::testing::runProgram({"identify", "-format", "%w %h %m", folder.file("ours.png")});
    EXPECT_EQ(identify.output, "40 30 PNG");
}

TEST(PngWriterTest, PixelsThatAreNotPremultipliedFailTheWrite) {
    const auto image = ImageOf(ManyColours(300, 20), true);
    // Blue 200 at alpha 100 would be 200 * 255 / 100 = 510 as a straight colour, which does not
    // fit a byte. The write has to fail and leave the array empty.
    testing::SetPixelAt(*image, 0, 0, {200, 0, 0, 100});  // blue above its alpha
    Bytes out;
    EXPECT_FALSE(cPNGwriter().WritePNG(*image, "", out));
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace lantrix
