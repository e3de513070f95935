// The LZW decoder of GIF image data. The GIF reader (GifParser) gathers a frame's data
// sub-blocks into one run and decodes it here into one colour index per pixel.
//
// Format notes: codes are read least significant bit first, starting at minCodeSize + 1 bits;
// code 2^minCodeSize clears the table, the next one ends the data; the code width grows by one
// bit each time the table fills its width, up to 12 bits, and a full table of 4096 entries
// stays as it is until the next clear code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace lantrix {

enum class GifLzwStatus : std::uint8_t {
    Ok,              // every pixel decoded, or the data ended cleanly (end code or no more bits)
    BadCodeSize,     // a minimum code size outside 1 to 8
    InvalidCode,     // a code beyond the next free table entry
};

struct GifLzwResult {
    GifLzwStatus status = GifLzwStatus::Ok;
    std::size_t produced = 0;  // indices written from indices[0]

    explicit operator bool() const { return status == GifLzwStatus::Ok; }
};

// Decodes `data` into at most indices.size() colour indices; indices past `produced` are left
// as they are.
GifLzwResult DecodeGifLzw(std::span<const std::uint8_t> data, int minCodeSize, std::span<std::uint8_t> indices);

}  // namespace lantrix
