// The PNG reader's chunk loop, header tests, transparency and pixel conversion, on files built
// for each case (PngTestSupport.h).
#include <array>
#include <memory>
#include <gtest/gtest.h>
#include <random>
#include <sstream>

#include "imaging/PixelBudget.h"
#include "imaging/PngParser.h"
#include "imaging/cAlphaDIB.h"
#include "imaging/tests/ImageTestSupport.h"
#include "imaging/tests/MagickReference.h"
#include "imaging/tests/PngTestSupport.h"
#include "imaging/tests/RecordingGdiplus.h"

namespace lantrix {
namespace {

using test::Bytes;
using test::Header;
using Pixel = testing::Bgra;
using testing::PixelAt;

// What one decoding attempt left behind. The two results are separate: a damaged PNG gives isPng
// true, no image and an error that says why, so the tests check them one by one.
struct Decoded {
    bool isPng = false;
    cAlphaDIB picture;
    PictureError error = PictureError::None;
    bool HasImage() const { return picture.Handle() != nullptr; }
};

// Runs a fresh parser over the whole array and copies out its error before the parser goes out of
// scope. The System default checks chunk CRCs; Zlib::None is passed where a test needs the path
// that does not.
std::unique_ptr<Decoded> Decode(const Bytes& bytes, PngParser::Zlib zlib = PngParser::Zlib::System) {
    auto out = std::make_unique<Decoded>();
    PngParser parser(zlib);
    out->isPng = parser.LoadStream(bytes, out->picture);
    out->error = parser.error();
    return out;
}

// A 2 x 1 RGB picture: red, then (0xAA, 0xBB, 0xCC).
Bytes TwoRgbPixels(std::initializer_list<Bytes> extra = {}) {
    // The file stores red, green, blue, while Pixel is listed blue first, so the second pixel is
    // expected back as {0xCC, 0xBB, 0xAA, 255}.
    return test::SimplePng({.width = 2, .height = 1, .bitDepth = 8, .colorType = 2},
                           {{255, 0, 0, 0xAA, 0xBB, 0xCC}}, extra);
}

TEST(PngReader, AWindowInsideALargerArrayDecodesLikeTheBytesAlone) {
    const Bytes png = TwoRgbPixels();
    // The filler is not a PNG signature, so a reader that ignored the offset of 7 would refuse the
    // array instead of passing by luck. The 9 bytes behind the file do the same job for the
    // length.
    Bytes padded(7, 0xEE);
    padded.insert(padded.end(), png.begin(), png.end());
    padded.insert(padded.end(), 9, 0xEE);
    cAlphaDIB alone, windowed;
    ASSERT_TRUE(PngParser().LoadStream(png, alone));
    ASSERT_TRUE(PngParser().LoadStream(padded, windowed, 7, static_cast<std::int64_t>(png.size())));
    EXPECT_EQ(test::Snapshot(windowed).pixels, test::Snapshot(alone).pixels);
    // A window that leaves the array is refused before anything is read.
    cAlphaDIB untouched;
    // Offset 7 plus the full array size ends 7 bytes past the array. The next call tries a
    // negative offset with a length that would otherwise fit.
    EXPECT_FALSE(PngParser().LoadStream(padded, untouched, 7, static_cast<std::int64_t>(padded.size())));
    EXPECT_FALSE(PngParser().LoadStream(padded, untouched, -1, 10));
}

// All cases carry the same two pixels, so one pair of expected values serves the whole table.
TEST(PngReader, ChunkLayoutsThatStillDecode) {
    const Header h{.width = 2, .height = 1, .bitDepth = 8, .colorType = 2};
    const Bytes raw = test::Scanlines({{255, 0, 0, 0xAA, 0xBB, 0xCC}});
    const Bytes compressed = test::Compressed(raw);
    // The cut falls inside the compressed stream, so neither half inflates to the picture by
    // itself: the reader has to join the IDAT data in file order, and the empty IDATs in between
    // must not end or disturb the stream.
    const Bytes firstHalf(compressed.begin(), compressed.begin() + compressed.size() / 2);
    const Bytes secondHalf(compressed.begin() + compressed.size() / 2, compressed.end());
    // The optional third argument of Chunk is the stored CRC. The private chunk carries an
    // arbitrary one and still passes, and the IDAT that follows a non-empty IEND holds a byte that
    // would spoil the image data if the loop went on.
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"one IDAT", test::PngFile({test::Ihdr(h), test::Chunk("IDAT", compressed), test::Iend()})},
        {"split IDAT with empty ones",
         test::PngFile({test::Ihdr(h), test::Chunk("IDAT", {}), test::Chunk("IDAT", firstHalf),
                        test::Chunk("IDAT", {}), test::Chunk("IDAT", secondHalf), test::Iend()})},
        {"empty chunks of other types are skipped",
         test::PngFile({test::Chunk("tEXt", {}), test::Ihdr(h), test::Chunk("PLTE", {}),
                        test::Chunk("IDAT", compressed), test::Iend()})},
        {"unknown and private chunks are passed over",
         test::PngFile({test::Ihdr(h), test::Chunk("prVt", {1, 2, 3}, 0xDEADBEEF), test::Chunk("IDAT", compressed),
                        test::Chunk("zzZZ", {9}), test::Iend()})},
        {"bytes after IEND are ignored",
         [&] {
             Bytes f = test::PngFile({test::Ihdr(h), test::Chunk("IDAT", compressed), test::Iend()});
             f.insert(f.end(), {1, 2, 3, 4, 5});
             return f;
         }()},
        {"a non-empty IEND ends the loop",
         test::PngFile({test::Ihdr(h), test::Chunk("IDAT", compressed), test::Chunk("IEND", {7, 7}),
                        test::Chunk("IDAT", {0xFF})})},
        {"a stored CRC of 0 counts as none",
         test::PngFile({test::Ihdr(h), test::Chunk("IDAT", compressed, 0), test::Iend()})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = Decode(c.file);
        // ASSERT leaves the test at the first failing case, so the pixel checks below do not run
        // on a picture without a handle.
        ASSERT_TRUE(d->isPng);
        ASSERT_TRUE(d->HasImage()) << PictureErrorName(d->error);
        EXPECT_EQ(PixelAt(d->picture, 0, 0), (Pixel{0, 0, 255, 255}));
        EXPECT_EQ(PixelAt(d->picture, 1, 0), (Pixel{0xCC, 0xBB, 0xAA, 255}));
    }
}

TEST(PngReader, FilesThatArePngButGiveNoPicture) {
    const Header h{.width = 2, .height = 1, .bitDepth = 8, .colorType = 2};
    const Bytes raw = test::Scanlines({{255, 0, 0, 0xAA, 0xBB, 0xCC}});
    Bytes damagedIdat = test::Idat(raw);
    // A chunk starts with 4 length bytes and 4 type bytes, so index 10 is the third byte of the
    // data. The CRC covers the data and no longer matches, while the chunk's length and type stay
    // intact.
    damagedIdat[10] ^= 1;
    // The image data is complete here; what is absent is the IEND that ends the chunk loop, and
    // that alone costs the picture.
    Bytes withoutIend = test::PngFile({test::Ihdr(h), test::Idat(raw)});
    Bytes hugeLength = test::PngFile({test::Ihdr(h), test::Idat(raw)});
    // PNG limits a chunk length to 2^31 - 1. Far fewer bytes follow than this length claims, so
    // Truncated would fit too; expecting BadHeader pins that the range of the length is tested
    // before its reach.
    test::PutBigEndian32(hugeLength, 0x80000001u);
    hugeLength.insert(hugeLength.end(), {'I', 'D', 'A', 'T', 0, 0, 0, 0, 0, 0});
    // The surplus cases in numbers: a 2 x 1 RGB picture needs 1 filter byte + 6 = 7 bytes and gets
    // 8. At 700 x 300 a scanline is 1 + 2100 bytes, so 630,300 are promised and 301 rows bring
    // 632,401.
    const struct {
        const char* name;
        Bytes file;
        PictureError error;
    } cases[] = {
        {"the signature alone", test::PngFile({}), PictureError::Truncated},
        {"no IEND: the last chunk ends with the data", withoutIend, PictureError::Truncated},
        {"a chunk that reaches past the data",
         [&] {
             Bytes f = test::PngFile({test::Ihdr(h), test::Idat(raw), test::Iend()});
             // Dropping one byte cuts into the CRC of IEND, the last field of the file, so a chunk
             // must be present with its CRC to count.
             f.resize(f.size() - 1);
             return f;
         }(),
         PictureError::Truncated},
        {"a length with its top bit set", hugeLength, PictureError::BadHeader},
        {"an IDAT byte changed", test::PngFile({test::Ihdr(h), damagedIdat, test::Iend()}), PictureError::BadChecksum},
        {"no IDAT", test::PngFile({test::Ihdr(h), test::Iend()}), PictureError::NoImageData},
        {"no IHDR", test::PngFile({test::Idat(raw), test::Iend()}), PictureError::NoImageData},
        {"IHDR shorter than 13 bytes",
         test::PngFile({test::Chunk("IHDR", {0, 0, 0, 2, 0, 0, 0, 1, 8, 2}), test::Idat(raw), test::Iend()}),
         PictureError::BadHeader},
        {"PLTE length not a multiple of 3",
         test::PngFile({test::Ihdr(h), test::Chunk("PLTE", {1, 2, 3, 4}), test::Idat(raw), test::Iend()}),
         PictureError::BadHeader},
        {"image data that does not inflate",
         test::PngFile({test::Ihdr(h), test::Chunk("IDAT", {0x78, 0x9C, 0xFF, 0xFF, 0xFF}), test::Iend()}),
         PictureError::BadData},
        {"one byte more image data than the header promises",
         test::PngFile({test::Ihdr(h), test::Idat(test::Scanlines({{255, 0, 0, 0xAA, 0xBB, 0xCC, 0}})), test::Iend()}),
         PictureError::BadData},
        // Larger than the window the data is decoded through.
        {"a whole scanline more than a large picture promises",
         test::PngFile({test::Ihdr({.width = 700, .height = 300, .bitDepth = 8, .colorType = 2}),
                        test::Idat(test::Scanlines(std::vector<Bytes>(301, Bytes(2100, 9)))), test::Iend()}),
         PictureError::BadData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both modes must agree that the file is a PNG and that it yields no picture; with one
        // exception they must agree on the error as well.
        for (const auto zlib : {PngParser::Zlib::System, PngParser::Zlib::None}) {
            auto d = Decode(c.file, zlib);
            EXPECT_TRUE(d->isPng);
            EXPECT_FALSE(d->HasImage());
            // Without zlib no CRC is checked: the changed byte reaches the inflate.
            const bool unchecked = zlib == PngParser::Zlib::None && c.error == PictureError::BadChecksum;
            // What the inflate makes of the flipped bit depends on the stream, so for this pair
            // the exact error is left open and just the absence of a picture is required.
            if (!unchecked) {
                // Comparing names instead of enum values makes a failure print readable errors.
                EXPECT_STREQ(PictureErrorName(d->error), PictureErrorName(c.error));
            }
        }
    }
}

TEST(PngReader, HeaderTestsRefuseWhatTheFormatDoesNotHave) {
    // Each row names just the fields that matter and leaves the rest at the defaults of Header. In
    // the last row the product of the sides is 2^62 - 2^32 + 1, which would wrap to 1 in 32-bit
    // arithmetic and look like a single pixel.
    const struct {
        const char* name;
        Header header;
    } cases[] = {
        {"width 0", {.width = 0}},
        {"height 0", {.height = 0}},
        {"compression method 1", {.compression = 1}},
        {"filter method 1", {.filter = 1}},
        {"bit depth 3", {.bitDepth = 3}},
        {"colour type 1", {.colorType = 1}},
        {"colour type 5", {.colorType = 5}},
        {"interlace method 2", {.interlace = 2}},
        {"RGB at 4 bits", {.bitDepth = 4, .colorType = 2}},
        {"gray with alpha at 2 bits", {.bitDepth = 2, .colorType = 4}},
        {"palette at 16 bits", {.bitDepth = 16, .colorType = 3}},
        {"width with the top bit set", {.width = 0x80000000u}},
        {"67,108,864 x 1 pixels", {.width = 67108864}},
        {"both sides 2^31 - 1", {.width = 0x7FFFFFFF, .height = 0x7FFFFFFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same six zero bytes serve as image data for all cases and mostly do not fit the
        // header. That does not matter, because BadHeader has to come before the data is judged.
        auto d = Decode(test::SimplePng(c.header, {{0, 0, 0, 0, 0, 0}}));
        EXPECT_TRUE(d->isPng);
        EXPECT_FALSE(d->HasImage());
        EXPECT_EQ(d->error, PictureError::BadHeader);
    }
    // The largest picture the header allows passes its tests (no data: nothing is decoded).
    auto largest = Decode(test::PngFile({test::Ihdr({.width = 67108863}), test::Iend()}));
    // 67,108,863 is one less than the width refused in the table, so the two together fix the
    // limit from both sides. NoImageData means the header was accepted and the loop ran on to
    // IEND.
    EXPECT_EQ(largest->error, PictureError::NoImageData);
}

// A picture costs its 32-bit pixels and its decompressed scanlines: a 10 x 10 gray picture
// 400 + 10 x 11 bytes.
TEST(PngReader, PicturesOverTheImageBudgetAreRefusedBeforeDecoding) {
    // 400 + 110 is exactly 510, so the first picture shows that a cost equal to the budget still
    // fits.
    ScopedImageByteBudget budget(510);
    auto fits = Decode(test::SimplePng({.width = 10, .height = 10}, std::vector<Bytes>(10, Bytes(10, 7))));
    EXPECT_TRUE(fits->HasImage());
    // One more column costs 11 x 10 x 4 = 440 bytes of pixels and 10 x 12 = 120 of scanlines, 560
    // in all.
    auto over = Decode(test::SimplePng({.width = 11, .height = 10}, std::vector<Bytes>(10, Bytes(11, 7))));
    EXPECT_FALSE(over->HasImage());
    EXPECT_EQ(over->error, PictureError::OverPixelBudget);
    // The same pixels at 16 bits cost more than at 8.
    auto deeper = Decode(test::SimplePng({.width = 10, .height = 10, .bitDepth = 16}, std::vector<Bytes>(10, Bytes(20, 7))));
    // The pixels still take 400 bytes, but a scanline is now 1 + 20 bytes, which makes 400 + 210 =
    // 610. The scanlines must be counted at the file's depth, not at 8 bits.
    EXPECT_EQ(deeper->error, PictureError::OverPixelBudget);
}

// A file of a few dozen bytes that claims 8191 x 8191 16-bit RGBA pixels would cost 768 MiB of
// pixels and scanlines: the default budget refuses it from its header alone.
TEST(PngReader, ASmallFileClaimingAHugePictureIsRefusedAtOnce) {
    // 8191 x 8191 is 67,092,481 pixels, just under the largest count the header tests let through,
    // so the refusal has to come from the budget and not from BadHeader.
    const Bytes file = test::PngFile({test::Ihdr({.width = 8191, .height = 8191, .bitDepth = 16, .colorType = 6}),
                                      test::Idat(Bytes(16, 0)), test::Iend()});
    // Guards the premise of the test: the file really is tiny compared with what it claims.
    ASSERT_LT(file.size(), 100u);
    auto decoded = Decode(file);
    EXPECT_FALSE(decoded->HasImage());
    EXPECT_EQ(decoded->error, PictureError::OverPixelBudget);
    // Within the budget such a file is decoded: the data it lacks reads as zeros.
    auto small = Decode(test::PngFile({test::Ihdr({.width = 300, .height = 200, .bitDepth = 16, .colorType = 6}),
                                       test::Idat(Bytes(16, 0)), test::Iend()}));
    // Missing image data is tolerated, unlike surplus data, which FilesThatArePngButGiveNoPicture
    // expects to end in BadData.
    ASSERT_TRUE(small->HasImage());
    // The last pixel lies far beyond the 16 bytes supplied. Zeros mean filter type 0 and alpha 0,
    // hence four zero bytes.
    EXPECT_EQ(PixelAt(small->picture, 299, 199), Pixel{});
}

TEST(PngReader, DataThatIsNotPngLeavesThePictureAlone) {
    cAlphaDIB picture;
    // The picture gets a handle of its own first; otherwise a refused load could not be told from
    // one that cleared the target.
    ASSERT_TRUE(picture.InitializeDIB(1, 1));
    // These are the first 7 of the 8 signature bytes, so a prefix that matches so far is not
    // enough.
    EXPECT_FALSE(PngParser().LoadStream(Bytes{137, 80, 78, 71, 13, 10, 26}, picture));
    EXPECT_FALSE(PngParser().LoadStream(Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0}, picture));
    EXPECT_NE(picture.Handle(), nullptr);
    // A file of 56 bytes or less is not PNG, whatever it starts with.
    Bytes small = test::PngFile({});
    // The 8 signature bytes are filled up with zeros to 56, the largest size that is still
    // refused. The floor belongs to LoadFile: LoadStream accepts the bare signature as PNG and
    // reports Truncated.
    small.resize(56, 0);
    std::istringstream file(std::string(small.begin(), small.end()));
    EXPECT_FALSE(PngParser().LoadFile(file, picture));
    EXPECT_NE(picture.Handle(), nullptr);
}

TEST(PngReader, TransparencyChunks) {
    // Colour type 2 at 8 bits: exactly the pixels (AA, BB, CC) become transparent.
    auto keyed = Decode(TwoRgbPixels({test::Chunk("tRNS", {0, 0xAA, 0, 0xBB, 0, 0xCC})}));
    // Red differs from the key and must come through opaque, so the key applies per pixel and not
    // to the picture as a whole.
    EXPECT_EQ(PixelAt(keyed->picture, 0, 0), (Pixel{0, 0, 255, 255}));
    // The colour bytes are cleared along with alpha, because the stored pixels are premultiplied.
    EXPECT_EQ(PixelAt(keyed->picture, 1, 0), (Pixel{0, 0, 0, 0}));
    EXPECT_TRUE(keyed->picture.Alpha());

    // With zlib a damaged tRNS is passed over; without zlib no CRC is checked and it is used.
    const Bytes damaged = TwoRgbPixels({test::Chunk("tRNS", {0, 0xAA, 0, 0xBB, 0, 0xCC}, 0x12345678)});
    auto checked = Decode(damaged);
    EXPECT_EQ(PixelAt(checked->picture, 1, 0), (Pixel{0xCC, 0xBB, 0xAA, 255}));
    // The flag must follow the chunk that was used, not the chunk that was present.
    EXPECT_FALSE(checked->picture.Alpha());
    auto unchecked = Decode(damaged, PngParser::Zlib::None);
    EXPECT_EQ(PixelAt(unchecked->picture, 1, 0), (Pixel{0, 0, 0, 0}));

    // A tRNS too short for its colour type gives no key.
    auto shortKey = Decode(TwoRgbPixels({test::Chunk("tRNS", {0, 0xAA, 0, 0xBB})}));
    EXPECT_EQ(PixelAt(shortKey->picture, 1, 0), (Pixel{0xCC, 0xBB, 0xAA, 255}));

    // Palette with 3 alphas: the other 253 entries stay opaque.
    const Bytes palette{10, 20, 30, 40, 50, 60, 70, 80, 90, 200, 100, 50};
    auto indexed = Decode(test::SimplePng({.width = 4, .height = 1, .colorType = 3}, {{0, 1, 2, 3}},
                                             {test::Chunk("PLTE", palette), test::Chunk("tRNS", {0, 255, 128})}));
    EXPECT_EQ(PixelAt(indexed->picture, 0, 0), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(PixelAt(indexed->picture, 1, 0), (Pixel{60, 50, 40, 255}));
    // Palette colours are premultiplied as well, rounding down: 90, 80 and 70 at alpha 128 become
    // 45, 40 and 35.
    EXPECT_EQ(PixelAt(indexed->picture, 2, 0), (Pixel{90 * 128 / 255, 80 * 128 / 255, 70 * 128 / 255, 128}));
    // Index 3 lies past the end of the three tRNS bytes and therefore gets alpha 255.
    EXPECT_EQ(PixelAt(indexed->picture, 3, 0), (Pixel{50, 100, 200, 255}));

    // Gray with key 0: exactly the black pixels are transparent.
    auto gray = Decode(test::SimplePng({.width = 3, .height = 1}, {{0, 1, 255}}, {test::Chunk("tRNS", {0, 0})}));
    EXPECT_EQ(PixelAt(gray->picture, 0, 0), (Pixel{0, 0, 0, 0}));
    // Gray 1 is the closest neighbour of the key and must not be caught by it.
    EXPECT_EQ(PixelAt(gray->picture, 1, 0), (Pixel{1, 1, 1, 255}));
    EXPECT_TRUE(gray->picture.Alpha());
}

TEST(PngReader, SixteenBitKeysCompareWholeSamples) {
    // Samples 0x12FF, 0x5600, 0x9A00 match the key; 0x1234, 0x5600, 0x9A00 share its high bytes
    // but not its low ones, so they stay opaque.
    const Header h{.width = 2, .height = 1, .bitDepth = 16, .colorType = 2};
    // PNG stores 16-bit samples high byte first. Narrowed to 8 bits both pixels read 12 56 9A, so
    // a comparison after the narrowing would make both transparent.
    const Bytes row = test::PackSamples({0x12FF, 0x5600, 0x9A00, 0x1234, 0x5600, 0x9A00}, 16);
    auto d = Decode(test::SimplePng(h, {row}, {test::Chunk("tRNS", {0x12, 0xFF, 0x56, 0x00, 0x9A, 0x00})}));
    EXPECT_EQ(PixelAt(d->picture, 0, 0), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(PixelAt(d->picture, 1, 0), (Pixel{0x9A, 0x56, 0x12, 255}));

    // The same for gray, this time with a key whose low byte is 0: 0x1200 matches and 0x12FF does
    // not, though both are stored as 0x12.
    const Header g{.width = 2, .height = 1, .bitDepth = 16, .colorType = 0};
    auto gray = Decode(test::SimplePng(g, {test::PackSamples({0x1200, 0x12FF}, 16)}, {test::Chunk("tRNS", {0x12, 0x00})}));
    EXPECT_EQ(PixelAt(gray->picture, 0, 0), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(PixelAt(gray->picture, 1, 0), (Pixel{0x12, 0x12, 0x12, 255}));
}

TEST(PngReader, PixelConversion) {
    // Premultiplication rounds down; alpha 0 stores four zeros; the first row is the top.
    auto rgba = Decode(test::SimplePng({.width = 4, .height = 2, .colorType = 6},
                                          {{200, 100, 50, 128, 1, 1, 1, 254, 255, 255, 255, 128, 9, 9, 9, 0},
                                           {1, 2, 3, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}));
    // 200 x 128 / 255 is 100.4, 100 gives 50.2 and 50 gives 25.1; the fractions are dropped and
    // the order turns to blue, green, red.
    EXPECT_EQ(PixelAt(rgba->picture, 0, 0), (Pixel{25, 50, 100, 128}));
    // 1 x 254 / 255 is just below 1 and becomes 0, where rounding to nearest would give 1.
    EXPECT_EQ(PixelAt(rgba->picture, 1, 0), (Pixel{0, 0, 0, 254}));
    // 255 x 128 / 255 is exactly 128. The shortcut of dividing by 256 would give 127, so this
    // pixel separates the two.
    EXPECT_EQ(PixelAt(rgba->picture, 2, 0), (Pixel{128, 128, 128, 128}));
    EXPECT_EQ(PixelAt(rgba->picture, 3, 0), (Pixel{0, 0, 0, 0}));
    // Reads the raw memory, not PixelAt: the rows are stored bottom up, so the top row of a
    // two-row picture is row 1, and 25 is the blue byte of its first pixel.
    EXPECT_EQ(rgba->picture.Pixels().row(1)[0], 25);  // top row in the last memory row
    EXPECT_EQ(PixelAt(rgba->picture, 0, 1), (Pixel{3, 2, 1, 255}));
    EXPECT_TRUE(rgba->picture.Alpha());  // colour type 6, whatever the pixels

    // Samples are packed from the high bits down, so this byte holds 0, 1, 2, 3. Two-bit gray is
    // stretched by 255 / 3 = 85, which takes 3 to full white.
    auto gray2 = Decode(test::SimplePng({.width = 4, .height = 1, .bitDepth = 2}, {{0b00011011}}));
    for (int x = 0; x < 4; ++x) EXPECT_EQ(PixelAt(gray2->picture, x, 0).b, 85 * x);
    EXPECT_FALSE(gray2->picture.Alpha());
    // The high half of the byte is the left pixel: sample 1, stretched by 255 / 15 = 17.
    auto gray4 = Decode(test::SimplePng({.width = 2, .height = 1, .bitDepth = 4}, {{0x1F}}));
    EXPECT_EQ(PixelAt(gray4->picture, 0, 0), (Pixel{17, 17, 17, 255}));

    // A 1-bit palette picture without PLTE is black and white.
    auto mono = Decode(test::SimplePng({.width = 2, .height = 1, .bitDepth = 1, .colorType = 3}, {{0b01000000}}));
    EXPECT_EQ(PixelAt(mono->picture, 0, 0), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(PixelAt(mono->picture, 1, 0), (Pixel{255, 255, 255, 255}));

    // 16-bit samples keep their high byte.
    auto deep = Decode(test::SimplePng({.width = 1, .height = 1, .bitDepth = 16}, {{0x12, 0xFF}}));
    // 0x12FF is nearly 0x1300, so rounding to the nearest 8-bit value would give 0x13; the low
    // byte is simply dropped.
    EXPECT_EQ(PixelAt(deep->picture, 0, 0), (Pixel{0x12, 0x12, 0x12, 255}));

    auto opaque = Decode(TwoRgbPixels());
    EXPECT_FALSE(opaque->picture.Alpha());
    EXPECT_EQ(opaque->picture.ImageType(), ImageTypes::Png);
}

// Every colour against every alpha, four pixels at a time and in the last pixels of a row:
// colour x alpha / 255 rounded down, alpha 0 four zero bytes.
TEST(PngReader, EveryColourAndAlphaIsPremultipliedExactly) {
    // 256 columns take red through all its values, and 258 = 4 x 64 + 2 leaves two pixels after
    // the last group of four. Columns 256 and 257 wrap around to the colours of columns 0 and 1.
    constexpr int kWidth = 258;
    std::vector<Bytes> rows;
    // The row number is the alpha. For a fixed y, x ^ y over the first 256 columns again takes
    // each byte value once, so blue is covered completely but in a different order from red.
    for (int y = 0; y < 256; ++y) {
        Bytes row;
        for (int x = 0; x < kWidth; ++x)
            row.insert(row.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(255 - x),
                                   static_cast<std::uint8_t>(x ^ y), static_cast<std::uint8_t>(y)});
        rows.push_back(row);
    }
    auto d = Decode(test::SimplePng({.width = kWidth, .height = 256, .colorType = 6}, rows));
    ASSERT_TRUE(d->HasImage());
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // The product is at most 255 x 255, well within int, and for y = 0 the formula gives
            // the four zeros by itself.
            const auto scale = [y](int colour) { return static_cast<std::uint8_t>(colour * y / 255); };
            // The masks repeat the narrowing done when the row was built: at x = 256, 255 - x is
            // -1, which is stored as 255.
            const Pixel expected{scale((x ^ y) & 255), scale((255 - x) & 255), scale(x & 255), static_cast<std::uint8_t>(y)};
            // ASSERT stops at the first wrong pixel; otherwise one arithmetic error could print up
            // to 66,048 failures.
            ASSERT_EQ(PixelAt(d->picture, x, y), expected) << "at " << x << ", " << y;
        }
    }
}

// Six PLTE bytes make entries 0 and 1, so index 2 is the first one out of range. One bad index
// costs the whole picture, although the first pixel is valid.
TEST(PngReader, APaletteIndexBeyondThePaletteGivesNoPicture) {
    auto d = Decode(test::SimplePng({.width = 2, .height = 1, .colorType = 3}, {{0, 2}},
                                       {test::Chunk("PLTE", {1, 2, 3, 4, 5, 6})}));
    EXPECT_TRUE(d->isPng);
    EXPECT_FALSE(d->HasImage());
    EXPECT_EQ(d->error, PictureError::BadColorIndex);
}

TEST(PngReader, FilterTypesAboveFourPassOnlyWithoutInterlace) {
    // The last argument of Scanlines is the filter-type byte put before the row, here 7, which PNG
    // does not define.
    const Bytes plain = test::PngFile(
        {test::Ihdr({.width = 2, .height = 1}), test::Idat(test::Scanlines({{5, 6}}, 7)), test::Iend()});
    auto d = Decode(plain);
    ASSERT_TRUE(d->HasImage());
    // The 6 comes back unchanged, so the row was taken as unfiltered; Sub, for instance, would
    // have added the 5 to its left and given 11.
    EXPECT_EQ(PixelAt(d->picture, 1, 0), (Pixel{6, 6, 6, 255}));

    // In a 1 x 1 picture just the first interlace pass has a pixel, so the data is a single
    // scanline and the filter byte is the sole thing that can be refused.
    const Bytes interlaced = test::PngFile({test::Ihdr({.width = 1, .height = 1, .interlace = 1}),
                                            test::Idat(test::Scanlines({{5}}, 7)), test::Iend()});
    auto i = Decode(interlaced);
    EXPECT_TRUE(i->isPng);
    EXPECT_FALSE(i->HasImage());
}

// Every format the standard allows, every size from 1 x 1 to 9 x 9: the interlaced encoding of
// a random picture decodes to the same pixels as the plain one (passes of width or height 0,
// one-row pictures and single-pixel pictures included).
TEST(PngReader, InterlacedAndPlainEncodingsGiveTheSamePixels) {
    // The 15 pairs of colour type and depth times 81 sizes make 1,215 pictures. The second pass
    // starts at column 4, so widths up to 4 leave it empty, and size 9 reaches one pixel past the
    // 8 x 8 interlace pattern.
    const struct {
        std::uint8_t colorType;
        unsigned channels;
        std::vector<std::uint8_t> depths;
    } formats[] = {
        {0, 1, {1, 2, 4, 8, 16}}, {2, 3, {8, 16}}, {3, 1, {1, 2, 4, 8}}, {4, 2, {8, 16}}, {6, 4, {8, 16}},
    };
    // The fixed seed gives the same samples on each run, so a failing format and size can be
    // reproduced.
    std::mt19937 random(7);
    // All 256 entries are filled, so a random index of any depth up to 8 bits is valid and
    // BadColorIndex cannot occur.
    Bytes palette(256 * 3);
    for (auto& b : palette) b = static_cast<std::uint8_t>(random());
    for (const auto& format : formats) {
        for (const std::uint8_t depth : format.depths) {
            for (std::uint32_t width = 1; width <= 9; ++width) {
                for (std::uint32_t height = 1; height <= 9; ++height) {
                    SCOPED_TRACE(::testing::Message() << "colour type " << int(format.colorType) << ", depth "
                                                    << int(depth) << ", " << width << " x " << height);
                    // The unpacked samples are kept beside the packed rows, because interlacing
                    // regroups pixels and at depths below 8 several of them share a byte.
                    std::vector<std::vector<std::uint16_t>> samples(height);
                    std::vector<Bytes> rows;
                    for (auto& row : samples) {
                        for (std::uint32_t i = 0; i < width * format.channels; ++i)
                            row.push_back(static_cast<std::uint16_t>(random() & ((1u << depth) - 1)));
                        rows.push_back(test::PackSamples(row, depth));
                    }
                    Header h{.width = width, .height = height, .bitDepth = depth, .colorType = format.colorType};
                    const Bytes plte = test::Chunk("PLTE", palette);
                    const Bytes plain = format.colorType == 3 ? test::SimplePng(h, rows, {plte}) : test::SimplePng(h, rows);
                    // The plain file has to be built before this line, since both headers come
                    // from the same h.
                    h.interlace = 1;
                    const Bytes data = test::Idat(test::InterlacedScanlines(samples, format.channels, depth));
                    const Bytes interlaced = format.colorType == 3
                                                 ? test::PngFile({test::Ihdr(h), plte, data, test::Iend()})
                                                 : test::PngFile({test::Ihdr(h), data, test::Iend()});
                    auto a = Decode(plain), b = Decode(interlaced);
                    ASSERT_TRUE(a->HasImage());
                    ASSERT_TRUE(b->HasImage());
                    // The two decodings are compared with each other, so a conversion error common
                    // to both would pass here; PixelConversion checks actual values.
                    ASSERT_EQ(test::Snapshot(a->picture).pixels, test::Snapshot(b->picture).pixels);
                }
            }
        }
    }
}

TEST(PngReader, GdiplusIsOfferedTheDataFirst) {
    testing::RecordingGdiplus gdip;  // decodes anything to 3 x 2 pixels
    // Declared after gdip, so it is destroyed first and the provider does not outlive its
    // registration.
    gdiplus::ScopedGdiplusProvider use{gdip};
    const Bytes png = TwoRgbPixels();
    auto viaGdiplus = Decode(png);
    EXPECT_TRUE(viaGdiplus->isPng);
    EXPECT_EQ(viaGdiplus->picture.Width(), 3);  // not the file's 2 x 1: the own decoder never ran
    EXPECT_EQ(viaGdiplus->picture.ImageType(), ImageTypes::Png);
    // The recorded size equals the whole file, so GDI+ was handed the complete data, signature
    // included.
    EXPECT_TRUE(gdip.called("GdipLoadImageFromStream " + std::to_string(png.size())));

    // From a file GDI+ gets the file's name.
    std::istringstream file(std::string(png.begin(), png.end()));
    cAlphaDIB fromFile;
    ASSERT_TRUE(PngParser().LoadFile(file, fromFile, "/pictures/two.png", 5));
    EXPECT_TRUE(gdip.called("GdipLoadImageFromFile /pictures/two.png"));

    // When GDI+ cannot decode it, the reader does.
    gdip.failing["GdipLoadImageFromStream"] = gdiplus::GenericError;
    auto own = Decode(png);
    // Width 2 is the file's own width, where the recorder would have given 3.
    EXPECT_EQ(own->picture.Width(), 2);
    EXPECT_EQ(PixelAt(own->picture, 1, 0), (Pixel{0xCC, 0xBB, 0xAA, 255}));
}

}  // namespace
}  // namespace lantrix
