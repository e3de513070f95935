// Differential tests: streams made by zlib (every level and strategy, flushes, window sizes)
// over random, text and image-like data of 0 B, 1 B, 64 KB and 1 MB decode to exactly what zlib
// itself decodes them to.
#include <zlib.h>

#include <cstring>
#include <map>
#include <span>
#include <tuple>

#include "imaging/tests/InflateTestSupport.h"
#include "imaging/tests/InflateWindow.h"
#include "imaging/tests/SampleData.h"

namespace lantrix::test {
namespace {

const std::vector<std::uint8_t>& Data(Kind kind, std::size_t size) {
    static std::map<std::pair<Kind, std::size_t>, std::vector<std::uint8_t>> cache;
    auto [it, added] = cache.try_emplace({kind, size});
    if (added) it->second = SampleBytes(kind, size);
    return it->second;
}

struct Settings {
    int level = Z_DEFAULT_COMPRESSION;
    int strategy = Z_DEFAULT_STRATEGY;
    int windowBits = 15;
    int memLevel = 8;
    int flush = Z_NO_FLUSH;  // applied after every flushEvery input bytes
    std::size_t flushEvery = 0;
};

std::vector<std::uint8_t> Compress(const std::vector<std::uint8_t>& data, const Settings& s) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, s.level, Z_DEFLATED, s.windowBits, s.memLevel, s.strategy), Z_OK);
    std::vector<std::uint8_t> stream(deflateBound(&z, data.size()) + 64 + (s.flushEvery ? data.size() / s.flushEvery * 16 : 0));
    z.next_out = stream.data();
    z.avail_out = static_cast<uInt>(stream.size());
    std::size_t offset = 0;
    do {
        const std::size_t piece = s.flushEvery ? std::min(s.flushEvery, data.size() - offset) : data.size();
        z.next_in = const_cast<Bytef*>(data.data() + offset);
        z.avail_in = static_cast<uInt>(piece);
        offset += piece;
        const int result = ::deflate(&z, offset == data.size() ? Z_FINISH : s.flush);
        EXPECT_TRUE(result == Z_OK || result == Z_STREAM_END) << result;
    } while (offset < data.size());
    stream.resize(z.total_out);
    deflateEnd(&z);
    return stream;
}

// Decodes with zlib and with the own inflate, and reports the first difference.
void ExpectSameAsZlib(const std::vector<std::uint8_t>& data, const Settings& s, const std::string& what) {
    const std::vector<std::uint8_t> stream = Compress(data, s);
    std::vector<std::uint8_t> reference(data.size());
    uLongf referenceSize = reference.size();
    ASSERT_EQ(uncompress(reference.data(), &referenceSize, stream.data(), stream.size()), Z_OK) << what;
    ASSERT_EQ(referenceSize, data.size()) << what;

    const Decoded decoded = RunInflate(stream, data.size());
    EXPECT_EQ(decoded.result.status, InflateStatus::Ok) << what;
    EXPECT_EQ(decoded.result.written, data.size()) << what;
    EXPECT_EQ(FirstMismatch(decoded.output, reference), -1) << what;
}

class InflateZlibLevels : public testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(InflateZlibLevels, DecodesLikeZlib) {
    const auto [level, strategy] = GetParam();
    for (const Kind kind : {Kind::Random, Kind::Text, Kind::Image}) {
        for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{64} << 10, std::size_t{1} << 20}) {
            ExpectSameAsZlib(Data(kind, size), {.level = level, .strategy = strategy},
                             std::string(KindName(kind)) + " of " + std::to_string(size) + " bytes");
        }
    }
}

