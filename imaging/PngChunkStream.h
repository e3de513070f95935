// The PNG writer's output: the signature and chunks (length, type, data, CRC-32 of type and
// data, all numbers big-endian) appended to a byte array, and zlib streams for IDAT and zTXt.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace lantrix {

class ZlibLibrary;

// Appends `value` as 4 big-endian bytes (PNG's byte order).
void PutBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value);

class PngChunkStream {
public:
    PngChunkStream(const ZlibLibrary& zlib, std::vector<std::uint8_t>& out) : zlib_(zlib), out_(out) {}

    // Starts the stream: the array becomes the 8-byte signature alone.
    void Signature();
    // Appends one chunk; false (nothing appended) for data too long for a chunk.
    bool Chunk(std::string_view type, std::span<const std::uint8_t> data);
    // `data` as one zlib stream at level 9 (compress2, or compress when that is missing), in a
    // buffer of n + (n x 0.01 + 12) bytes rounded half to even; false when zlib fails or the
    // stream does not fit.
    bool Compress(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& compressed) const;

private:
    const ZlibLibrary& zlib_;
    std::vector<std::uint8_t>& out_;
};

}  // namespace lantrix
