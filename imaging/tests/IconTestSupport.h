// Icon and cursor files built in the tests: a directory over entries whose bitmap data (header,
// palette, colour bits, AND mask) each case describes, so every field the reader checks can be
// set to what the case needs.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/tests/PngTestSupport.h"

namespace lantrix::test {

inline void PutLe16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void PutLe32(Bytes& out, std::uint32_t v) {
    PutLe16(out, v & 0xFFFF);
    PutLe16(out, v >> 16);
}

inline std::uint32_t DibRowBytes(std::uint32_t bits, std::uint32_t width) { return (bits * width + 31) / 32 * 4; }

struct BitmapEntry {
    std::uint32_t width = 32;
    std::uint32_t height = 32;
    std::uint16_t bitCount = 32;
    std::int32_t headerHeight = 0;  // 0: twice the height, as files store it
    Bytes palette{};                // 4 bytes per entry (blue, green, red, 0); sized to 2^bits when empty
    Bytes colorBits{};              // zeros of the right size when empty
    Bytes mask{};                   // zeros of the right size when empty
};

inline Bytes EntryData(const BitmapEntry& e) {
    Bytes out;
    PutLe32(out, 40);
    PutLe32(out, e.width);
    PutLe32(out, static_cast<std::uint32_t>(e.headerHeight != 0 ? e.headerHeight : 2 * static_cast<std::int32_t>(e.height)));
    PutLe16(out, 1);
    PutLe16(out, e.bitCount);
    for (int i = 0; i < 6; ++i) PutLe32(out, 0);
    if (e.bitCount <= 8) {
        Bytes palette = e.palette;
        palette.resize(std::size_t{4} << e.bitCount, 0);
        out.insert(out.end(), palette.begin(), palette.end());
    }
    Bytes colors = e.colorBits;
    colors.resize(DibRowBytes(e.bitCount, e.width) * e.height, 0);
    out.insert(out.end(), colors.begin(), colors.end());
    Bytes mask = e.mask;
    mask.resize(DibRowBytes(1, e.width) * e.height, 0);
    out.insert(out.end(), mask.begin(), mask.end());
    return out;
}

// Directory fields of one entry (size and offset are filled in by IconFile).
struct DirectoryEntry {
    std::uint8_t width = 32;
    std::uint8_t height = 32;
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 32;
    Bytes data;
};

inline DirectoryEntry Entry(const BitmapEntry& e) {
    return {static_cast<std::uint8_t>(e.width & 0xFF), static_cast<std::uint8_t>(e.height & 0xFF), 1, e.bitCount,
            EntryData(e)};
}

inline Bytes IconFile(const std::vector<DirectoryEntry>& entries, std::uint16_t type = 1, std::uint16_t reserved = 0) {
    Bytes out;
    PutLe16(out, reserved);
    PutLe16(out, type);
    PutLe16(out, static_cast<std::uint32_t>(entries.size()));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(entries.size());
    for (const DirectoryEntry& e : entries) {
        out.insert(out.end(), {e.width, e.height, 0, 0});
        PutLe16(out, e.planes);
        PutLe16(out, e.bitCount);
        PutLe32(out, static_cast<std::uint32_t>(e.data.size()));
        PutLe32(out, offset);
        offset += static_cast<std::uint32_t>(e.data.size());
    }
    for (const DirectoryEntry& e : entries) out.insert(out.end(), e.data.begin(), e.data.end());
    return out;
}

}  // namespace lantrix::test
