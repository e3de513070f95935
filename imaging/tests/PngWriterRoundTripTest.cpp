// Round trip of random pictures through the own PNG writer and the own reader, over every
// filter choice and the colour types the pixels lead to: the palette order, the gray keys and
// the filter arithmetic must all give back the pixels that were written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "imaging/PictureLoader.h"
#include "imaging/cAlphaDIB.h"
#include "imaging/cPNGwriter.h"
#include "imaging/tests/PngWriterTestSupport.h"

namespace lantrix {
namespace {

using namespace lantrix::test;

enum class AlphaKind { Opaque, Binary, Partial };

// A random picture drawn from `colours` random colours (more than 256 gives truecolour), gray
// or not, with the alpha kind asked for; colours premultiplied as the image format requires.
Picture RandomPicture(std::mt19937& random, int width, int height, int colours, bool gray, AlphaKind alpha) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<Bgra> palette;
    for (int i = 0; i < colours; ++i) {
        const auto level = static_cast<std::uint8_t>(byte(random));
        Bgra p = gray ? Bgra{level, level, level, 255}
                      : Bgra{level, static_cast<std::uint8_t>(byte(random)), static_cast<std::uint8_t>(byte(random)), 255};
        if (alpha == AlphaKind::Binary && byte(random) < 64) p = {0, 0, 0, 0};
        if (alpha == AlphaKind::Partial && byte(random) < 128) {
            p.a = static_cast<std::uint8_t>(byte(random));
            p.b = static_cast<std::uint8_t>(p.b * p.a / 255);
            p.g = static_cast<std::uint8_t>(p.g * p.a / 255);
            p.r = static_cast<std::uint8_t>(p.r * p.a / 255);
        }
        palette.push_back(p);
    }
    std::uniform_int_distribution<int> pick(0, colours - 1);
    Picture rows(static_cast<std::size_t>(height));
    for (auto& row : rows)
        for (int x = 0; x < width; ++x) row.push_back(palette[static_cast<std::size_t>(pick(random))]);
    return rows;
}

// Transparent pixels compare by alpha alone; partly transparent ones within 1 per colour (the
// file holds straight colours, truncated).
std::string Difference(const Picture& back, const Picture& written) {
    for (std::size_t y = 0; y < written.size(); ++y)
        for (std::size_t x = 0; x < written[y].size(); ++x) {
            const Bgra& a = back[y][x];
            const Bgra& b = written[y][x];
            const bool same = a.a == b.a && (b.a == 0 || (std::abs(a.b - b.b) <= (b.a == 255 ? 0 : 1) &&
                                                           std::abs(a.g - b.g) <= (b.a == 255 ? 0 : 1) &&
                                                           std::abs(a.r - b.r) <= (b.a == 255 ? 0 : 1)));
            if (!same)
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): read " + testing::ToString(a) +
                       ", written " + testing::ToString(b);
        }
    return {};
}

TEST(PngWriterRoundTripTest, RandomPicturesComeBackThroughTheOwnReader) {
    std::mt19937 random(20240517);
    std::uniform_int_distribution<int> side(1, 37);
    int checkedByPngcheck = 0;
    for (int round = 0; round < 140; ++round) {
        const int width = side(random), height = side(random);
        const int colours = std::vector<int>{1, 2, 3, 16, 200, 256, 400}[static_cast<std::size_t>(round % 7)];
        const bool gray = round % 3 == 0;
        const auto alpha = static_cast<AlphaKind>((round / 7) % 3);
        const Picture picture = RandomPicture(random, width, height, colours, gray, alpha);
        cAlphaDIB image;
        testing::Fill(image, picture);
        image.Alpha(alpha != AlphaKind::Opaque);
        cPNGwriter writer;
        writer.SetProperty(PngProperty::FilterMethod, round % 7);
        Bytes png;
        ASSERT_TRUE(writer.WritePNG(image, "", png)) << "round " << round;
        ASSERT_TRUE(ChunksOf(png).has_value()) << "round " << round;
        cAlphaDIB back;
        ASSERT_TRUE(PictureLoader(back).LoadPicture_Stream(png)) << "round " << round;
        ASSERT_EQ(Difference(testing::Read(back), picture), "")
            << "round " << round << ", " << width << " x " << height << ", colour type " << int(png[25]);
        if (round % 10 == 0) {
            TempFolder folder;
            WriteBytes(folder.file("r.png"), png);
            EXPECT_EQ(PngcheckComplaint(folder.file("r.png")), "") << "round " << round;
            ++checkedByPngcheck;
        }
    }
    EXPECT_EQ(checkedByPngcheck, 14);
}

}  // namespace
}  // namespace lantrix
