// The UTF-8 encoder and the devices' decoder, with the bulk forms the request engine uses.
#include "httpclient/modFuncoesUnicode.h"

#include "platform/text/CodePage.h"
#include "platform/text/TextBlocks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace nerith {
namespace {

constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kThreeByteLead = 0xE1;
constexpr std::uint8_t kFirstTwoByteLead = 0xC3;
constexpr std::uint8_t kLastTwoByteLead = 0xC6;

// One code unit as 1 to 3 UTF-8 bytes from `at`; the end of what was written.
char* writeUtf8(char* at, char16_t unit) {
    if (unit < 0x80) {
        *at++ = static_cast<char>(unit);
    } else if (unit < 0x800) {
        *at++ = static_cast<char>(0xC0 | ((unit >> 6) & 0x1F));
        *at++ = static_cast<char>(0x80 | (unit & 0x3F));
    } else {
        *at++ = static_cast<char>(0xE0 | ((unit >> 12) & 0x0F));
        *at++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        *at++ = static_cast<char>(0x80 | (unit & 0x3F));
    }
    return at;
}

void appendUtf8(std::string& out, char16_t unit) {
    char bytes[3];
    const char* const end = writeUtf8(bytes, unit);
    out.append(bytes, static_cast<std::size_t>(end - bytes));
}

char16_t decodeTwo(std::uint8_t b0, std::uint8_t b1) { return static_cast<char16_t>(64 * (b0 & 31) + (b1 & 63)); }
char16_t decodeThree(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2) {
    return static_cast<char16_t>(4096 * (b0 & 15) + 64 * (b1 & 63) + (b2 & 63));
}

// The character each single byte stands for in the Windows-1252 code page, built once through
// the platform's converter.
const std::array<char16_t, 256>& codePageUnits() {
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> units{};
        for (int b = 0; b < 256; ++b) {
            const std::u16string converted =
                platform::utf8ToUtf16(platform::ansiToUtf8(std::string(1, static_cast<char>(b))));
            units[b] = converted.size() == 1 ? converted[0] : u'\uFFFD';
        }
        return units;
    }();
    return table;
}

constexpr std::size_t kBlock = platform::kTextBlockBytes;
constexpr std::ptrdiff_t kBlockBytes = static_cast<std::ptrdiff_t>(kBlock);
// The longest run copied into the room made, a block at a time; a longer one is appended.
constexpr std::ptrdiff_t kLongRun = 4096;

#if defined(__x86_64__)
// The lone LFs of a stretch of blocks with no byte from 0x80 up get their CRs by AVX-512's byte
// compress, not by a run copied for each line: each byte goes in a pair after a CR, and the CRs
// that belong before no lone LF are dropped from the pairs, 32 pairs at a time. The blocks are
// the `blocks` from `from`, `crBefore` tells whether the byte before them is a CR; up to 64 bytes
// past the end of what is written may be written. The end of what is written.
[[gnu::target("avx512f,avx512bw,avx512vbmi2,bmi2,popcnt")]] char* compressBlocks(
    char* out, const char* from, const platform::TextBlockMarks* marks, std::size_t blocks, bool crBefore) {
    const __m512i crs = _mm512_set1_epi8('\r');
    // The block's eight groups of 8 bytes placed so that the low and the high halves of each
    // 16-byte lane pair them with CRs in the order of the bytes.
    const __m512i inOrder = _mm512_set_epi64(7, 3, 6, 2, 5, 1, 4, 0);
    constexpr std::uint64_t kCrPlaces = 0x5555555555555555ULL;
    for (std::size_t b = 0; b < blocks; ++b, from += platform::kTextBlockBytes) {
        const std::uint64_t lfs = marks[b].lf & ~(marks[b].cr << 1 | std::uint64_t{crBefore});
        crBefore = marks[b].cr >> 63 != 0;
        const __m512i bytes = _mm512_maskz_permutexvar_epi64(0xFF, inOrder, _mm512_loadu_si512(from));
        const std::uint64_t low = lfs & 0xFFFFFFFFu, high = lfs >> 32;
        const __m512i first = _mm512_maskz_compress_epi8(_pdep_u64(low, kCrPlaces) | ~kCrPlaces,
                                                         _mm512_unpacklo_epi8(crs, bytes));
        const __m512i second = _mm512_maskz_compress_epi8(_pdep_u64(high, kCrPlaces) | ~kCrPlaces,
                                                          _mm512_unpackhi_epi8(crs, bytes));
        _mm512_storeu_si512(out, first);
        out += 32 + std::popcount(low);
        _mm512_storeu_si512(out, second);
        out += 32 + std::popcount(high);
    }
    return out;
}

