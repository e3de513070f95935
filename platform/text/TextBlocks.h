// Where a text's CRs, LFs, NULs and bytes beyond ASCII are, 64 bytes at a time.
//
// The walks over texts that must go at about the speed of a copy (a device log checked as it
// downloads, a body decoded into a string as it arrives) take a bit for every byte of a block
// and then look only at the bytes whose bits are set. On x86 the processor's widest compares are
// taken (chosen once for the process: AVX-512, AVX2, or the SSE2 that every x86-64 has),
// elsewhere eight bytes a word. The walk is a template: the caller's step for each block is built
// into the loop of each width, so that what little a step does costs no call and no store.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace platform {

inline constexpr std::size_t kTextBlockBytes = 64;

// The bytes of one block that a walk stops at: bit i stands for byte i.
struct TextBlockMarks {
    std::uint64_t cr;
    std::uint64_t lf;
    std::uint64_t high;  // bytes from 0x80 up
};

// How many bytes the marking compares at once: 64, 32 or 16 on x86 as the processor has AVX-512,
// AVX2 or only SSE2, 8 (a word) elsewhere. Tests narrow it to mark as the processors that lack
// the wider compares do (0: as wide as this one has; the narrowing holds for the whole process).
int textBlockWidth();
void narrowTextBlocksTo(int bytes);

// What a marking gives back: the step as the last block left it, and whether one of the bytes is
// a NUL (a walk wants to know only whether there is one, so it is looked for once over all the
// blocks, not marked).
template <class Step>
struct MarkedTextBlocks {
    Step step;
    bool nul;
};

// Marks the `blocks` blocks of 64 bytes from `data` in order, calling `step(marks)` for each. The
// step is a value the loop carries (a walk's state in a step of its own stays in registers,
// where state reached through a reference would be stored at every block).
template <class Step>
MarkedTextBlocks<Step> markTextBlocks(const char* data, std::size_t blocks, Step step);

namespace text_blocks {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7FULL;
constexpr std::uint64_t kHigh = 0x8080808080808080ULL;

// Eight bytes as one word, the first byte lowest.
inline std::uint64_t littleWord(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

// A bit for each byte of `word` with its high bit set, byte i at bit i: the high bits are
// gathered into the top byte by one multiplication (each lands on a bit of its own, so nothing
// carries).
inline std::uint64_t highBytes(std::uint64_t word) {
    return (((word & kHigh) >> 7) * 0x0102040810204080ULL) >> 56;
}

// A bit for each byte of `word` that equals `byte`. The low seven bits are added apart from the
// high one, so nothing carries from byte to byte and every byte is found exactly.
inline std::uint64_t equalBytes(std::uint64_t word, unsigned char byte) {
    const std::uint64_t differ = word ^ (kOnes * byte);
    return highBytes(~(((differ & kLow) + kLow) | differ | kLow));
}

// Eight bytes a word, where the processor has no wider compares (or a test narrows the marking).
template <class Step>
MarkedTextBlocks<Step> markWords(const char* data, std::size_t blocks, Step step) {
    std::uint64_t nuls = 0;
    for (std::size_t b = 0; b < blocks; ++b, data += kTextBlockBytes) {
        TextBlockMarks m{0, 0, 0};
        for (int lane = 0; lane < 8; ++lane) {
            const std::uint64_t word = littleWord(data + 8 * lane);
            m.cr |= equalBytes(word, '\r') << (8 * lane);
            m.lf |= equalBytes(word, '\n') << (8 * lane);
            m.high |= highBytes(word) << (8 * lane);
            nuls |= (word - kOnes) & ~word & kHigh;  // not zero just when the word holds a NUL
        }
        step(m);
    }
    return {step, nuls != 0};
}

#if defined(__x86_64__) || defined(__i386__)

inline std::uint64_t bitsOf(__m128i bytes) { return static_cast<std::uint32_t>(_mm_movemask_epi8(bytes)); }

// A NUL is the least byte a run of blocks can hold: the vector walks keep the least byte of each
// place and look for a NUL among them once, at the end.
template <class Step>
MarkedTextBlocks<Step> markSse2(const char* data, std::size_t blocks, Step step) {
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    __m128i least = _mm_set1_epi8(-1);
    for (std::size_t b = 0; b < blocks; ++b, data += kTextBlockBytes) {
        TextBlockMarks m{0, 0, 0};
        for (int lane = 0; lane < 4; ++lane) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * lane));
            least = _mm_min_epu8(least, bytes);
            m.cr |= bitsOf(_mm_cmpeq_epi8(bytes, cr)) << (16 * lane);
            m.lf |= bitsOf(_mm_cmpeq_epi8(bytes, lf)) << (16 * lane);
            m.high |= bitsOf(bytes) << (16 * lane);
        }
        step(m);
    }
    return {step, bitsOf(_mm_cmpeq_epi8(least, _mm_setzero_si128())) != 0};
}

[[gnu::target("avx2")]] inline std::uint64_t bitsOf(__m256i low, __m256i high) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
}

template <class Step>
[[gnu::target("avx2")]] MarkedTextBlocks<Step> markAvx2(const char* data, std::size_t blocks, Step step) {
    const __m256i cr = _mm256_set1_epi8('\r'), lf = _mm256_set1_epi8('\n');
    __m256i least = _mm256_set1_epi8(-1);
    for (std::size_t b = 0; b < blocks; ++b, data += kTextBlockBytes) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + 32));
        least = _mm256_min_epu8(least, _mm256_min_epu8(low, high));
        step(TextBlockMarks{bitsOf(_mm256_cmpeq_epi8(low, cr), _mm256_cmpeq_epi8(high, cr)),
                            bitsOf(_mm256_cmpeq_epi8(low, lf), _mm256_cmpeq_epi8(high, lf)),
                            bitsOf(low, high)});
    }
    return {step, _mm256_movemask_epi8(_mm256_cmpeq_epi8(least, _mm256_setzero_si256())) != 0};
}

template <class Step>
[[gnu::target("avx512bw")]] MarkedTextBlocks<Step> markAvx512(const char* data, std::size_t blocks,
                                                               Step step) {
    const __m512i cr = _mm512_set1_epi8('\r'), lf = _mm512_set1_epi8('\n');
    __m512i least = _mm512_set1_epi8(-1);
    for (std::size_t b = 0; b < blocks; ++b, data += kTextBlockBytes) {
        const __m512i bytes = _mm512_loadu_si512(data);
        least = _mm512_min_epu8(least, bytes);
        step(TextBlockMarks{_mm512_cmpeq_epi8_mask(bytes, cr), _mm512_cmpeq_epi8_mask(bytes, lf),
                            _mm512_movepi8_mask(bytes)});
    }
    return {step, _mm512_cmpeq_epi8_mask(least, _mm512_setzero_si512()) != 0};
}

#endif

}  // namespace text_blocks

template <class Step>
MarkedTextBlocks<Step> markTextBlocks(const char* data, std::size_t blocks, Step step) {
    if (blocks == 0) return {step, false};
#if defined(__x86_64__) || defined(__i386__)
    switch (textBlockWidth()) {
    case 64: return text_blocks::markAvx512(data, blocks, step);
    case 32: return text_blocks::markAvx2(data, blocks, step);
    case 16: return text_blocks::markSse2(data, blocks, step);
    default: break;
    }
#endif
    return text_blocks::markWords(data, blocks, step);
}

}  // namespace platform
