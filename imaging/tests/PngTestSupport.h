// A small PNG writer for the reader's tests: each test builds exactly the chunks its case needs
// (a damaged CRC, a split IDAT, a short tRNS...) from plain sample rows, compressed by zlib.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>
#include <zlib.h>

#include "imaging/PngFormat.h"

namespace lantrix::test {

using Bytes = std::vector<std::uint8_t>;

inline void PutBigEndian32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// One chunk; `crc` replaces the computed CRC when given.
inline Bytes Chunk(const std::string& type, const Bytes& data, std::optional<std::uint32_t> crc = std::nullopt) {
    Bytes out;
    PutBigEndian32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    const Bytes typeAndData(out.begin() + 4, out.end());
    PutBigEndian32(out, crc ? *crc : static_cast<std::uint32_t>(::crc32(0, typeAndData.data(), typeAndData.size())));
    return out;
}

struct Header {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint8_t bitDepth = 8;
    std::uint8_t colorType = 0;
    std::uint8_t interlace = 0;
    std::uint8_t compression = 0;
    std::uint8_t filter = 0;
};

inline Bytes Ihdr(const Header& h) {
    Bytes data;
    PutBigEndian32(data, h.width);
    PutBigEndian32(data, h.height);
    data.insert(data.end(), {h.bitDepth, h.colorType, h.compression, h.filter, h.interlace});
    return Chunk("IHDR", data);
}

inline Bytes Compressed(const Bytes& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9);
    out.resize(size);
    return out;
}

inline Bytes Idat(const Bytes& raw) { return Chunk("IDAT", Compressed(raw)); }

// Scanlines of packed sample rows, each prefixed by the filter type `filter` (the rows are
// stored as given, so only filter 0 describes them truthfully).
inline Bytes Scanlines(const std::vector<Bytes>& rows, std::uint8_t filter = 0) {
    Bytes out;
    for (const Bytes& row : rows) {
        out.push_back(filter);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

inline Bytes PngFile(std::initializer_list<Bytes> chunks) {
    Bytes out{137, 80, 78, 71, 13, 10, 26, 10};
    for (const Bytes& chunk : chunks) out.insert(out.end(), chunk.begin(), chunk.end());
    return out;
}

inline Bytes Iend() { return Chunk("IEND", {}); }

// A whole file: header, optional extra chunks before the data, one IDAT, IEND.
inline Bytes SimplePng(const Header& h, const std::vector<Bytes>& rows, std::initializer_list<Bytes> extra = {}) {
    Bytes out = PngFile({Ihdr(h)});
    for (const Bytes& chunk : extra) out.insert(out.end(), chunk.begin(), chunk.end());
    const Bytes data = Idat(Scanlines(rows));
    out.insert(out.end(), data.begin(), data.end());
    const Bytes end = Iend();
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

// Packs one row of samples (each below 2^depth; 16-bit samples big-endian) as PNG stores them.
inline Bytes PackSamples(const std::vector<std::uint16_t>& samples, unsigned depth) {
    Bytes out;
    if (depth == 16) {
        for (std::uint16_t s : samples) out.insert(out.end(), {static_cast<std::uint8_t>(s >> 8), static_cast<std::uint8_t>(s)});
        return out;
    }
    unsigned used = 0;
    for (std::uint16_t s : samples) {
        if (used == 0) out.push_back(0);
        out.back() |= static_cast<std::uint8_t>(s << (8 - used - depth));
        used = (used + depth) % 8;
    }
    return out;
}

// The scanlines of an Adam7-interlaced image whose picture rows of samples are `samples`
// (`channels` samples per pixel), each scanline unfiltered.
inline Bytes InterlacedScanlines(const std::vector<std::vector<std::uint16_t>>& samples, unsigned channels,
                                 unsigned depth) {
    Bytes out;
    const std::size_t height = samples.size(), width = samples.empty() ? 0 : samples[0].size() / channels;
    for (int pass = 1; pass <= 7; ++pass) {
        const png::Adam7Pass& p = png::adam7Table[pass];
        if (png::PassWidth(width, pass) == 0) continue;
        for (std::size_t y = p.startRow; y < height; y += p.rowStep) {
            std::vector<std::uint16_t> row;
            for (std::size_t x = p.startColumn; x < width; x += p.columnStep)
                for (unsigned c = 0; c < channels; ++c) row.push_back(samples[y][x * channels + c]);
            out.push_back(0);
            const Bytes packed = PackSamples(row, depth);
            out.insert(out.end(), packed.begin(), packed.end());
        }
    }
    return out;
}

}  // namespace lantrix::test