const char* StrategyName(int strategy) {
    switch (strategy) {
    case Z_FILTERED: return "Filtered";
    case Z_HUFFMAN_ONLY: return "HuffmanOnly";
    case Z_RLE: return "Rle";
    case Z_FIXED: return "Fixed";
    default: return "Default";
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryLevelAndStrategy, InflateZlibLevels,
    testing::Combine(testing::Range(0, 10), testing::Values(Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED)),
    [](const auto& info) {
        return "Level" + std::to_string(std::get<0>(info.param)) + StrategyName(std::get<1>(info.param));
    });

// Flushes put empty stored blocks (sync, full), empty fixed blocks (partial) and block ends at
// odd bit positions (block) into the middle of a stream.
TEST(InflateZlibStreams, FlushesMidStream) {
    for (const int flush : {Z_SYNC_FLUSH, Z_FULL_FLUSH, Z_PARTIAL_FLUSH, Z_BLOCK}) {
        for (const int level : {0, 1, 6}) {
            ExpectSameAsZlib(Data(Kind::Text, 64 << 10), {.level = level, .flush = flush, .flushEvery = 997},
                             "flush " + std::to_string(flush) + " level " + std::to_string(level));
        }
    }
}

TEST(InflateZlibStreams, SmallWindowsAndMemoryLevels) {
    for (int windowBits = 9; windowBits <= 15; ++windowBits) {
        for (const int memLevel : {1, 9}) {
            ExpectSameAsZlib(Data(Kind::Image, 64 << 10), {.windowBits = windowBits, .memLevel = memLevel},
                             "window " + std::to_string(windowBits) + " memLevel " + std::to_string(memLevel));
        }
    }
}

// Every size from 0 to 600 bytes, so that the end of the output and the end of the input meet
// the fast loop's margins at every offset.
TEST(InflateZlibStreams, EverySmallSize) {
    for (const Kind kind : {Kind::Random, Kind::Text, Kind::Image}) {
        const auto& data = Data(kind, 600);
        for (std::size_t size = 0; size <= data.size(); ++size) {
            const std::vector<std::uint8_t> piece(data.begin(), data.begin() + size);
            ExpectSameAsZlib(piece, {.level = 6}, std::string(KindName(kind)) + " of " + std::to_string(size));
            if (HasFailure()) return;
        }
    }
}

// Runs of every short period after random bytes, as rows of pixels make them: the copies of
// matches 1 to 7, 8 to 15 and 16 or more bytes back each build their words differently, and a
// match may end anywhere in a word.
TEST(InflateZlibStreams, RunsOfEveryShortPeriod) {
    const std::vector<std::uint8_t> random = RandomBytes(64);
    for (std::size_t period = 1; period <= 40; ++period) {
        for (const std::size_t length : {period + 3, period + 17, std::size_t{300}, std::size_t{5000}}) {
            std::vector<std::uint8_t> data(random);
            for (std::size_t i = 0; i < length; ++i) data.push_back(data[data.size() - period]);
            ExpectSameAsZlib(data, {.level = 9}, "period " + std::to_string(period) + " length " + std::to_string(length));
            if (HasFailure()) return;
        }
    }
}

// The same streams decoded piece by piece: the input cut into pieces (one byte each, a few
// bytes, whole kilobytes, stored blocks cut in the middle), the output written into a window
// that keeps only the last 32 KB (or a little more, so that matches and the window's end meet
// at every offset), as the PNG reader decodes. Each stream is long enough for its window to
// slide over several times its 32 KB; with one byte of room the window slides at every byte,
// so four windows' worth of output meets every offset as a megabyte would, for an eighth of the
// work.
TEST(InflateStream, PiecesAndASlidingWindowGiveTheSameBytes) {
    const struct {
        std::size_t pieceSize;
        std::size_t windowRoom;
        std::size_t dataSize;
    } cases[] = {
        {1, 1, std::size_t{128} << 10},
        {7, 300, std::size_t{1} << 20},
        {8192, 4097, std::size_t{1} << 20},
        {65535, 131072, std::size_t{1} << 20},
    };
    for (const Kind kind : {Kind::Random, Kind::Text, Kind::Image}) {
        for (const int level : {0, 1, 9}) {
            std::map<std::size_t, std::vector<std::uint8_t>> streams;  // by data size
            for (const auto& [pieceSize, windowRoom, dataSize] : cases) {
                const auto& data = Data(kind, dataSize);
                auto [at, added] = streams.try_emplace(dataSize);
                if (added) at->second = Compress(data, {.level = level});
                const std::vector<std::uint8_t>& stream = at->second;
                InflateStatus status;
                const std::vector<std::uint8_t> produced = DecodeThroughWindow(stream, pieceSize, windowRoom, data.size(), status);
                const std::string what = std::string(KindName(kind)) + " level " + std::to_string(level) + " pieces of " +
                                         std::to_string(pieceSize) + " window room " + std::to_string(windowRoom);
                EXPECT_EQ(status, InflateStatus::Ok) << what;
                EXPECT_EQ(FirstMismatch(produced, data), -1) << what;
                // One byte less room in all: the stream wants more than there is.
                DecodeThroughWindow(stream, pieceSize, windowRoom, data.size() - 1, status);
                EXPECT_EQ(status, InflateStatus::Suspended) << what;
            }
        }
    }
}

TEST(InflateStream, AFaultIsAnsweredAgain) {
    const std::vector<std::uint8_t> stream = {0x78, 0x9C, 0x07};  // block type 3
    const std::span<const std::uint8_t> pieces[] = {stream};
    InflateStream inflate(pieces);
    std::vector<std::uint8_t> window(16);
    std::uint8_t* out = window.data();
    EXPECT_EQ(inflate.Decode(window.data(), out, window.data() + window.size()), InflateStatus::BadBlockType);
    EXPECT_EQ(inflate.Decode(window.data(), out, window.data() + window.size()), InflateStatus::BadBlockType);
    EXPECT_EQ(out, window.data());
}

}  // namespace
}  // namespace lantrix::test