// Whether the decoding compresses its stretches of plain blocks: where the processor has the
// byte compress, unless a test narrowed the marking below AVX-512 (as the processors without it
// mark, the decoding copying a run for each line).
bool compressesHere() {
    static const bool compress = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512vbmi2") != 0 && __builtin_cpu_supports("bmi2") != 0;
    }();
    return compress && platform::textBlockWidth() == 64;
}
#else
bool compressesHere() { return false; }
#endif

// The room made in a string for text written straight into it: from `at` to `limit`.
template <class Unit>
struct Room {
    Unit* at;
    Unit* limit;
};

// The string grown so that `units` more fit after `at`; the text up to `at` stays. The room is a
// few kB: growing writes it once before the text does, and while it fits in the first cache
// level, that costs little more than the text's own writes.
template <class Unit>
[[gnu::noinline]] Room<Unit> grow(std::basic_string<Unit>& text, Unit* at, std::size_t units) {
    constexpr std::size_t kLeast = 4096;
    const auto used = static_cast<std::size_t>(at - text.data());
    text.resize(used + std::max(units, kLeast));
    return {text.data() + used, text.data() + text.size()};
}

// A long run of bytes standing for themselves appended after `at`, where the string ends then,
// with no room left.
template <class Unit>
[[gnu::noinline]] Room<Unit> appendRun(std::basic_string<Unit>& text, Unit* at, const char* from,
                                       std::size_t length) {
    text.resize(static_cast<std::size_t>(at - text.data()));
    text.insert(text.end(), from, from + length);  // plain bytes, below 0x80: the same as units
    return {text.data() + text.size(), text.data() + text.size()};
}

// The decoding walk over one piece: a piece is marked 64 bytes at a time (platform/text/
// TextBlocks.h), and only the bytes that do not stand for themselves are taken one by one, those
// from 0x80 up and the lone LFs when CRs go in before them; the runs between them are copied a
// block at a time, straight into the string. The walk is a value of its own, so that what it
// holds stays in registers while the text is written (nothing of it is reached through memory
// that a store of text could change).
template <class Unit, bool kCrBeforeLf>
struct DeviceWalk {
    const char* begin;  // the piece
    const char* end;
    const char* block;  // the next block
    const char* p;      // the first byte not yet written; a sequence may take it past a block's end
    bool crBefore;      // whether the byte before `block` is a CR
    bool previousWasCr; // whether the byte before the piece is a CR
    BodyDecoder::State state;
    Room<Unit> out;
    std::basic_string<Unit>* text;
    const std::array<char16_t, 256>* codePage;

    // Room for `units` more, and for a whole block copied past them.
    [[gnu::always_inline]] void room(std::size_t units) {
        if (static_cast<std::size_t>(out.limit - out.at) < units + kBlock)
            out = grow(*text, out.at, units + kBlock);
    }
    // A block's bytes from `from` standing for themselves, of which the first `length` are kept
    // (64 bytes from `from` may be read: a fixed length is a few vector moves, not a call).
    [[gnu::always_inline]] void block64(const char* from, std::size_t length) {
        if constexpr (sizeof(Unit) == 1) {
            std::memcpy(out.at, from, kBlock);
        } else {
            for (std::size_t i = 0; i < kBlock; ++i) out.at[i] = static_cast<unsigned char>(from[i]);
        }
        out.at += length;
    }
    // The bytes of [from, to) stand for themselves. A run goes into the room made: a short one a
    // block at a time (where a block after it may be read), a longer one by the library's copy; a
    // run longer than the room is appended to the string (without making room for it first).
    [[gnu::always_inline]] void copy(const char* from, const char* to) {
        const std::ptrdiff_t length = to - from;
        if (length > kLongRun) {
            out = appendRun(*text, out.at, from, static_cast<std::size_t>(length));
            room(3 * kBlock + 8);  // for the rest of the block (see operator())
        } else if (length > 4 * kBlockBytes || end - to < kBlockBytes) {
            if constexpr (sizeof(Unit) == 1) {
                std::memcpy(out.at, from, static_cast<std::size_t>(length));
                out.at += length;
            } else {
                for (; from < to; ++from) *out.at++ = static_cast<Unit>(*from);
            }
        } else {
            for (; to - from > kBlockBytes; from += kBlock) block64(from, kBlock);
            block64(from, static_cast<std::size_t>(to - from));
        }
    }
    [[gnu::always_inline]] void unit(char16_t u) {
        if constexpr (sizeof(Unit) == 1) {
            out.at = writeUtf8(out.at, u);
        } else {
            *out.at++ = u;
        }
    }
    // One byte of the stream after the CRs have gone in.
    [[gnu::always_inline]] void decodeByte(std::uint8_t b) {
        if (state.length > 0) {
            state.bytes[state.have++] = b;  // continuation bytes are taken as they come
            if (state.have < state.length) return;
            unit(state.length == 3 ? decodeThree(state.bytes[0], state.bytes[1], state.bytes[2])
                                   : decodeTwo(state.bytes[0], state.bytes[1]));
            state = {};
        } else if (b == kThreeByteLead || (b >= kFirstTwoByteLead && b <= kLastTwoByteLead)) {
            state.bytes[0] = b;
            state.have = 1;
            state.length = b == kThreeByteLead ? 3 : 2;
        } else {
            unit((*codePage)[b]);
        }
    }
    // The byte at `p` taken on its own: a sequence's lead or a later byte of it, a byte of the
    // code page, or a lone LF inside a sequence, whose CR goes into the sequence first.
    [[gnu::always_inline]] void take() {
        const bool afterCr = p > begin ? p[-1] == '\r' : previousWasCr;
        const auto b = static_cast<std::uint8_t>(*p++);
        if (kCrBeforeLf && b == kLineFeed && !afterCr) decodeByte('\r');
        decodeByte(b);
    }

#if defined(__x86_64__)
    // The `blocks` whole blocks from `block`, with no byte from 0x80 up and none that a sequence
    // took, written with their CRs by the byte compress, after the run before them.
    [[gnu::always_inline]] void compress(const platform::TextBlockMarks* marks, std::size_t blocks) {
        if (p < block) {
            room(std::min<std::size_t>(static_cast<std::size_t>(block - p), kLongRun));
            copy(p, block);
        }
        room(2 * kBlock * blocks + kBlock);
        out.at = compressBlocks(out.at, block, marks, blocks, crBefore);
        crBefore = marks[blocks - 1].cr >> 63 != 0;
        block += kBlock * blocks;
        p = block;
    }
#endif

