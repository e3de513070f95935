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
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/StraightPixel.h"
#include "imaging/cAlphaDIB.h"
#include "platform/runtime/tests/RunProgram.h"

namespace lantrix::test {

// Pixels in the library's layout (BGRA premultiplied, bottom-up), to compare images by.
struct Picture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;

    std::uint8_t* imageRow(std::int32_t y) {
        return pixels.data() + static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) * 4;
    }
};

// What an image object holds, as a Picture (empty without an image).
inline Picture Snapshot(const cAlphaDIB& image) {
    Picture out;
    if (image.Handle() == nullptr) return out;
    out.width = image.Width();
    out.height = image.Height();
    const PixelView view = image.Pixels();
    out.pixels.assign(view.data(), view.data() + view.sizeBytes());
    return out;
}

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
inline std::optional<Picture> MagickPicture(const std::string& source) {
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

    Picture picture{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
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

// The first differing pixel of two pictures, described for a failure message; empty when they
// are equal in size and every byte.
inline std::string FirstDifference(const Picture& actual, const Picture& expected) {
    std::ostringstream out;
    if (actual.width != expected.width || actual.height != expected.height) {
        out << "size " << actual.width << "x" << actual.height << ", expected " << expected.width << "x"
            << expected.height;
        return out.str();
    }
    for (std::size_t i = 0; i < actual.pixels.size(); i += 4) {
        if (std::equal(actual.pixels.begin() + i, actual.pixels.begin() + i + 4, expected.pixels.begin() + i)) continue;
        const std::size_t pixel = i / 4;
        const auto x = static_cast<int>(pixel % actual.width);
        const auto memoryRow = static_cast<int>(pixel / actual.width);
        out << "pixel (" << x << ", " << actual.height - 1 - memoryRow << ") BGRA";
        for (int b = 0; b < 4; ++b) out << " " << int(actual.pixels[i + b]);
        out << ", expected";
        for (int b = 0; b < 4; ++b) out << " " << int(expected.pixels[i + b]);
        return out.str();
    }
    return {};
}
inline std::string FirstDifference(const cAlphaDIB& actual, const Picture& expected) {
    return FirstDifference(Snapshot(actual), expected);
}

}  // namespace lantrix::test
