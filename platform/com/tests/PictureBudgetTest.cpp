// Pictures are held to the pixel budget and the longest side whatever header states their size.
// ImageMagick makes a file of every format and header kind the picture object reads at the limit,
// which decodes to ImageMagick's own pixels, and one a pixel column past it, which the header
// check refuses; hand-made headers stating sizes far beyond the budget are refused in a fresh
// process that shows how much memory the refusal asked for.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ComTestSupport.h"
#include "platform/base/ByteOrder.h"
#include "platform/com/PictureFile.h"
#include "platform/com/StdPicture.h"
#include "platform/runtime/tests/MemoryPeak.h"
#include "platform/runtime/tests/RunProgram.h"
#include "platform/runtime/tests/TempFolder.h"
#include "platform/win/IconFile.h"

namespace platform {
namespace {

using Bytes = std::vector<std::uint8_t>;
using comtest::errorNumberOf;
using comtest::readData;

// What the header check answers for data whose stated size it refuses.
constexpr const char* kHeaderRefusal = "a header that does not fit the data or the pixel budget";

class ScopedPictureBudget {
public:
    explicit ScopedPictureBudget(std::uint64_t pixels) { picturefile::setPixelBudget(pixels); }
    ~ScopedPictureBudget() { picturefile::setPixelBudget(picturefile::kMaxPicturePixels); }
    ScopedPictureBudget(const ScopedPictureBudget&) = delete;
    ScopedPictureBudget& operator=(const ScopedPictureBudget&) = delete;
};

void putBe32(Bytes& out, std::uint32_t v) {
    out.insert(out.end(), {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)});
}

// ---- Files ImageMagick makes --------------------------------------------------------------------

bool magickAvailable() {
    static const bool available = testing::runProgram({"convert", "-version"}).status == 0;
    return available;
}

// A format and header kind: what convert is told, and how the file shows it has that kind.
struct Kind {
    const char* name;
    std::vector<std::string> options;  // between the source picture and the output
    const char* output;                // the output's format prefix and extension
    std::uint32_t bmpHeader = 0;       // for BMP files: the information header's size...
    std::uint32_t bmpDepth = 0;        // ...and the depth
    std::uint8_t jpegFrame = 0;        // for JPEG files: the frame header's marker
    int tolerance = 0;                 // per channel, against ImageMagick's decoding
};

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> all = {
        {"BMP, core header, 24 bits", {"-type", "TrueColor"}, "BMP2:.bmp", 12, 24},
        {"BMP, core header, 8 bits", {"-colors", "200", "-type", "Palette"}, "BMP2:.bmp", 12, 8},
        {"BMP, core header, 4 bits", {"-colors", "16", "-type", "Palette"}, "BMP2:.bmp", 12, 4},
        {"BMP, core header, 1 bit", {"-monochrome"}, "BMP2:.bmp", 12, 1},
        {"BMP, 40-byte header, 24 bits", {"-type", "TrueColor"}, "BMP3:.bmp", 40, 24},
        {"BMP, 124-byte header, 24 bits", {"-type", "TrueColor"}, "BMP:.bmp", 124, 24},
        {"GIF", {}, ".gif"},
        {"PNG", {}, ".png"},
        {"JPEG, baseline", {"-quality", "95"}, ".jpg", 0, 0, 0xC0, 4},
        {"JPEG, progressive", {"-quality", "95", "-interlace", "JPEG"}, ".jpg", 0, 0, 0xC2, 4},
    };
    return all;
}

