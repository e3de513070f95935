// Icon files built entry by entry: the entry chosen for a size, every kind of image, and the
// files that must be refused.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/IconFile.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Low byte first, as icon files store numbers: 0x1234 becomes 34 12. Higher bits are dropped.
void put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A DIB image of an icon: `pixel(x, y)` gives 0xAARRGGBB (top row 0); `transparent(x, y)` the
// mask. For 1, 4 and 8 bits the palette holds the distinct colours in order of appearance.
template <class Pixel, class Clear>
Bytes dibImage(int width, int height, int bitCount, Pixel pixel, Clear transparent) {
    // Stays empty for 24 and 32 bits, whose pixels carry their colours themselves.
    std::vector<std::uint32_t> palette;
    if (bitCount <= 8) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (std::find(palette.begin(), palette.end(), pixel(x, y)) == palette.end()) palette.push_back(pixel(x, y));
        // Filled up with zeros to the full table, 16 entries for 4 bits, because the header below
        // gives the number of colours used as 0, which means all of them.
        palette.resize(std::size_t{1} << bitCount);
    }
    Bytes b;
    put32(b, 40);
    put32(b, static_cast<std::uint32_t>(width));
    // An icon's DIB counts the colour rows and the mask rows together, so a 16-row image says 32.
    put32(b, static_cast<std::uint32_t>(2 * height));
    put16(b, 1);
    put16(b, static_cast<unsigned>(bitCount));
    // Compression, image size, two resolutions, colours used and colours important, all zero.
    for (int i = 0; i < 6; ++i) put32(b, 0);
    for (std::uint32_t c : palette) put32(b, c & 0xFFFFFF);
    // Rows are padded to whole 4-byte units: 8 pixels take 24 bytes at 24 bits, and 4 bytes at 1
    // bit although one would hold them.
    const std::size_t colorStride = ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4;
    // Rows are stored bottom first, while pixel() counts from the top.
    for (int y = height - 1; y >= 0; --y) {
        Bytes row(colorStride, 0);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixel(x, y);
            if (bitCount == 32) {
                std::memcpy(&row[4 * x], &p, 4);
            } else if (bitCount == 24) {
                row[3 * x] = p & 0xFF;
                row[3 * x + 1] = (p >> 8) & 0xFF;
                row[3 * x + 2] = (p >> 16) & 0xFF;
            } else {
                const auto index = static_cast<unsigned>(std::find(palette.begin(), palette.end(), p) - palette.begin());
                const int bit = x * bitCount;
                // The leftmost pixel takes the highest bits. At 4 bits, x = 0 shifts its index by
                // 4 and x = 1 by 0, both in byte 0.
                row[bit / 8] |= static_cast<unsigned char>(index << (8 - bitCount - bit % 8));
            }
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    // The mask has one bit per pixel, with its own row padding, whatever the colour depth; a set
    // bit means transparent.
    const std::size_t maskStride = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
    for (int y = height - 1; y >= 0; --y) {
        Bytes row(maskStride, 0);
        for (int x = 0; x < width; ++x)
            if (transparent(x, y)) row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

// A PNG image written by cairo from straight-alpha pixels.
template <class Pixel>
Bytes pngImage(int width, int height, Pixel pixel) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixel(x, y);
            const std::uint32_t a = p >> 24;
            // Cairo's ARGB32 holds premultiplied colour, so each channel is scaled by alpha and
            // rounded: 0xFF at alpha 0x80 gives (255 * 128 + 127) / 255 = 128.
            auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            const std::uint32_t q = (a << 24) | (pre((p >> 16) & 0xFF) << 16) | (pre((p >> 8) & 0xFF) << 8) | pre(p & 0xFF);
            std::memcpy(data + y * stride + 4 * x, &q, 4);
        }
    // Cairo must be told that the pixels were written behind its back, before it reads them for
    // the PNG.
    cairo_surface_mark_dirty(surface);
    Bytes png;
    // Cairo may deliver the file in several pieces, so the callback appends each one. It captures
    // nothing, as a C function pointer requires, and reaches the vector through the closure
    // argument.
    cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* bytes, unsigned int length) {
            static_cast<Bytes*>(closure)->insert(static_cast<Bytes*>(closure)->end(), bytes, bytes + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    cairo_surface_destroy(surface);
    return png;
}

// The size and depth here go into the directory only; the image bytes carry their own, and nothing
// checks that the two agree.
struct EntryImage {
    int width;
    int height;
    int bitCount;
    Bytes image;
};

Bytes iconFile(const std::vector<EntryImage>& images) {
    Bytes b;
    put16(b, 0);
    put16(b, 1);
    put16(b, static_cast<unsigned>(images.size()));
    // Images start after the 6-byte header and 16 bytes per entry: at 22 for one image, at 54 for
    // three. entryOffset and dibField count on the 22.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (const EntryImage& e : images) {
        // One byte cannot hold 256, so the format writes it as 0.
        b.push_back(static_cast<unsigned char>(e.width == 256 ? 0 : e.width));
        b.push_back(static_cast<unsigned char>(e.height == 256 ? 0 : e.height));
        b.push_back(0);
        b.push_back(0);
        put16(b, 1);
        put16(b, static_cast<unsigned>(e.bitCount));
        put32(b, static_cast<std::uint32_t>(e.image.size()));
        put32(b, offset);
        offset += static_cast<std::uint32_t>(e.image.size());
    }
    // Must follow the order of the directory loop, since the offsets were added up in that order.
    for (const EntryImage& e : images) b.insert(b.end(), e.image.begin(), e.image.end());
    return b;
}

constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kGreen = 0xFF00FF00u;
constexpr std::uint32_t kBlue = 0xFF0000FFu;

// Captures the colour by value, because the returned function outlives this call.
auto solid(std::uint32_t color) {
    return [color](int, int) { return color; };
}
auto none() {
    return [](int, int) { return false; };
}

// A refusal is recorded as a failure along with its reason, and the test goes on with a default
// image.
platform::IconImage read(const Bytes& file, int width, int height) {
    platform::IconFileError error = platform::IconFileError::None;
    auto image = platform::readIconImage(file, width, height, &error);
    EXPECT_TRUE(image.has_value()) << "error " << static_cast<int>(error);
    return image.value_or(platform::IconImage{});
}

// The wanted entry is in turn the second, the first and the last, so position alone cannot pick
// it; the 48-pixel one is a PNG among DIBs. Index 47 is the last pixel of its top row.
TEST(IconFile, TakesTheEntryOfTheWantedSize) {
    const Bytes file = iconFile({{32, 32, 32, dibImage(32, 32, 32, solid(kRed), none())},
                                 {16, 16, 32, dibImage(16, 16, 32, solid(kGreen), none())},
                                 {48, 48, 32, pngImage(48, 48, solid(kBlue))}});
    const auto small = read(file, 16, 16);
    EXPECT_EQ(small.width, 16);
    EXPECT_EQ(small.pixels.at(0), kGreen);
    EXPECT_EQ(read(file, 32, 32).pixels.at(0), kRed);
    EXPECT_EQ(read(file, 48, 48).pixels.at(47), kBlue);
    // Asking for 0 by 0 selects the largest entry.
    const auto largest = read(file, 0, 0);
    EXPECT_EQ(largest.width, 48);
    EXPECT_EQ(largest.pixels.at(0), kBlue);
}

// 24 lies between the two entries, and red shows that the 32-pixel one was scaled down. The pixel
// checked is in the middle, away from any effect of scaling at the edges.
TEST(IconFile, NearestLargerEntryIsScaledToTheWantedSize) {
    const Bytes file = iconFile({{16, 16, 32, dibImage(16, 16, 32, solid(kGreen), none())},
                                 {32, 32, 32, dibImage(32, 32, 32, solid(kRed), none())}});
    const auto image = read(file, 24, 24);
    EXPECT_EQ(image.width, 24);
    EXPECT_EQ(image.height, 24);
    EXPECT_EQ(image.pixels.at(12 * 24 + 12), kRed);
}

// The 4-bit entry comes first, so a reader that took the first match would give green.
TEST(IconFile, MoreBitsWinAmongEntriesOfOneSize) {
    const Bytes file = iconFile({{16, 16, 4, dibImage(16, 16, 4, solid(kGreen), none())},
                                 {16, 16, 32, dibImage(16, 16, 32, solid(kRed), none())}});
    EXPECT_EQ(read(file, 16, 16).pixels.at(0), kRed);
}

