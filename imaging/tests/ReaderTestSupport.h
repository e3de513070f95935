// What the readers' tests share: an image's pixels as one flat run in the library's layout, to
// compare whole images byte for byte and name the first pixel that differs, and a file's bytes.
// (Pixels one at a time: ImageTestSupport.h.)
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/cAlphaDIB.h"

namespace lantrix::test {

// Pixels in the library's layout (BGRA premultiplied, bottom-up), to compare images by.
struct ImagePixels {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;

    std::uint8_t* imageRow(std::int32_t y) {
        return pixels.data() + static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) * 4;
    }
};

// What an image object holds, as a Picture (empty without an image).
inline ImagePixels Snapshot(const cAlphaDIB& image) {
    ImagePixels out;
    if (image.Handle() == nullptr) return out;
    out.width = image.Width();
    out.height = image.Height();
    const PixelView view = image.Pixels();
    out.pixels.assign(view.data(), view.data() + view.sizeBytes());
    return out;
}

// The first differing pixel of two pictures, described for a failure message; empty when they
// are equal in size and every byte.
inline std::string FirstDifference(const ImagePixels& actual, const ImagePixels& expected) {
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
inline std::string FirstDifference(const cAlphaDIB& actual, const ImagePixels& expected) {
    return FirstDifference(Snapshot(actual), expected);
}

inline std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace lantrix::test
