// The PNG writer's chunk framing and compression (PngChunkStream.h).
#include "imaging/PngChunkStream.h"

#include <cmath>

#include "imaging/ZlibLibrary.h"

namespace lantrix {

namespace {

// Builds PNG output in a byte array owned by the caller. Signature replaces whatever the array
// holds, so it has to come before the first Chunk, which appends one framed block per call.
// Compress leaves that array alone and fills a separate one, whose bytes can then go to Chunk as
// data.
constexpr std::size_t kMaxChunkData = 0x7FFFFFFF;  // the PNG standard's limit for a length

}  // namespace

void PutBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PngChunkStream::Signature() {
    static constexpr std::uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    out_.assign(std::begin(kSignature), std::end(kSignature));
}

bool PngChunkStream::Chunk(std::string_view type, std::span<const std::uint8_t> data) {
    if (type.size() != 4 || data.size() > kMaxChunkData) return false;
    // The 12 extra bytes are the length, type and CRC fields, 4 each.
    out_.reserve(out_.size() + 12 + data.size());
    PutBigEndian32(out_, static_cast<std::uint32_t>(data.size()));
    // The CRC leaves out the length field, so its range starts here.
    const std::size_t typeStart = out_.size();
    out_.insert(out_.end(), type.begin(), type.end());
    out_.insert(out_.end(), data.begin(), data.end());
    const std::uint32_t crc = zlib_.crc32(0, std::span<const std::uint8_t>(out_).subspan(typeStart));
    PutBigEndian32(out_, crc);
    return true;
}

bool PngChunkStream::Compress(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& compressed) const {
    const double n = static_cast<double>(data.size());
    // For 50 bytes the margin is 12.5, which rounds to 12 and gives a capacity of 62; empty input
    // still gets 12.
    const auto capacity = static_cast<std::size_t>(n + std::nearbyint(n * 0.01 + 12));  // half to even
    compressed.assign(capacity, 0);
    std::size_t produced = 0;
    const int result = zlib_.hasCompress2() ? zlib_.compress2(compressed, produced, data, 9)
                                            : zlib_.compress(compressed, produced, data);
    if (result != ZlibLibrary::kOk) {
        compressed.clear();
        return false;
    }
    // Cuts the zero-filled rest of the buffer off behind the stream.
    compressed.resize(produced);
    return true;
}

}  // namespace lantrix
