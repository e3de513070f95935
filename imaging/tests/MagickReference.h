// ImageMagick as the readers' peer: it makes test inputs (BMP, ICO, CUR, GIF, PNG files) and
// decodes any of them to reference pixels, which the tests compare with the library's own
// decoding byte for byte.
//
// Reference pixels come from `convert <file> -depth 16 pam:-`, so every sample arrives at full
// precision; the comparison takes the high byte of each 16-bit sample (what the library keeps
// of 16-bit PNG samples, and the exact 8-bit value of every smaller one) and premultiplies it
// the way the library does, into the library's layout (BGRA, bottom-up).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/StraightPixel.h"
#include "imaging/tests/ReaderTestSupport.h"
#include "platform/runtime/tests/RunProgram.h"
#include "platform/runtime/tests/TempFolder.h"

namespace lantrix::test {

// True when ImageMagick's convert runs here.
inline bool MagickAvailable() {
    static const bool available = platform::testing::runProgram({"convert", "-version"}).status == 0;
    return available;
}

// Runs convert with `args` (the last one names the output file); true when it succeeded.
inline bool MagickConvert(const std::vector<std::string>& args) {
    std::vector<std::string> command{"convert"};
    command.insert(command.end(), args.begin(), args.end());
    return platform::testing::runProgram(command).status == 0;
}

// The picture ImageMagick reads from `source` (a file name, optionally with a frame such as
// "x.gif[0]"), in the library's layout; nothing when ImageMagick cannot read it.
inline std::optional<ImagePixels> MagickPicture(const std::string& source) {
    const platform::testing::ProgramRun run =
        platform::testing::runProgram({"convert", source, "-depth", "16", "pam:-"});
    if (run.status != 0) return std::nullopt;
    std::istringstream in(run.output);
    std::string line, key;
    int width = 0, height = 0, depth = 0, maxval = 0;
    while (std::getline(in, line) && line != "ENDHDR") {
        std::istringstream fields(line);
        fields >> key;
        if (key == "WIDTH") fields >> width;
        if (key == "HEIGHT") fields >> height;
        if (key == "DEPTH") fields >> depth;
        if (key == "MAXVAL") fields >> maxval;
    }
    if (width <= 0 || height <= 0 || depth < 1 || depth > 4 || maxval != 65535) return std::nullopt;
    const std::size_t start = static_cast<std::size_t>(in.tellg());
    const std::size_t needed = static_cast<std::size_t>(width) * height * depth * 2;
    if (run.output.size() < start + needed) return std::nullopt;
    const auto* samples = reinterpret_cast<const std::uint8_t*>(run.output.data() + start);

    ImagePixels picture{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture.imageRow(y);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* s = samples + (static_cast<std::size_t>(y) * width + x) * depth * 2;
            // High bytes of the samples: gray, gray+alpha, RGB or RGBA.
            const std::uint8_t first = s[0];
            std::uint8_t red = first, green = first, blue = first, alpha = 255;
            if (depth == 2) alpha = s[2];
            if (depth >= 3) {
                green = s[2];
                blue = s[4];
            }
            if (depth == 4) alpha = s[6];
            PutStraightPixel(row + 4 * x, red, green, blue, alpha);
        }
    }
    return picture;
}

// A test that makes its inputs with ImageMagick in a folder of its own (removed afterwards);
// skipped where ImageMagick is missing. Two ready sources: a 21 x 13 plasma of many colours and a
// 32 x 32 radial gradient from opaque red to transparent blue.
class MagickFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (!MagickAvailable()) GTEST_SKIP() << "ImageMagick's convert is not available";
    }

    // Writes `name` from `args` (inputs and options); a name may carry ImageMagick's format
    // prefix ("BMP3:x.bmp"), which is given to convert and left out of the file's name.
    std::filesystem::path Make(const std::string& name, std::vector<std::string> args) {
        const std::size_t colon = name.find(':');
        const std::string prefix = colon == std::string::npos ? "" : name.substr(0, colon + 1);
        const std::filesystem::path path = dir_ / name.substr(prefix.size());
        args.push_back(prefix + path.string());
        EXPECT_TRUE(MagickConvert(args)) << name;
        return path;
    }
    std::string Plasma() {
        return Make("plasma.png", {"-seed", "3", "-size", "21x13", "plasma:fractal"}).string();
    }
    std::string Gradient() {
        return Make("gradient.png", {"-size", "32x32", "radial-gradient:rgba(255,0,0,1)-rgba(0,0,255,0)"}).string();
    }

    const ::platform::testing::TempFolder folder_{"lantrix-magick"};
    const std::filesystem::path dir_ = folder_.path();
};

}  // namespace lantrix::test
