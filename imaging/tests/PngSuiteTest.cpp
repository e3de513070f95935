// The PNG conformance suite (tests/data/pngsuite) through the PNG reader: every valid file
// decodes to exactly the pixels ImageMagick reads from it, with zlib and with the own inflate,
// and every deliberately broken file ("x..." names) is refused the way its fault calls for.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "imaging/PngParser.h"
#include "imaging/cAlphaDIB.h"
#include "imaging/tests/MagickReference.h"

namespace lantrix {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;

const fs::path kSuite = fs::path(LANTRIX_TEST_DATA) / "pngsuite";

std::vector<std::string> SuiteNames(bool broken) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(kSuite)) {
        const std::string stem = entry.path().stem().string();
        if (entry.path().extension() == ".png" && (stem[0] == 'x') == broken) names.push_back(stem);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class PngSuiteFile : public ::testing::TestWithParam<std::string> {};

TEST_P(PngSuiteFile, DecodesToTheReferencePixels) {
    if (!test::MagickAvailable()) GTEST_SKIP() << "ImageMagick's convert is not available";
    const fs::path path = kSuite / (GetParam() + ".png");
    const std::optional<test::ImagePixels> expected = test::MagickPicture(path.string());
    ASSERT_TRUE(expected) << "ImageMagick cannot read " << path;
    const std::vector<std::uint8_t> bytes = ReadFile(path);

    for (const PngParser::Zlib zlib : {PngParser::Zlib::System, PngParser::Zlib::None}) {
        SCOPED_TRACE(zlib == PngParser::Zlib::System ? "with zlib" : "with the own inflate");
        cAlphaDIB image;
        PngParser parser(zlib);
        ASSERT_TRUE(parser.LoadStream(bytes, image));
        ASSERT_NE(image.Handle(), nullptr) << PictureErrorName(parser.error());
        EXPECT_EQ(test::FirstDifference(image, *expected), "");
        EXPECT_EQ(image.ImageType(), ImageTypes::Png);
        const PngImageInfo& info = parser.info();
        EXPECT_EQ(image.Alpha(), info.pngColorType == 4 || info.pngColorType == 6 || info.transColor != -1);
    }

    // Read from the file, a chunk at a time, it is the same picture.
    std::ifstream file(path, std::ios::binary);
    cAlphaDIB fromFile;
    ASSERT_TRUE(PngParser().LoadFile(file, fromFile));
    EXPECT_EQ(test::FirstDifference(fromFile, *expected), "");
}

INSTANTIATE_TEST_SUITE_P(Valid, PngSuiteFile, ::testing::ValuesIn(SuiteNames(false)),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// How each broken file of the suite is refused: not PNG at all (a damaged signature), or PNG
// that yields no picture, with the reason.
const std::map<std::string, std::optional<PictureError>> kBrokenOutcomes = {
    {"xc1n0g08", PictureError::BadHeader},    // colour type 1
    {"xc9n2c08", PictureError::BadHeader},    // colour type 9
    {"xcrn0g04", std::nullopt},               // line ends turned into CR LF: no signature
    {"xcsn0g01", PictureError::BadChecksum},  // IDAT with a wrong CRC
    {"xd0n2c08", PictureError::BadHeader},    // bit depth 0
    {"xd3n2c08", PictureError::BadHeader},    // bit depth 3
    {"xd9n2c08", PictureError::BadHeader},    // bit depth 99
    {"xdtn0g01", PictureError::NoImageData},  // no IDAT
    {"xhdn0g08", PictureError::BadChecksum},  // IHDR with a wrong CRC
    {"xlfn0g04", std::nullopt},               // line ends turned into LF: no signature
    {"xs1n0g01", std::nullopt},               // signature bytes damaged
    {"xs2n0g01", std::nullopt},
    {"xs4n0g01", std::nullopt},
    {"xs7n0g01", std::nullopt},
};

class PngSuiteBrokenFile : public ::testing::TestWithParam<std::string> {};

TEST_P(PngSuiteBrokenFile, IsRefused) {
    const auto outcome = kBrokenOutcomes.find(GetParam());
    ASSERT_NE(outcome, kBrokenOutcomes.end()) << "no expected outcome for " << GetParam();
    const std::vector<std::uint8_t> bytes = ReadFile(kSuite / (GetParam() + ".png"));
    cAlphaDIB image;
    PngParser parser;
    const bool isPng = parser.LoadStream(bytes, image);
    EXPECT_EQ(isPng, outcome->second.has_value());
    EXPECT_EQ(image.Handle(), nullptr);
    if (outcome->second) {
        EXPECT_STREQ(PictureErrorName(parser.error()), PictureErrorName(*outcome->second));
    }
}

INSTANTIATE_TEST_SUITE_P(Broken, PngSuiteBrokenFile, ::testing::ValuesIn(SuiteNames(true)),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace lantrix
