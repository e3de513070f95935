// What the PNG writer's and the saving tests share: the chunks of a written stream, zlib's view
// of compressed data, straight pixels to compare with what ImageMagick reads, and the outside
// checks (pngcheck, ImageMagick's identify and compare) run on a written file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>
#include <zlib.h>

#include "imaging/cAlphaDIB.h"
#include "imaging/tests/ImageTestSupport.h"
#include "platform/runtime/tests/RunProgram.h"
#include "platform/runtime/tests/TempFolder.h"

namespace lantrix::test {

using Bytes = std::vector<std::uint8_t>;
using lantrix::testing::Bgra;
using lantrix::testing::Picture;

struct PngChunk {
    std::string type;
    Bytes data;
};

// The chunks of a PNG stream after its signature (checking each CRC with zlib); nothing when the
// stream is not framed correctly.
inline std::optional<std::vector<PngChunk>> ChunksOf(const Bytes& png) {
    static const Bytes kSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    if (png.size() < 8 || !std::equal(kSignature.begin(), kSignature.end(), png.begin())) return std::nullopt;
    std::vector<PngChunk> chunks;
    std::size_t at = 8;
    const auto be32 = [&png](std::size_t i) {
        return static_cast<std::uint32_t>(png[i]) << 24 | static_cast<std::uint32_t>(png[i + 1]) << 16 |
               static_cast<std::uint32_t>(png[i + 2]) << 8 | png[i + 3];
    };
    while (at < png.size()) {
        if (png.size() - at < 12) return std::nullopt;
        const std::uint32_t length = be32(at);
        if (png.size() - at - 12 < length) return std::nullopt;
        const std::uint32_t crc = static_cast<std::uint32_t>(::crc32(0, png.data() + at + 4, length + 4));
        if (crc != be32(at + 8 + length)) return std::nullopt;
        chunks.push_back({std::string(png.begin() + at + 4, png.begin() + at + 8),
                          Bytes(png.begin() + at + 8, png.begin() + at + 8 + length)});
        at += 12 + length;
    }
    return chunks;
}

inline std::vector<std::string> TypesOf(const std::vector<PngChunk>& chunks) {
    std::vector<std::string> types;
    for (const PngChunk& c : chunks) types.push_back(c.type);
    return types;
}

inline std::optional<Bytes> DataOf(const std::vector<PngChunk>& chunks, const std::string& type) {
    for (const PngChunk& c : chunks)
        if (c.type == type) return c.data;
    return std::nullopt;
}

// zlib's inflate of a whole zlib stream; nothing when zlib refuses it.
inline std::optional<Bytes> Inflated(const Bytes& stream) {
    Bytes out(1 << 16);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return std::nullopt;
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    int result = Z_OK;
    std::size_t produced = 0;
    while (result == Z_OK) {
        if (produced == out.size()) out.resize(out.size() * 2);
        z.next_out = out.data() + produced;
        z.avail_out = static_cast<uInt>(out.size() - produced);
        result = inflate(&z, Z_NO_FLUSH);
        produced = out.size() - z.avail_out;
    }
    const bool whole = result == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    if (!whole) return std::nullopt;
    out.resize(produced);
    return out;
}

// The filter type byte of each row of the filtered image data (rowBytes + 1 bytes per row).
inline std::vector<int> RowFilters(const Bytes& filtered, std::size_t rowBytes) {
    std::vector<int> types;
    for (std::size_t at = 0; at < filtered.size(); at += rowBytes + 1) types.push_back(filtered[at]);
    return types;
}

// The picture with straight (not premultiplied) colours, top row first, as red, green, blue,
// alpha bytes: what a PNG reader other than ours should see.
inline Bytes StraightRgba(const Picture& picture) {
    Bytes out;
    for (const auto& row : picture)
        for (const Bgra& p : row) {
            const auto straight = [&p](std::uint8_t c) {
                return static_cast<std::uint8_t>(p.a == 0 ? 0 : p.a == 255 ? c : c * 255 / p.a);
            };
            out.insert(out.end(), {straight(p.r), straight(p.g), straight(p.b), p.a});
        }
    return out;
}

// A temporary folder of one test, removed with it, also when the test took its write permission.
class TempFolder {
public:
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::permissions(folder_.path(), std::filesystem::perms::owner_all, ignored);
    }
    std::string file(const std::string& name) const { return folder_.file(name); }

private:
    ::platform::testing::TempFolder folder_{"lantrix-pngwriter"};
};

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

inline Bytes FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// pngcheck's verdict on a file: empty when it passes, its report otherwise.
inline std::string PngcheckComplaint(const std::string& path) {
    const platform::testing::ProgramRun run = platform::testing::runProgram({"pngcheck", "-q", path});
    return run.status == 0 ? std::string() : "pngcheck: " + run.output;
}

// What ImageMagick reads from a file as straight RGBA bytes, top row first.
inline std::optional<Bytes> MagickRgba(const std::string& path) {
    const platform::testing::ProgramRun run =
        platform::testing::runProgram({"convert", path, "-depth", "8", "rgba:-"});
    if (run.status != 0) return std::nullopt;
    return Bytes(run.output.begin(), run.output.end());
}

// ImageMagick's count of pixels that differ between two image files (compare -metric AE);
// -1 when it cannot compare them.
inline long MagickDifferentPixels(const std::string& a, const std::string& b) {
    const platform::testing::ProgramRun run =
        platform::testing::runProgram({"sh", "-c", "compare -metric AE \"$0\" \"$1\" null: 2>&1", a, b});
    if (run.status != 0 && run.status != 1) return -1;
    try {
        return std::stol(run.output);
    } catch (...) {
        return -1;
    }
}

}  // namespace lantrix::test