    // The next block, from its marks.
    [[gnu::always_inline]] void operator()(const platform::TextBlockMarks& marks) {
        const char* const here = block;
        block += kBlock;
        std::uint64_t loneLf = 0;
        if constexpr (kCrBeforeLf) {
            loneLf = marks.lf & ~(marks.cr << 1 | std::uint64_t{crBefore});
            crBefore = marks.cr >> 63 != 0;
        }
        std::uint64_t stop = marks.high | loneLf;
        if (p > here) stop &= ~std::uint64_t{0} << (p - here);  // bytes a sequence took past the block before
        if (stop == 0) return;
        // What the run up to here and this block can give: a byte one unit, a lone LF two, a byte
        // from 0x80 up three, a sequence at most as many as its bytes (with a CR that went in),
        // begun here or by one of the two bytes a sequence took past the block.
        const std::size_t pending = p < here ? static_cast<std::size_t>(here - p) : 0;
        room(std::min<std::size_t>(pending, kLongRun) + 3 * kBlock + 8);
        if (stop == loneLf && end - here >= 2 * kBlockBytes) {
            // The common case: line ends between characters only, and a block to read after each
            // run.
            do {
                const char* const at = here + std::countr_zero(stop);
                if (at - p > kBlockBytes) {
                    copy(p, at);
                } else {
                    block64(p, static_cast<std::size_t>(at - p));
                }
                *out.at++ = '\r';  // and the LF begins the next run
                p = at;
                stop &= stop - 1;
            } while (stop != 0);
            return;
        }
        do {
            const char* const at = here + std::countr_zero(stop);
            copy(p, at);
            p = at;
            if (kCrBeforeLf && *at == '\n') {
                *out.at++ = '\r';
                stop &= stop - 1;
                continue;
            }
            take();
            while (state.length > 0 && p < end) take();
            stop &= p - here < kBlockBytes ? ~std::uint64_t{0} << (p - here) : 0;
        } while (stop != 0);
    }
};

// Each block's marks, kept in order.
struct CollectedMarks {
    platform::TextBlockMarks* next;
    void operator()(const platform::TextBlockMarks& marks) { *next++ = marks; }
};