// A checker of two colours with the top-left pixel clear, in every bit depth.
TEST(IconFile, ReadsEveryBitDepthWithItsMask) {
    // An odd x + y is red. In the 8-wide image, index 1 is (1, 0) and red, 8 is (0, 1) and red,
    // and 9 is (1, 1) and blue, which would show rows read in the wrong order.
    auto checker = [](int x, int y) { return (x + y) % 2 ? kRed : kBlue; };
    auto topLeft = [](int x, int y) { return x == 0 && y == 0; };
    for (int bits : {1, 4, 8, 24}) {
        const Bytes file = iconFile({{8, 4, bits, dibImage(8, 4, bits, checker, topLeft)}});
        const auto image = read(file, 8, 4);
        // An assertion rather than an expectation, because the unchecked indexes below need all 8
        // * 4 pixels.
        ASSERT_EQ(image.pixels.size(), 32u) << bits;
        EXPECT_EQ(image.pixels[0], 0u) << bits << " bits: the mask clears the pixel";
        EXPECT_EQ(image.pixels[1], kRed) << bits;
        EXPECT_EQ(image.pixels[8], kRed) << bits << " bits: second row";
        EXPECT_EQ(image.pixels[9], kBlue) << bits;
    }
}

// Alpha 0x80 comes back unchanged. When every alpha is zero the mask decides instead: the masked
// pixel becomes 0, and the others turn opaque, 0x0000FF00 reading as 0xFF00FF00.
TEST(IconFile, ThirtyTwoBitsUseAlphaOrElseTheMask) {
    auto halfClear = [](int x, int) { return x < 2 ? 0x80FF0000u : kGreen; };
    EXPECT_EQ(read(iconFile({{4, 1, 32, dibImage(4, 1, 32, halfClear, none())}}), 4, 1).pixels[0], 0x80FF0000u);

    auto noAlpha = [](int, int) { return 0x0000FF00u; };
    auto firstClear = [](int x, int) { return x == 0; };
    const auto masked = read(iconFile({{4, 1, 32, dibImage(4, 1, 32, noAlpha, firstClear)}}), 4, 1);
    EXPECT_EQ(masked.pixels[0], 0u);
    EXPECT_EQ(masked.pixels[1], kGreen);
}

// Premultiplying at alpha 255 changes nothing, so 0x336699 must come back exactly, and the clear
// pixel as 0.
TEST(IconFile, PngKeepsStraightAlpha) {
    auto pixel = [](int x, int) { return x == 0 ? 0x00000000u : 0xFF336699u; };
    const auto image = read(iconFile({{4, 4, 32, pngImage(4, 4, pixel)}}), 4, 4);
    EXPECT_EQ(image.pixels[0], 0u);
    EXPECT_EQ(image.pixels[1], 0xFF336699u);
}

// The name becomes part of the test's name, so it must consist of letters, digits and underscores.
struct Malformed {
    const char* name;
    Bytes file;
    platform::IconFileError error;
};

// Takes its bytes by value, as do the helpers below, so the shared sample files stay unchanged.
Bytes withByte(Bytes b, std::size_t at, unsigned char value) {
    b.at(at) = value;
    return b;
}
Bytes cut(Bytes b, std::size_t size) {
    b.resize(size);
    return b;
}
Bytes entryOffset(Bytes b, std::uint32_t offset) {
    // The first entry starts at 6 and its offset field lies 12 bytes in, hence 18.
    std::memcpy(&b.at(18), &offset, 4);
    return b;
}
Bytes dibField(Bytes b, std::size_t at, std::uint32_t value) {
    // With one entry the image begins at 22, so `at` counts from the image's start. In a DIB 4 is
    // the width, 8 the height, 16 the compression and 32 the colours used; in a PNG 16 is the
    // width.
    std::memcpy(&b.at(22 + at), &value, 4);
    return b;
}

// The PNG with a text chunk before its IEND chunk whose length says `length`, followed by only
// a few bytes of its data.
Bytes withChunkBeforeEnd(Bytes png, std::uint32_t length) {
    // PNG stores its numbers high byte first, unlike the icon directory.
    const Bytes chunk = {static_cast<unsigned char>(length >> 24), static_cast<unsigned char>(length >> 16),
                         static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length),
                         't', 'E', 'X', 't', 'a', 0, 'b'};
    // The IEND chunk has no data: 4 bytes each for length, type and checksum make the 12 skipped
    // here.
    png.insert(png.end() - 12, chunk.begin(), chunk.end());
    return png;
}