class MagickPictures : public ::testing::Test {
protected:
    void SetUp() override {
        if (!magickAvailable()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    }

    // A `width` x `height` picture of `kind`, with the path it was written to.
    std::pair<std::string, Bytes> make(const Kind& kind, int width, int height) {
        const std::string output = kind.output;
        const std::size_t colon = output.find(':');
        const std::string path = (folder_.path() / ("picture-" + std::to_string(count_++) +
                                                    output.substr(colon == std::string::npos ? 0 : colon + 1)))
                                     .string();
        std::vector<std::string> args = {"convert", "-size", std::to_string(width) + "x" + std::to_string(height),
                                         "-depth", "8", "gradient:#ff2000-#0030c0"};
        args.insert(args.end(), kind.options.begin(), kind.options.end());
        args.push_back(colon == std::string::npos ? path : output.substr(0, colon + 1) + path);
        EXPECT_EQ(testing::runProgram(args).status, 0) << kind.name;
        std::ifstream in(path, std::ios::binary);
        return {path, Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
    }

private:
    testing::TempFolder folder_;
    int count_ = 0;
};

// The file has the header kind it stands for.
void expectKind(const Kind& kind, const Bytes& file) {
    if (kind.bmpHeader != 0) {
        ASSERT_GT(file.size(), 14u);
        const auto info = picturefile::readBitmapInfoSizes(std::span(file).subspan(14));
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->headerSize, kind.bmpHeader);
        EXPECT_EQ(info->depth, kind.bmpDepth);
    }
    if (kind.jpegFrame != 0) {
        const Bytes marker = {0xFF, kind.jpegFrame};
        EXPECT_NE(std::search(file.begin(), file.end(), marker.begin(), marker.end()), file.end());
    }
}

// ImageMagick's pixels of the file, as 0xAARRGGBB words top row first.
std::vector<std::uint32_t> magickPixels(const std::string& path) {
    const testing::ProgramRun run = testing::runProgram({"convert", path, "-depth", "8", "rgba:-"});
    std::vector<std::uint32_t> pixels;
    for (std::size_t i = 0; run.status == 0 && i + 4 <= run.output.size(); i += 4) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(run.output.data() + i);
        pixels.push_back((std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2]);
    }
    return pixels;
}

void expectPixelsNear(const IconImage& image, const std::vector<std::uint32_t>& reference, int tolerance) {
    ASSERT_EQ(image.pixels.size(), reference.size());
    int worst = 0;
    for (std::size_t i = 0; i < reference.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8)
            worst = std::max(worst, std::abs(static_cast<int>((image.pixels[i] >> shift) & 0xFF) -
                                             static_cast<int>((reference[i] >> shift) & 0xFF)));
    EXPECT_LE(worst, tolerance);
}

// The file decodes to ImageMagick's pixels, and reads as a picture of its size.
void expectDecodes(const std::string& path, const Bytes& file, const Kind& kind) {
    std::string reason;
    const std::optional<IconImage> image = picturefile::decodeRaster(file, picturefile::detect(file), &reason);
    ASSERT_TRUE(image.has_value()) << reason;
    expectPixelsNear(*image, magickPixels(path), kind.tolerance);
    EXPECT_EQ(pictureFromBytes(file)->pixelSize(), (SIZE{image->width, image->height}));
}

// The header check refuses the file, before any decoder is asked.
void expectRefusedByItsHeader(const Bytes& file) {
    std::string reason;
    EXPECT_FALSE(picturefile::decodeRaster(file, picturefile::detect(file), &reason).has_value());
    EXPECT_EQ(reason, kHeaderRefusal);
    EXPECT_EQ(errorNumberOf([&file] { pictureFromBytes(file); }), kInvalidPictureError);
}

TEST_F(MagickPictures, EveryHeaderKindIsReadAtTheBudgetAndRefusedOnePixelColumnPastIt) {
    constexpr int kWidth = 40, kHeight = 30;
    const ScopedPictureBudget budget(kWidth * kHeight);
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        const auto [atPath, at] = make(kind, kWidth, kHeight);
        expectKind(kind, at);
        expectDecodes(atPath, at, kind);
        const auto [overPath, over] = make(kind, kWidth + 1, kHeight);
        expectKind(kind, over);
        expectRefusedByItsHeader(over);
    }
}

// ---- Hand-made headers ---------------------------------------------------------------------------