// Decodes `bytes` onto the end of `text`. The state carries a sequence that the end of `bytes`
// cut, into the next call; `previousWasCr` tells whether the byte before `bytes` was a CR, so a
// CR LF split between two pieces keeps its single CR.
template <bool kCrBeforeLf, class Unit, bool kCompress = false>
void decodeDevice(BodyDecoder::State& state, bool& previousWasCr, std::string_view bytes,
                  std::basic_string<Unit>& text) {
    if (bytes.empty()) return;
    Unit* const start = text.data() + text.size();
    DeviceWalk<Unit, kCrBeforeLf> walk{.begin = bytes.data(),
                                       .end = bytes.data() + bytes.size(),
                                       .block = bytes.data(),
                                       .p = bytes.data(),
                                       .crBefore = previousWasCr,
                                       .previousWasCr = previousWasCr,
                                       .state = state,
                                       .out = {start, start},
                                       .text = &text,
                                       .codePage = &codePageUnits()};
    if (walk.state.length > 0) {
        walk.room(4);  // a sequence an earlier piece began, and an LF after its CR
        while (walk.state.length > 0 && walk.p < walk.end) walk.take();
    }
    // A chunk of blocks is marked at once, and then walked: the marking's loop runs on without a
    // stop (the bytes come in as fast as the memory gives them), and the walk finds the marks in
    // the first cache level.
    constexpr std::size_t kChunkBlocks = 64;
    platform::TextBlockMarks marks[kChunkBlocks];
    for (std::size_t chunk = 0; chunk < bytes.size(); chunk += kChunkBlocks * kBlock) {
        const std::size_t left = bytes.size() - chunk;
        const std::size_t whole = std::min(left / kBlock, kChunkBlocks);
        platform::markTextBlocks(bytes.data() + chunk, whole, CollectedMarks{marks});
        std::size_t blocks = whole;
        if (whole < kChunkBlocks && left % kBlock != 0) {
            // The last bytes, fewer than a block, marked from a copy padded with NULs (which are
            // no marks).
            char padded[kBlock] = {};
            std::memcpy(padded, bytes.data() + chunk + whole * kBlock, left % kBlock);
            platform::markTextBlocks(padded, 1, CollectedMarks{marks + whole});
            ++blocks;
        }
        for (std::size_t i = 0; i < blocks;) {
#if defined(__x86_64__)
            if constexpr (kCompress) {
                // A stretch of whole blocks of plain bytes, unless a sequence took bytes of its
                // first.
                std::size_t stretch = 0;
                while (i + stretch < whole && marks[i + stretch].high == 0) ++stretch;
                if (stretch > 0 && walk.p <= walk.block) {
                    walk.compress(marks + i, stretch);
                    i += stretch;
                    continue;
                }
            }
#endif
            walk(marks[i++]);
        }
    }
    if (walk.p < walk.end) {
        walk.room(std::min<std::size_t>(static_cast<std::size_t>(walk.end - walk.p), kLongRun));
        walk.copy(walk.p, walk.end);
    }
    text.resize(static_cast<std::size_t>(walk.out.at - text.data()));
    state = walk.state;
    previousWasCr = bytes.back() == '\r';
}

}  // namespace

std::vector<std::uint8_t> EncodeCodePoint(std::int32_t code) {
    std::string bytes;
    appendUtf8(bytes, static_cast<char16_t>(code & 0xFFFF));
    return {bytes.begin(), bytes.end()};
}

std::int32_t DecodeCodePoint(const std::vector<std::uint8_t>& bytes) {
    switch (bytes.size()) {
    case 1: return bytes[0];
    case 2: return decodeTwo(bytes[0], bytes[1]);
    case 3: return decodeThree(bytes[0], bytes[1], bytes[2]);
    default: return 0;
    }
}

ByteText TextToUtf8(std::u16string_view text) {
    ByteText bytes;
    bytes.reserve(text.size());
    for (const char16_t unit : text) appendUtf8(bytes, unit);
    return bytes;
}

std::u16string Utf8ToText(std::string_view bytes) {
    std::u16string text;
    BodyDecoder::State state;
    bool previousWasCr = false;
    decodeDevice<false>(state, previousWasCr, bytes, text);
    return text;  // a sequence still open was cut off by the end
}

ByteText EncodeUtf8(std::string_view text) {
    ByteText bytes;
    char16_t previous = 0;
    for (const char16_t unit : platform::utf8ToUtf16(text)) {
        if (unit == kLineFeed && previous != u'\r') bytes.push_back('\r');
        appendUtf8(bytes, unit);
        previous = unit;
    }
    return bytes;
}

std::string DecodeUtf8(std::string_view body) {
    std::string text;
    text.reserve(body.size() + body.size() / 16);
    BodyDecoder decoder;
    decoder.feed(body, text);
    decoder.finish();
    return text;
}

void BodyDecoder::feed(std::string_view bytes, std::string& text) {
    if (compressesHere()) {
        decodeDevice<true, char, true>(state_, previousWasCr_, bytes, text);
    } else {
        decodeDevice<true, char, false>(state_, previousWasCr_, bytes, text);
    }
}

}  // namespace nerith