// An 8-bit 4 x 1 image with a palette of two colours whose pixels all use `index`.
Bytes twoColourImage(unsigned char index) {
    Bytes b;
    for (std::uint32_t v : {40u, 4u, 2u}) put32(b, v);
    put16(b, 1);
    put16(b, 8);
    // The fifth value sets the colours used to 2, so only blue (index 0) and green (index 1) exist
    // although 8 bits could name 256.
    for (std::uint32_t v : {0u, 0u, 0u, 0u, 2u, 0u}) put32(b, v);
    put32(b, 0x0000FF);
    put32(b, 0x00FF00);
    for (int i = 0; i < 4; ++i) b.push_back(index);  // one colour row
    for (int i = 0; i < 4; ++i) b.push_back(0);      // one mask row
    return b;
}

const Bytes kGood = iconFile({{16, 16, 32, dibImage(16, 16, 32, solid(kRed), none())}});
const Bytes kGood8 = iconFile({{16, 16, 8, dibImage(16, 16, 8, solid(kRed), none())}});
const Bytes kGoodPng = iconFile({{16, 16, 32, pngImage(16, 16, solid(kRed))}});

class MalformedIcon : public ::testing::TestWithParam<Malformed> {};

// The error starts as None, so a refusal that gives no reason fails too.
TEST_P(MalformedIcon, IsRefusedWithItsReason) {
    platform::IconFileError error = platform::IconFileError::None;
    EXPECT_FALSE(platform::readIconImage(GetParam().file, 16, 16, &error).has_value());
    EXPECT_EQ(error, GetParam().error);
}

using E = platform::IconFileError;
// Offset 0xFFFFFFF0 plus the image's 1128 bytes wraps in 32 bits to 1112, which would seem to fit
// the 1150-byte file. A count of 200 needs 3206 bytes of directory where 400 are left. Height
// 0xFFFFFFE0 is -32 when signed. The PNG width is written low byte first but read high byte first,
// so 0x00001000 becomes 1048576.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedIcon,
    ::testing::Values(
        Malformed{"Empty", {}, E::NotAnIconFile},
        Malformed{"CursorType", withByte(kGood, 2, 2), E::NotAnIconFile},
        Malformed{"NoEntries", withByte(kGood, 4, 0), E::NoEntries},
        Malformed{"DirectoryLongerThanData", cut(withByte(kGood, 4, 200), 400), E::NoEntries},
        Malformed{"OffsetPastTheEnd", entryOffset(kGood, 0xFFFFFFF0u), E::EntryOutsideData},
        Malformed{"ImageCutShort", cut(kGood, 100), E::EntryOutsideData},
        Malformed{"HeaderSizeTooLarge", dibField(kGood, 0, 0x7FFFFFFF), E::BadImage},
        Malformed{"WidthTooLarge", dibField(kGood, 4, 100000), E::BadImage},
        Malformed{"NegativeHeight", dibField(kGood, 8, 0xFFFFFFE0u), E::BadImage},
        Malformed{"Compressed", dibField(kGood, 16, 1), E::BadImage},
        Malformed{"PaletteTooLong", dibField(kGood8, 32, 100000), E::BadImage},
        Malformed{"PaletteIndexOutsideIt", iconFile({{4, 1, 8, twoColourImage(2)}}), E::BadImage},
        Malformed{"PngCutInside", iconFile({{16, 16, 32, cut(pngImage(16, 16, solid(kRed)), 60)}}), E::BadImage},
        Malformed{"PngClaimsHugeSize", dibField(kGoodPng, 16, 0x00001000), E::BadImage},
        Malformed{"PngChunkLongerThanTheData", iconFile({{16, 16, 32, withChunkBeforeEnd(pngImage(16, 16, solid(kRed)), 0x14002325)}}),
                  E::BadImage},
        Malformed{"PngWithoutItsEnd", iconFile({{16, 16, 32, cut(pngImage(16, 16, solid(kRed)), pngImage(16, 16, solid(kRed)).size() - 12)}}),
                  E::BadImage}),
    [](const auto& info) { return std::string(info.param.name); });

// Counterpart of PaletteIndexOutsideIt: the same two-colour palette is accepted when the highest
// index used is 1.
TEST(IconFile, ShortPaletteIsEnoughForTheIndexesUsed) {
    EXPECT_EQ(read(iconFile({{4, 1, 8, twoColourImage(1)}}), 4, 1).pixels.at(3), kGreen);
}

// 257 is one more than a directory entry can express. The error argument is left out here, so
// these calls also cover its default.
TEST(IconFile, WantedSizeOutOfRangeIsRefused) {
    EXPECT_FALSE(platform::readIconImage(kGood, -1, 16).has_value());
    EXPECT_FALSE(platform::readIconImage(kGood, 16, 257).has_value());
}

}  // namespace