// A BMP file of a header of `headerSize` bytes stating the sides, and 10 bytes after it.
Bytes bmpHeader(std::uint32_t headerSize, std::int32_t width, std::int32_t height, std::uint32_t depth) {
    Bytes out = {'B', 'M'};
    putLe32(out, 14 + headerSize + 10);
    putLe32(out, 0);
    putLe32(out, 14 + headerSize);
    putLe32(out, headerSize);
    if (headerSize == 12) {
        putLe16(out, static_cast<std::uint32_t>(width));
        putLe16(out, static_cast<std::uint32_t>(height));
    } else {
        putLe32(out, static_cast<std::uint32_t>(width));
        putLe32(out, static_cast<std::uint32_t>(height));
    }
    putLe16(out, 1);
    putLe16(out, depth);
    out.resize(14 + headerSize + 10, 0);
    return out;
}

// A GIF of a `screenWidth` x `screenHeight` screen with one frame at (left, top).
Bytes gif(std::uint16_t screenWidth, std::uint16_t screenHeight, std::uint16_t left, std::uint16_t top,
          std::uint16_t width, std::uint16_t height) {
    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    putLe16(out, screenWidth);
    putLe16(out, screenHeight);
    out.insert(out.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255, 0x2C});
    for (const std::uint16_t v : {left, top, width, height}) putLe16(out, v);
    out.insert(out.end(), {0, 2, 2, 0x4C, 0x01, 0, 0x3B});
    return out;
}

