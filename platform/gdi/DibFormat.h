// Device-independent bitmap layouts: what a BITMAPINFO header describes, and the conversion of
// its rows to and from the 32-bit store of a Bitmap.
//
// Used by the DIB transfers (GetDIBits, SetDIBits, SetDIBitsToDevice, CreateDIBitmap) and by
// 24-bit DIB sections. Rows are read with 1, 4 and 8 bits (through the colour table), 16 bits
// (5-5-5 or bit fields), 24 and 32 bits; written with 1, 16 (5-5-5), 24 and 32 bits. A 32-bit
// row is copied with its fourth byte; every other layout gives opaque pixels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/gdi/GdiTypes.h"

namespace platform::gdi {

struct DibLayout {
    int width = 0;
    int height = 0;  // rows, always positive
    bool topDown = false;
    int bitCount = 0;
    std::size_t stride = 0;                    // bytes per row, a multiple of 4
    std::array<std::uint32_t, 256> palette{};  // as store pixels
    int paletteSize = 0;
    bool bitFields = false;
    std::array<std::uint32_t, 3> masks{};  // red, green, blue
};

// Bytes per row of a DIB: rows are padded to 32 bits.
constexpr std::size_t dibStride(int width, int bitCount) {
    return ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount) + 31) / 32) * 4;
}

// The rows a header's height gives (a negative height is a top-down DIB), counted in 64 bits: the
// most negative height has no positive counterpart in 32.
constexpr std::int64_t dibRows(LONG height) { return height < 0 ? -std::int64_t{height} : height; }

// The layout a header describes; nothing for compressed, palette-index or malformed headers, and
// for layouts that cannot be written when `forWriting` is set.
std::optional<DibLayout> parseDib(const BITMAPINFO* info, UINT usage, bool forWriting);

// Converts `count` pixels of one DIB row, starting at column `x0`, into store pixels.
void readDibRow(const DibLayout& layout, const std::uint8_t* row, int x0, int count, std::uint32_t* out);
// Writes `count` store pixels into one DIB row, starting at column `x0`. Monochrome output is
// white where a pixel is bright.
void writeDibRow(const DibLayout& layout, const std::uint32_t* in, int x0, int count, std::uint8_t* row);

// The colour table a 1-bit DIB receives on output: black, then white.
void writeMonoPalette(BITMAPINFO* info);

}  // namespace platform::gdi
