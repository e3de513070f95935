// The GIF reader: GIF files ImageMagick writes (opaque, transparent, interlaced, animated, 87a)
// decode to the pixels ImageMagick reads from their first frame; hand-built files show the
// block walk, the transparency rules and the refusals.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

#include "imaging/GifLzw.h"
#include "imaging/GifParser.h"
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

class MagickGifs : public test::MagickFiles {};

TEST_F(MagickGifs, FirstFramesDecodeToTheirPixels) {
    const std::string plasma = Plasma(), gradient = Gradient();
    const struct {
        const char* name;
        std::vector<std::string> args;
        bool alpha;
    } cases[] = {
        {"opaque.gif", {plasma, "-colors", "64"}, false},
        {"interlaced.gif", {plasma, "-colors", "64", "-interlace", "GIF"}, false},
        {"GIF87:old.gif", {plasma, "-colors", "200"}, false},
        {"two.gif", {plasma, "-colors", "2"}, false},
        {"transparent.gif", {gradient}, true},
        {"animated.gif", {"-delay", "10", "-page", "30x20+4+2", "-size", "12x6", "xc:blue", "-page", "+0+0", "-size",
                          "30x20", "xc:red"}, false},
        {"local.gif", {"-delay", "10", "-size", "8x8", "gradient:yellow-navy", "-size", "8x8", "xc:green", "+map"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = Make(c.name, c.args);
        // The suffix [0] makes ImageMagick read the first frame alone, which is what the parser is
        // expected to deliver for animations.
        const auto expected = test::MagickPicture(path.string() + "[0]");
        ASSERT_TRUE(expected);
        GifParser parser;
        cAlphaDIB image;
        ASSERT_TRUE(parser.LoadStream(ReadFile(path), image));
        // LoadStream answers true once the data is recognised as a GIF, even when decoding fails,
        // so the handle has to be checked separately.
        ASSERT_NE(image.Handle(), nullptr) << PictureErrorName(parser.error());
        EXPECT_EQ(image.ImageType(), ImageTypes::Gif);
        EXPECT_EQ(image.Alpha(), c.alpha);
        EXPECT_EQ(test::FirstDifference(image, *expected), "");
    }
}

// LZW data of `indices` (each below 2^minCodeSize) as literal codes only, with a clear code
// after every few, so the code width never grows: a simple valid stream.
Bytes LiteralLzw(const std::vector<std::uint8_t>& indices, int minCodeSize) {
    Bytes out;
    std::uint32_t buffer = 0;
    int count = 0;
    // The codes are one bit wider than the indices, leaving room for clear and end. With a minimum
    // size of 2 they are 3 bits wide, clear is 4 and end is 5.
    const int bits = minCodeSize + 1;
    const unsigned clear = 1u << minCodeSize;
    auto put = [&](unsigned code) {
        // Codes are packed from the low bit up and may straddle bytes: 4, 0, 1 at 3 bits give 4 +
        // 64 = 0x44, with the ninth bit carried into the next byte.
        buffer |= code << count;
        count += bits;
        while (count >= 8) {
            out.push_back(static_cast<std::uint8_t>(buffer));
            buffer >>= 8;
            count -= 8;
        }
    };
    std::size_t sinceClear = 0;
    put(clear);
    for (const std::uint8_t index : indices) {
        // With a minimum size of 2 a clear goes out after every two indices, so 0, 1, 2, 3 become
        // 4, 0, 1, 4, 2, 3, 5. A third index without a clear would fill entry 7, and the decoder
        // would go on to 4-bit codes.
        if (++sinceClear == clear - 1) {  // before the table reaches the next width
            put(clear);
            sinceClear = 1;
        }
        put(index);
    }
    put(clear + 1);
    // The last bits are padded with zeros to a full byte: the 21 bits of that example take three
    // bytes.
    if (count > 0) out.push_back(static_cast<std::uint8_t>(buffer));
    return out;
}

// The defaults describe a 2x2 frame whose pixels use the four colours in reading order: red and
// green above, blue and gray below. An empty table means that no table is written.
struct GifSpec {
    std::string signature = "GIF89a";
    Bytes globalTable{255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};  // red, green, blue, gray
    std::vector<Bytes> extensions{};                                 // before the frame
    std::uint16_t width = 2, height = 2;
    Bytes localTable{};
    std::vector<std::uint8_t> indices{0, 1, 2, 3};
    bool cutInsideData = false;
};

// Bit 0 of the flags byte switches transparency on. The index is written either way, so a test can
// check that it is ignored while the bit is clear.
Bytes GraphicControl(bool transparent, std::uint8_t index) {
    return {0x21, 0xF9, 0x04, static_cast<std::uint8_t>(transparent ? 1 : 0), 0, 0, index, 0};
}

// The exponent of a colour table of `bytes` bytes (2^(exponent + 1) entries).
std::uint8_t TableExponent(const Bytes& table) {
    // The smallest table that holds the bytes is chosen: 12 bytes are more than 2 * 3 but not more
    // than 4 * 3, so the exponent is 1 and the flags byte becomes 0x81.
    std::uint8_t exponent = 0;
    while ((2u << exponent) * 3 < table.size()) ++exponent;
    return exponent;
}

// The blocks must come in this order: signature, screen size and flags, global table, extensions,
// frame descriptor, local table, image data, trailer. The frame sits at 0,0 and has the size of
// the screen.
Bytes Gif(const GifSpec& spec) {
    Bytes out(spec.signature.begin(), spec.signature.end());
    test::PutLe16(out, spec.width);
    test::PutLe16(out, spec.height);
    out.push_back(spec.globalTable.empty() ? 0 : static_cast<std::uint8_t>(0x80 | TableExponent(spec.globalTable)));
    out.insert(out.end(), {0, 0});
    out.insert(out.end(), spec.globalTable.begin(), spec.globalTable.end());
    for (const Bytes& e : spec.extensions) out.insert(out.end(), e.begin(), e.end());
    out.push_back(0x2C);
    for (int i = 0; i < 4; ++i) out.push_back(0);
    test::PutLe16(out, spec.width);
    test::PutLe16(out, spec.height);
    out.push_back(spec.localTable.empty() ? 0 : static_cast<std::uint8_t>(0x80 | TableExponent(spec.localTable)));
    out.insert(out.end(), spec.localTable.begin(), spec.localTable.end());
    out.push_back(2);
    const Bytes lzw = LiteralLzw(spec.indices, 2);
    // The image data goes out as one sub-block with a single length byte, so a spec must keep its
    // LZW data within 255 bytes.
    out.push_back(static_cast<std::uint8_t>(lzw.size()));
    out.insert(out.end(), lzw.begin(), lzw.end());
    // Stopping here leaves out the zero-length block that ends the image data as well as the
    // trailer.
    if (spec.cutInsideData) return out;
    out.insert(out.end(), {0, 0x3B});
    return out;
}

// The image object exists even after a refusal, so a failed load shows as a null Handle() and not
// as a null pointer.
struct Loaded {
    bool recognised = false;
    PictureError error = PictureError::None;
    std::unique_ptr<cAlphaDIB> image = std::make_unique<cAlphaDIB>();
};

Loaded Load(const Bytes& gif) {
    Loaded out;
    GifParser parser;
    out.recognised = parser.LoadStream(gif, *out.image);
    out.error = parser.error();
    return out;
}

TEST(GifParser, SignaturesInAnyCase) {
    for (const char* signature : {"GIF89a", "gif87a", "GiF89A"}) {
        SCOPED_TRACE(signature);
        Loaded l = Load(Gif({.signature = signature}));
        EXPECT_TRUE(l.recognised);
        EXPECT_EQ(PixelAt(*l.image, 0, 0), (Pixel{0, 0, 255, 255}));
        EXPECT_EQ(PixelAt(*l.image, 1, 1), (Pixel{9, 9, 9, 255}));
        EXPECT_FALSE(l.image->Alpha());
    }
    EXPECT_FALSE(Load(Gif({.signature = "GIF88a"})).recognised);
}

TEST(GifParser, Transparency) {
    Loaded keyed = Load(Gif({.extensions = {GraphicControl(true, 1)}}));
    // A transparent pixel is zero in its colour channels too, as premultiplied pixels require, and
    // does not keep the green of entry 1.
    EXPECT_EQ(PixelAt(*keyed.image, 1, 0), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(PixelAt(*keyed.image, 0, 0), (Pixel{0, 0, 255, 255}));
    EXPECT_TRUE(keyed.image->Alpha());

    Loaded flagClear = Load(Gif({.extensions = {GraphicControl(false, 1)}}));
    EXPECT_EQ(PixelAt(*flagClear.image, 1, 0), (Pixel{0, 255, 0, 255}));
    EXPECT_FALSE(flagClear.image->Alpha());

    // The later of two extensions before the frame decides.
    Loaded second = Load(Gif({.extensions = {GraphicControl(true, 1), GraphicControl(false, 0)}}));
    EXPECT_FALSE(second.image->Alpha());

    // A local table gives the colours.
    Loaded local = Load(Gif({.extensions = {GraphicControl(true, 0)},
                             .localTable = {0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}));
    EXPECT_EQ(PixelAt(*local.image, 0, 0), (Pixel{0, 0, 0, 0}));
    // Entry 1 of the local table is red 1, green 2, blue 3, read back as b, g, r. The global table
    // would have given green.
    EXPECT_EQ(PixelAt(*local.image, 1, 0), (Pixel{3, 2, 1, 255}));
}

TEST(GifParser, ExtensionsBeforeTheFrameAreSkipped) {
    const Bytes comment{0x21, 0xFE, 3, 'a', 'b', 'c', 0};
    const Bytes plainText{0x21, 0x01, 2, 1, 2, 1, 9, 0};
    const Bytes application{0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
    // The walk must follow sub-block lengths up to the zero: the application block holds one of 11
    // bytes and one of 3, the plain text one of 2 and one of 1. The lone zero byte between the
    // blocks is stepped over as well.
    Loaded l = Load(Gif({.extensions = {comment, Bytes{0}, application, plainText}}));
    ASSERT_NE(l.image->Handle(), nullptr);
    EXPECT_EQ(PixelAt(*l.image, 0, 1), (Pixel{255, 0, 0, 255}));
}

// There are two kinds of refusal: data not accepted as a GIF answers false, while a recognised GIF
// that cannot be decoded answers true with an error. Neither leaves an image. Cutting at 25 bytes
// keeps the 13-byte header and the 12-byte table, and the two-colour table makes indices 2 and 3
// invalid.
TEST(GifParser, Refusals) {
    const struct {
        const char* name;
        Bytes gif;
        bool recognised;
        PictureError error;
    } cases[] = {
        {"no colour table", Gif({.globalTable = {}}), false, PictureError::None},
        {"no frame after the extensions", [] { Bytes g = Gif({}); g.resize(25); g.push_back(0x3B); return g; }(), false,
         PictureError::None},
        {"data ending inside the image data", Gif({.cutInsideData = true}), true, PictureError::Truncated},
        {"an index outside the colour table", Gif({.globalTable = {1, 2, 3, 4, 5, 6}}), true, PictureError::BadColorIndex},
        {"a frame without pixels", Gif({.width = 0, .indices = {}}), false, PictureError::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded l = Load(c.gif);
        EXPECT_EQ(l.recognised, c.recognised);
        EXPECT_EQ(l.image->Handle(), nullptr);
        if (c.recognised) {
            EXPECT_STREQ(PictureErrorName(l.error), PictureErrorName(c.error));
        }
    }
    // The limit of 3 is one less than the 2 * 2 pixels of the default frame. It is set after the
    // loop, so the cases above run without it.
    ScopedPixelBudget budget(3);
    Loaded over = Load(Gif({}));
    EXPECT_TRUE(over.recognised);
    EXPECT_EQ(over.image->Handle(), nullptr);
    EXPECT_EQ(over.error, PictureError::OverPixelBudget);
}

TEST(GifLzw, CodesBeyondTheTableAreRefused) {
    std::vector<std::uint8_t> indices(4);
    // Clear (4), then code 7 while the next free entry is 6: 3 bits each, 100 111.
    const Bytes bad{0b00111100};
    EXPECT_EQ(DecodeGifLzw(bad, 2, indices).status, GifLzwStatus::InvalidCode);
    EXPECT_EQ(DecodeGifLzw(bad, 9, indices).status, GifLzwStatus::BadCodeSize);
    // The KwKwK case: 1, then code 6 (the entry being made: 1 1), gives 1 1 1.
    const Bytes kwk{0b10001100, 0b1011};  // 4, 1, 6, 5 (end) at 3 bits
    const GifLzwResult r = DecodeGifLzw(kwk, 2, indices);
    EXPECT_TRUE(r);
    EXPECT_EQ(r.produced, 3u);
    // The end code may come before the output is full. That still counts as success, with three
    // indices produced and the fourth left at its initial 0, so a caller has to look at the count.
    EXPECT_EQ(indices, (std::vector<std::uint8_t>{1, 1, 1, 0}));
}

}  // namespace
}  // namespace lantrix
