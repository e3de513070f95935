// Pictures for the benchmarks that read PNG data: photos (smooth and noisy), screenshots and
// plots, made here from formulas, and written as PNG files by libpng (adaptive filters, zlib
// level 6), as most PNG files are.
#pragma once

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace lantrix::bench {

using Bytes = std::vector<std::uint8_t>;

// Selects the formula in Sample. Only Noisy draws from the random generator; the other looks
// depend on position, size and channel alone.
enum class Look { Smooth, Noisy, Screenshot, Plot };

// Rows lie back to back, without padding or filter bytes, so Encode can find the row length by
// division. An empty palette means that no PLTE chunk is written.
struct Picture {
    int width = 0;
    int height = 0;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    Bytes samples;  // rows of samples as PNG stores them (16-bit big-endian)
    std::vector<png_color> palette;
};

// A palette picture takes the default: one index per pixel.
inline int Channels(int colorType) {
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
    }
}

// A value from 0 to 65535 for channel c at (x, y).
inline unsigned Sample(Look look, int x, int y, int w, int h, int c, std::mt19937& random) {
    const double fx = static_cast<double>(x) / w, fy = static_cast<double>(y) / h;
    switch (look) {
    case Look::Smooth: {
        // The two waves add at most 0.5 either way, so v stays within 0 to 1 and needs no clamp.
        // The channel shifts both phases, so the channels differ.
        const double v = 0.5 + 0.25 * std::sin(6.0 * fx + 2.0 * c) + 0.25 * std::cos(5.0 * fy - c);
        return static_cast<unsigned>(v * 65535);
    }
    case Look::Noisy: {
        const double v = 0.5 + 0.2 * std::sin(9.0 * fx + c) * std::cos(7.0 * fy);
        // From -6000 to 5999, drawn anew for each call, so each channel of a pixel gets its own
        // noise.
        const int noise = static_cast<int>(random() % 12000) - 6000;
        return static_cast<unsigned>(std::clamp(static_cast<int>(v * 65535) + noise, 0, 65535));
    }
    case Look::Plot: {
        // White paper, a gray grid, three curves two pixels wide.
        if (x % (w / 10 + 1) == 0 || y % (h / 8 + 1) == 0) return 0xC000;
        for (int k = 0; k < 3; ++k) {
            const double curve = h * (0.5 + 0.3 * std::sin(fx * (4.0 + 3 * k) + k));
            // Curve k is dark in channel k and light in the others, which gives each its own
            // colour in RGB. Where curves cross, the lowest k wins.
            if (std::abs(y - curve) < 1.5) return k == c ? 0x2000 : 0xD000;
        }
        return 0xFFFF;
    }
    case Look::Screenshot: {
        // Flat panels, a title bar, rows of "text" as short dark runs.
        if (y < h / 20) return c == 2 ? 0xC000 : 0x3000;
        // Four columns by three rows; the parity of the sum alternates the shades like a
        // chessboard. At (500, 250) in 800x600 it is 2 + 1 = 3, an odd panel.
        const int panel = (x * 4 / w) + (y * 3 / h);
        // Lines are 18 rows apart with ink in the first 11. Six of every nine 7-pixel cells hold
        // text, shifted by one cell per line, and the last test breaks them into specks.
        const bool text = (y % 18) < 11 && ((x / 7 + y / 18) % 9) < 6 && ((x * 31 + y * 17) % 13) < 5;
        if (text) return 0x2000;
        return panel % 2 ? 0xF000 : (c == 0 ? 0xE800 : 0xF000);
    }
    }
    return 0;
}

inline Picture MakePicture(Look look, int width, int height, int colorType, int bitDepth, bool interlaced) {
    Picture p{width, height, colorType, bitDepth, interlaced, {}, {}};
    // Seeded by the size alone, so a picture comes out the same on every run.
    std::mt19937 random(width * 31 + height);
    const int channels = Channels(colorType);
    // Samples are stored as whole bytes: bitDepth is 8 or 16 here.
    const int bytes = bitDepth / 8;
    p.samples.reserve(static_cast<std::size_t>(width) * height * channels * bytes);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < 64; ++i)
            p.palette.push_back({static_cast<png_byte>(i * 4), static_cast<png_byte>(255 - i * 3), static_cast<png_byte>(i * 7 % 256)});
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (colorType == PNG_COLOR_TYPE_PALETTE) {
                // The top six bits of the value are the index: 0xFFFF gives 63, the last of the 64
                // palette entries.
                p.samples.push_back(static_cast<std::uint8_t>((Sample(look, x, y, width, height, 0, random) >> 10) % 64));
                continue;
            }
            for (int c = 0; c < channels; ++c) {
                unsigned v = Sample(look, x, y, width, height, c, random);
                // Alpha: opaque in the middle, fading out to the edges.
                if (c == 3 || (colorType == PNG_COLOR_TYPE_GRAY_ALPHA && c == 1)) {
                    const int edge = std::min({x, y, width - 1 - x, height - 1 - y});
                    // Alpha rises over an eighth of the shorter side. In 800x400 that is 50
                    // pixels: edge 25 gives 32767, and 50 or more is opaque. The inner max avoids
                    // a division by zero when a side is under 8.
                    v = static_cast<unsigned>(std::min(65535, edge * 65535 / std::max(1, std::min(width, height) / 8)));
                }
                if (bytes == 2) p.samples.push_back(static_cast<std::uint8_t>(v >> 8));
                p.samples.push_back(static_cast<std::uint8_t>(bytes == 2 ? v : v >> 8));
            }
        }
    }
    return p;
}

inline void WriteToBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

inline Bytes Encode(const Picture& p) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, so this must precede the calls that can fail.
    // The caller then gets an empty file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, WriteToBytes, nullptr);
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height), p.bitDepth, p.colorType,
                 p.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!p.palette.empty()) png_set_PLTE(png, info, p.palette.data(), static_cast<int>(p.palette.size()));
    png_write_info(png, info);
    // For example, 100x50 in 16-bit RGB has 30000 bytes, so 600 per row. The height must not be
    // zero.
    const std::size_t rowBytes = p.samples.size() / static_cast<std::size_t>(p.height);
    std::vector<png_bytep> rows(static_cast<std::size_t>(p.height));
    for (int y = 0; y < p.height; ++y) rows[y] = const_cast<png_bytep>(p.samples.data() + rowBytes * y);
    // Takes the whole image at once because Adam7 goes over the rows in several passes, which
    // libpng runs itself.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The image data of a PNG file: its IDAT chunks' data, joined (one zlib stream).
inline Bytes IdatStream(const Bytes& file) {
    Bytes stream;
    // Skips the 8-byte signature. Each chunk has 12 bytes around its data: length, type and CRC.
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::uint32_t length = static_cast<std::uint32_t>(file[at] << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3]);
        // Subtracting cannot wrap, as the loop condition ensures 12 bytes remain. A chunk cut
        // short ends the walk, and the data joined so far is returned.
        if (file.size() - at - 12 < length) break;
        if (std::memcmp(file.data() + at + 4, "IDAT", 4) == 0)
            stream.insert(stream.end(), file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                          file.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
        at += 12 + length;
    }
    return stream;
}

}  // namespace lantrix::bench
