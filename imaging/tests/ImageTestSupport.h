// Small helpers for the image library's tests: images built from picture rows of pixels and
// read back the same way, so a test states pixels as a reader of the picture sees them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "imaging/cAlphaDIB.h"
#include "platform/runtime/tests/RunProgram.h"
#include "platform/runtime/tests/TempFolder.h"

namespace lantrix::testing {

// One pixel as stored: blue, green, red, alpha.
struct Bgra {
    std::uint8_t b = 0, g = 0, r = 0, a = 0;
    friend bool operator==(const Bgra&, const Bgra&) = default;
};

inline std::string ToString(const Bgra& p) {
    return "(b" + std::to_string(p.b) + " g" + std::to_string(p.g) + " r" + std::to_string(p.r) + " a" +
           std::to_string(p.a) + ")";
}

inline void PrintTo(const Bgra& p, std::ostream* out) { *out << ToString(p); }

inline Bgra PixelAt(const cAlphaDIB& image, std::int32_t x, std::int32_t y) {
    const std::uint8_t* p = image.Pixels().pixel(x, image.Height() - 1 - y);
    return {p[0], p[1], p[2], p[3]};
}

inline void SetPixelAt(cAlphaDIB& image, std::int32_t x, std::int32_t y, Bgra value) {
    std::uint8_t* p = image.Pixels().pixel(x, image.Height() - 1 - y);
    p[0] = value.b;
    p[1] = value.g;
    p[2] = value.r;
    p[3] = value.a;
}

// Rows from the top of the picture.
using Picture = std::vector<std::vector<Bgra>>;

inline void Fill(cAlphaDIB& image, const Picture& rows) {
    image.InitializeDIB(static_cast<std::int32_t>(rows.at(0).size()), static_cast<std::int32_t>(rows.size()));
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            SetPixelAt(image, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), rows[y][x]);
}

inline Picture Read(const cAlphaDIB& image) {
    Picture rows(static_cast<std::size_t>(image.Height()));
    for (std::int32_t y = 0; y < image.Height(); ++y)
        for (std::int32_t x = 0; x < image.Width(); ++x) rows[static_cast<std::size_t>(y)].push_back(PixelAt(image, x, y));
    return rows;
}

// A picture whose every pixel differs: (x, y) holds blue x, green y, red x + y * 16, alpha 255.
inline Picture Gradient(std::int32_t width, std::int32_t height) {
    Picture rows(static_cast<std::size_t>(height));
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            rows[static_cast<std::size_t>(y)].push_back(
                {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x + y * 16), 255});
    return rows;
}

// The picture as ImageMagick's raw "rgba" stream: top row first, red, green, blue, alpha.
inline std::vector<std::uint8_t> ToRgba(const Picture& rows) {
    std::vector<std::uint8_t> out;
    for (const auto& row : rows)
        for (const Bgra& p : row) out.insert(out.end(), {p.r, p.g, p.b, p.a});
    return out;
}

inline Picture FromRgba(const std::vector<std::uint8_t>& bytes, std::int32_t width, std::int32_t height) {
    Picture rows(static_cast<std::size_t>(height));
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                   static_cast<std::size_t>(x)) * 4;
            if (i + 3 < bytes.size())
                rows[static_cast<std::size_t>(y)].push_back({bytes[i + 2], bytes[i + 1], bytes[i], bytes[i + 3]});
        }
    return rows;
}

// The picture after ImageMagick's convert applied `operations` to it (raw pixels in and out, no
// file format between); nothing when convert is not there or fails.
inline std::optional<Picture> MagickTransform(const Picture& picture, const std::vector<std::string>& operations,
                                              std::int32_t outWidth, std::int32_t outHeight) {
    const ::platform::testing::TempFolder folder("lantrix-imaging");
    const std::string input = folder.file("picture.rgba");
    {
        const std::vector<std::uint8_t> bytes = ToRgba(picture);
        std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<std::string> args = {"convert", "-size",
                                     std::to_string(picture.at(0).size()) + "x" + std::to_string(picture.size()),
                                     "-depth", "8", "rgba:" + input};
    args.insert(args.end(), operations.begin(), operations.end());
    args.insert(args.end(), {"-depth", "8", "rgba:-"});
    const platform::testing::ProgramRun run = platform::testing::runProgram(args);
    const std::size_t expected = static_cast<std::size_t>(outWidth) * static_cast<std::size_t>(outHeight) * 4;
    if (run.status != 0 || run.output.size() != expected) return std::nullopt;
    return FromRgba(std::vector<std::uint8_t>(run.output.begin(), run.output.end()), outWidth, outHeight);
}

}  // namespace lantrix::testing
