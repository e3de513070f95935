// Fuzz target of the image library's inflate (imaging/Inflate.h), checked against zlib.
//
// Input: a mode byte, two bytes of output size (times 4), then the rest.
// - Mode bit 0 clear: the rest is a stream. The inflate must stay in bounds and end; when zlib
//   decodes the same deflate data completely, the inflate must give the very same bytes (or
//   refuse an incomplete literal/length code, which zlib lets through), and decoded in pieces
//   through a sliding window (bit 2: pieces of a few bytes) the very same bytes and verdict.
//   Bit 1 asks for the 64 KB variant, which zlib does not know.
// - Mode bit 0 set: the rest is data. zlib compresses it with the level and strategy the mode
//   byte picks, and the inflate must give it back exactly, and report a smaller output as full.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "imaging/Inflate.h"
#include "imaging/tests/InflateWindow.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// The same stream in pieces (of a few bytes, or of about a kilobyte) through a window that keeps
// only the last 32 KB: the same verdict and the same bytes as the whole-buffer decode.
void DecodeInPieces(std::span<const std::uint8_t> stream, std::size_t outputSize, bool smallPieces,
                    const lantrix::InflateResult& whole, const std::vector<std::uint8_t>& wholeOutput) {
    using lantrix::InflateStatus;
    InflateStatus status;
    const std::vector<std::uint8_t> produced = lantrix::test::DecodeThroughWindow(
        stream, smallPieces ? 1 + stream.size() % 13 : 1000 + stream.size() % 97, 700, outputSize, status);
    if (status == InflateStatus::Suspended) status = InflateStatus::OutputFull;
    Check(status == whole.status);
    const std::size_t common = std::min(produced.size(), whole.written);
    Check(std::equal(produced.begin(), produced.begin() + static_cast<std::ptrdiff_t>(common), wholeOutput.begin()));
    if (whole) Check(produced.size() == whole.written);
}

void DecodeStream(std::span<const std::uint8_t> stream, std::size_t outputSize, bool deflate64, bool smallPieces) {
    std::vector<std::uint8_t> output(outputSize);
    const lantrix::InflateResult ours = lantrix::Inflate(output, stream, deflate64);
    Check(ours.written <= outputSize);
    if (deflate64 || stream.size() < 2) return;
    DecodeInPieces(stream, outputSize, smallPieces, ours, output);

    // zlib on the same deflate data (the inflate skips the two header bytes unread).
    std::vector<std::uint8_t> reference(outputSize + 1);
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return;
    z.next_in = const_cast<Bytef*>(stream.data() + 2);
    z.avail_in = static_cast<uInt>(stream.size() - 2);
    z.next_out = reference.data();
    z.avail_out = static_cast<uInt>(reference.size());
    const int result = ::inflate(&z, Z_FINISH);
    const std::size_t produced = z.total_out;
    inflateEnd(&z);
    if (result != Z_STREAM_END || produced > outputSize) return;

    Check(ours || ours.status == lantrix::InflateStatus::IncompleteCode);
    if (ours) {
        Check(ours.written == produced);
        Check(std::equal(output.begin(), output.begin() + produced, reference.begin()));
    }
}

void RoundTrip(std::span<const std::uint8_t> data, std::uint8_t mode) {
    static const int kStrategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    z_stream z{};
    if (deflateInit2(&z, (mode >> 1) % 10, Z_DEFLATED, 9 + (mode >> 5) % 7, 8, kStrategies[(mode >> 4) % 5]) != Z_OK) return;
    std::vector<std::uint8_t> stream(deflateBound(&z, data.size()) + 16);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = stream.data();
    z.avail_out = static_cast<uInt>(stream.size());
    const int result = ::deflate(&z, Z_FINISH);
    stream.resize(z.total_out);
    deflateEnd(&z);
    Check(result == Z_STREAM_END);

    std::vector<std::uint8_t> output(data.size());
    const lantrix::InflateResult whole = lantrix::Inflate(output, stream);
    Check(whole && whole.written == data.size() && std::equal(output.begin(), output.end(), data.begin()));
    if (!data.empty()) {
        std::vector<std::uint8_t> smaller(data.size() - 1);
        Check(lantrix::Inflate(smaller, stream).status == lantrix::InflateStatus::OutputFull);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::uint8_t mode = data[0];
    const std::size_t outputSize = std::size_t(data[1] | data[2] << 8) * 4;
    const std::span<const std::uint8_t> rest(data + 3, size - 3);
    if (mode & 1) {
        RoundTrip(rest, mode);
    } else {
        DecodeStream(rest, outputSize, (mode & 2) != 0, (mode & 4) != 0);
    }
    return 0;
}