void putChunk(Bytes& out, const char* type, const Bytes& data) {
    putBe32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBe32(out, static_cast<std::uint32_t>(::crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// A PNG whose header states the sides, behind the chunk `before` holding `beforeData` when it is
// given.
Bytes pngHeader(std::uint32_t width, std::uint32_t height, const char* before = nullptr,
                const Bytes& beforeData = {'x'}) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (before != nullptr) putChunk(out, before, beforeData);
    Bytes ihdr;
    putBe32(ihdr, width);
    putBe32(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    putChunk(out, "IHDR", ihdr);
    putChunk(out, "IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    putChunk(out, "IEND", {});
    return out;
}

// Where a JPEG's frame header (FF Cn, length, precision 8) starts.
std::size_t frameHeaderAt(const Bytes& jpeg) {
    for (std::size_t i = 2; i + 5 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2) && jpeg[i + 2] == 0 && jpeg[i + 4] == 8)
            return i;
    ADD_FAILURE() << "no frame header";
    return 0;
}

// A real JPEG (test data made by ImageMagick) with its frame header stating other sides.
Bytes jpegStating(const char* file, std::uint16_t width, std::uint16_t height) {
    Bytes jpeg = readData(file);
    const std::size_t at = frameHeaderAt(jpeg);
    jpeg[at + 5] = static_cast<std::uint8_t>(height >> 8);
    jpeg[at + 6] = static_cast<std::uint8_t>(height);
    jpeg[at + 7] = static_cast<std::uint8_t>(width >> 8);
    jpeg[at + 8] = static_cast<std::uint8_t>(width);
    return jpeg;
}

// The JPEG with `bytes` put right before its frame header.
Bytes beforeFrameHeader(Bytes jpeg, const Bytes& bytes) {
    jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(frameHeaderAt(jpeg)), bytes.begin(), bytes.end());
    return jpeg;
}

// An application segment whose data looks like a frame header of the sides: libjpeg skips it.
Bytes segmentHoldingAFrameHeader(std::uint16_t width, std::uint16_t height) {
    return {0xFF, 0xEF, 0, 11, 0xFF, 0xC0, 0, 11, 8, std::uint8_t(height >> 8), std::uint8_t(height),
            std::uint8_t(width >> 8), std::uint8_t(width)};
}

// An icon file of one entry, the directory saying 16 x 16, whose image is `image`.
Bytes iconOf(const Bytes& image) {
    Bytes out = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0};
    putLe32(out, static_cast<std::uint32_t>(image.size()));
    putLe32(out, 22);
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

Bytes dibStating(std::int32_t width, std::int32_t height) {
    Bytes dib = bmpHeader(40, width, height, 32);
    dib.erase(dib.begin(), dib.begin() + 14);
    dib.resize(40 + 16 * 16 * 4 + 64, 0);
    return dib;
}

// A real PNG with a text chunk before its end chunk that claims `length` bytes and holds three.
Bytes withTextChunkClaiming(std::uint32_t length) {
    Bytes png = readData("transparent-corner.png");
    Bytes chunk;
    putBe32(chunk, length);
    chunk.insert(chunk.end(), {'t', 'E', 'X', 't', 'a', 0, 'b'});
    png.insert(png.end() - 12, chunk.begin(), chunk.end());
    return png;
}

struct Stated {
    const char* name;
    Bytes bytes;
};

// Headers far beyond the 64-megapixel budget or the longest side (for icons: beyond the format's
// 256 x 256). A decoder that believed one of the large pictures would allocate at least 200 MB
// before it refused it.
std::vector<Stated> headersBeyondTheBudget() {
    return {
        {"BMP, core header, 28002 x 43632 in 36 bytes", bmpHeader(12, 28002, 43632, 24)},
        {"BMP, core header, 65535 x 65535", bmpHeader(12, 65535, 65535, 8)},
        {"BMP, core header, 9000 x 9000", bmpHeader(12, 9000, 9000, 24)},
        {"BMP, core header, 40000 x 2", bmpHeader(12, 40000, 2, 1)},
        {"BMP, 40-byte header, 30000 x 30000", bmpHeader(40, 30000, 30000, 24)},
        {"BMP, 64-byte header, 30000 x 30000", bmpHeader(64, 30000, 30000, 24)},
        {"BMP, 124-byte header, 30000 x 30000 top-down", bmpHeader(124, 30000, -30000, 32)},
        {"GIF, screen 65535 x 65535", gif(65535, 65535, 0, 0, 1, 1)},
        {"GIF, 16 x 16 screen, frame 20000 x 20000", gif(16, 16, 0, 0, 20000, 20000)},
        {"GIF, 16 x 16 screen, frame at 30000, 30000", gif(16, 16, 30000, 30000, 16, 16)},
        {"PNG, 30000 x 30000", pngHeader(30000, 30000)},
        {"PNG, 30000 x 30000 behind another chunk", pngHeader(30000, 30000, "abCd")},
        // The bytes where a first header would state the sides read there as 16 x 16.
        {"PNG, 30000 x 30000 behind a chunk that looks like a small header",
         pngHeader(30000, 30000, "abCd", {0, 0, 0, 16, 0, 0, 0, 16})},
        {"JPEG, baseline, 65000 x 65000", jpegStating("solid.jpg", 65000, 65000)},
        {"JPEG, progressive, 65000 x 65000", jpegStating("progressive.jpg", 65000, 65000)},
        {"JPEG, progressive, 9000 x 9000", jpegStating("progressive.jpg", 9000, 9000)},
        {"JPEG, frame header behind fill and stray bytes",
         beforeFrameHeader(jpegStating("solid.jpg", 65000, 65000), {0x00, 0x42, 0xFF, 0x00, 0xFF, 0xFF})},
        {"JPEG, frame header behind a segment that looks like a small one",
         beforeFrameHeader(jpegStating("progressive.jpg", 65000, 65000), segmentHoldingAFrameHeader(8, 8))},
        {"ICO, PNG image of 65535 x 65535", iconOf(pngHeader(65535, 65535))},
        {"ICO, bitmap image of 65535 x 65535", iconOf(dibStating(65535, 2 * 65535))},
        {"ICO, bitmap image of 300 x 300", iconOf(dibStating(300, 600))},
        {"ICO, PNG image whose text chunk claims 335 MB", iconOf(withTextChunkClaiming(0x14002325))},
    };
}

// Whether a picture of the bytes is refused with "Invalid picture", and within what memory: in a
// process of its own forked from this one, whose peak the refusal alone can raise past what this
// one had mapped. Problems are written to the standard error.
bool refusedWithin(const Stated& c, std::uint64_t bound) {
    std::fflush(stderr);
    const pid_t child = fork();
    if (child == 0) {
        bool refused = false;
        const std::uint64_t growth = testing::peakGrowthOf(
            [&] { refused = errorNumberOf([&] { pictureFromBytes(c.bytes); }) == kInvalidPictureError; });
        if (!refused || growth > bound)
            std::fprintf(stderr, "%s: %s, %llu bytes asked for\n", c.name, refused ? "refused" : "not refused",
                         static_cast<unsigned long long>(growth));
        std::fflush(stderr);
        _exit(refused && growth <= bound ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Far more than a refusal leaves behind, far less than any of the pictures.
constexpr std::uint64_t kRefusalBound = 32u << 20;

TEST(PictureBudgetDeathTest, HeadersFarBeyondTheBudgetAreRefusedBeforeTheirPixelsAreAllocated) {
    // A fresh process, whose peak address space only the test itself has raised.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<Stated> cases = headersBeyondTheBudget();
    EXPECT_EXIT(
        {
            // The warm-up: every decoder loaded and used once.
            for (const char* file : {"opaque.bmp", "transparent.gif", "solid.jpg", "progressive.jpg",
                                     "transparent-corner.png", "icon32.ico"})
                pictureFromBytes(readData(file));
            bool all = true;
            for (const Stated& c : cases) all = refusedWithin(c, kRefusalBound) && all;
            std::exit(all ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // The same refusals come from the header check.
    for (const Stated& c : cases) {
        if (picturefile::detect(c.bytes) == picturefile::Format::Ico) {
            EXPECT_FALSE(readIconImage(c.bytes, 32, 32).has_value()) << c.name;
            continue;
        }
        std::string reason;
        EXPECT_FALSE(picturefile::decodeRaster(c.bytes, picturefile::detect(c.bytes), &reason).has_value()) << c.name;
        EXPECT_EQ(reason, kHeaderRefusal) << c.name;
    }
}

// One row of `width` two-colour pixels, white and black in turn from the left (bits 1010...),
// padded to 32 bits.
Bytes alternatingBits(std::uint32_t width) {
    Bytes row((width + 31) / 32 * 4, 0);
    for (std::uint32_t x = 0; x < width; x += 2) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    return row;
}

// A 1-bit BMP of one row (alternatingBits) with a header of `headerSize` bytes and a black and
// white palette.
Bytes bmpRow(std::uint32_t headerSize, std::uint32_t width) {
    const Bytes bits = alternatingBits(width);
    const std::uint32_t paletteEntry = headerSize == 12 ? 3 : 4;
    Bytes out = bmpHeader(headerSize, static_cast<std::int32_t>(width), 1, 1);
    out.resize(14 + headerSize);
    const std::uint32_t pixels = 14 + headerSize + 2 * paletteEntry;
    out[10] = static_cast<std::uint8_t>(pixels);
    out.insert(out.end(), paletteEntry, 0);
    out.insert(out.end(), paletteEntry, 255);
    out.insert(out.end(), bits.begin(), bits.end());
    return out;
}

// A 1-bit gray PNG of the same row.
Bytes pngRow(std::uint32_t width) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    putBe32(ihdr, width);
    putBe32(ihdr, 1);
    ihdr.insert(ihdr.end(), {1, 0, 0, 0, 0});
    putChunk(out, "IHDR", ihdr);
    Bytes scanline = {0};  // no filter
    const Bytes bits = alternatingBits(width);
    scanline.insert(scanline.end(), bits.begin(), bits.begin() + (width + 7) / 8);
    uLongf packed = compressBound(static_cast<uLong>(scanline.size()));
    Bytes zlib(packed);
    EXPECT_EQ(::compress(zlib.data(), &packed, scanline.data(), static_cast<uLong>(scanline.size())), Z_OK);
    zlib.resize(packed);
    putChunk(out, "IDAT", zlib);
    putChunk(out, "IEND", {});
    return out;
}

TEST(PictureBudget, EveryHeaderKindIsReadAtTheLongestSideAndRefusedPastItOrWithoutPixels) {
    constexpr std::uint32_t kLongest = picturefile::kMaxPictureSide;
    const struct {
        const char* name;
        Bytes (*make)(std::uint32_t width);
    } kinds[] = {
        {"BMP, core header", [](std::uint32_t width) { return bmpRow(12, width); }},
        {"BMP, 40-byte header", [](std::uint32_t width) { return bmpRow(40, width); }},
        {"BMP, 108-byte header", [](std::uint32_t width) { return bmpRow(108, width); }},
        {"PNG", pngRow},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const Bytes at = kind.make(kLongest);
        std::string reason;
        const std::optional<IconImage> image = picturefile::decodeRaster(at, picturefile::detect(at), &reason);
        ASSERT_TRUE(image.has_value()) << reason;
        ASSERT_EQ(image->width, static_cast<int>(kLongest));
        ASSERT_EQ(image->height, 1);
        for (const std::uint32_t x : {0u, 1u, kLongest - 2, kLongest - 1})
            EXPECT_EQ(image->pixels[x], x % 2 == 0 ? 0xFFFFFFFFu : 0xFF000000u) << x;
        expectRefusedByItsHeader(kind.make(kLongest + 1));
    }
    // No pixels at all: a GIF screen or frame with a side of 0.
    expectRefusedByItsHeader(gif(4, 0, 0, 0, 4, 2));
    expectRefusedByItsHeader(gif(0, 0, 0, 0, 4, 2));
    expectRefusedByItsHeader(gif(4, 2, 0, 0, 4, 0));
    // Few pixels on a side too long, in the formats whose files are not made here.
    expectRefusedByItsHeader(gif(kLongest + 1, 1, 0, 0, 1, 1));
    expectRefusedByItsHeader(gif(16, 16, kLongest, 0, 2, 1));
    expectRefusedByItsHeader(jpegStating("solid.jpg", kLongest + 1, 8));
    expectRefusedByItsHeader(jpegStating("progressive.jpg", 8, kLongest + 1));
}

TEST(PictureBudget, FormatsThatOnlyTheDecoderLibraryReadsAreNoPictures) {
    // gdk-pixbuf has readers for these, each with a size of its own in its header; none of them is
    // asked, as the decoder is only ever given a format by its signature.
    const auto text = [](const auto& literal) { return Bytes(std::begin(literal), std::end(literal) - 1); };
    Bytes tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0, 1, 4, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0, 0};
    Bytes ani = text("RIFF\x40\0\0\0ACONanih");
    Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 24, 0};
    const std::pair<const char*, Bytes> cases[] = {
        {"TIFF", tiff},
        {"PNM", text("P6\n65535 65535\n255\n")},
        {"XPM", text("/* XPM */\nstatic char *x[] = {\"65535 65535 1 1\", \"a c #000000\"};\n")},
        {"XBM", text("#define x_width 65535\n#define x_height 65535\nstatic char x_bits[] = {0};\n")},
        {"ANI", ani},
        {"TGA", tga},
        {"ICNS", text("icns\0\0\0\x10ic10\0\0\0\x08")},
        {"QTIF", text("\0\0\0\x10idsc\0\0\0\0")},
        {"a cursor file", {0, 0, 2, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 40, 0, 0, 0, 22, 0, 0, 0}},
    };
    for (const auto& [name, bytes] : cases) {
        EXPECT_EQ(picturefile::detect(bytes), picturefile::Format::Unknown) << name;
        EXPECT_EQ(errorNumberOf([&bytes = bytes] { pictureFromBytes(bytes); }), kInvalidPictureError) << name;
    }
}

TEST(PictureBudget, TheJpegWalkFindsTheFrameHeaderLibjpegFinds) {
    // Fill bytes before a marker, and a segment whose data looks like a frame header too large:
    // libjpeg reads past both, and so does the check.
    const Bytes solid = readData("solid.jpg");
    for (const Bytes& jpeg : {beforeFrameHeader(solid, {0xFF, 0xFF}),
                              beforeFrameHeader(solid, segmentHoldingAFrameHeader(65535, 65535))}) {
        const Ref<IPictureDisp> picture = pictureFromBytes(jpeg);
        EXPECT_EQ(picture->pixelSize(), (SIZE{8, 8}));
    }
    // A frame header of no height (to be given later, which libjpeg does not read) is refused.
    expectRefusedByItsHeader(jpegStating("solid.jpg", 8, 0));
}

}  // namespace
}  // namespace platform
