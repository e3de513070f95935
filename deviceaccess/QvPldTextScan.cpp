// Walking a device's text log (QvPldRecords.h): QvpldTextWalk, which a download runs over every
// piece as it arrives, and qvpld_line_end, which every search for a line runs.
//
// A text log's bytes are compared 64 at a time, into a bit for each CR, LF and NUL: a download of
// many megabytes is walked at about the speed it is copied, so a text log arrives as fast as a
// binary one. On x86 the processor's widest compares are taken (chosen once: AVX-512, AVX2, or
// the SSE2 that every x86-64 has), elsewhere eight bytes a word. The bits of the LFs are handed
// on when asked for (the record filter finds its lines by them).
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "deviceaccess/QvPldRecords.h"

namespace ventrel {
namespace {

// Plain text: every LF right after a CR, every CR right before an LF, and no CR right after a CR
// or LF or at the text's start (the start counts as just after a line end, so an LF stands for
// the byte before it). Each byte is judged with the one before it.
bool brokenAt(char c, char before) {
    return (c == '\n') != (before == '\r') || (c == '\r' && (before == '\r' || before == '\n'));
}

// What the walk knows after a stretch of 64-byte blocks: a bit for every CR and LF of a block
// (byte i at bit i) is enough to judge each of its bytes with the one before it, the last byte of
// the block before carried in. A NUL is the least byte a stretch can hold: the walks keep the
// least byte of each place in their vectors and look for a NUL among them once, at the end.
class BlockMarks {
public:
    explicit BlockMarks(char before) : crBefore_(before == '\r'), lfBefore_(before == '\n') {}
    void take(std::uint64_t cr, std::uint64_t lf) {
        const std::uint64_t crBefore = cr << 1 | crBefore_;
        const std::uint64_t lfBefore = lf << 1 | lfBefore_;
        broken_ |= (lf ^ crBefore) | (cr & (crBefore | lfBefore));
        crBefore_ = cr >> 63;
        lfBefore_ = lf >> 63;
    }
    void takeNul(bool seen) { nul_ = nul_ || seen; }
    void addTo(QvpldTextWalk::Marks& marks) const {
        marks.broken = marks.broken || broken_ != 0;
        marks.nul = marks.nul || nul_;
    }

private:
    std::uint64_t crBefore_, lfBefore_;
    std::uint64_t broken_ = 0;
    bool nul_ = false;
};

constexpr int kBlock = 64;

// The blocks of [from, to), `before` the byte before them (an LF at the text's start); where they
// end, the caller goes on byte by byte. With `lfs` the LFs of block k are stored in lfs[k].
using BlockWalk = std::int64_t (*)(const char* data, std::int64_t from, std::int64_t to, char before,
                                   QvpldTextWalk::Marks& marks, std::uint64_t* lfs);

// A walk the processor can run, and how many bytes it compares at once.
struct Walk {
    int width;
    BlockWalk walk;
};

// Eight bytes a word, where the processor has no wider compares (or a test narrows the walk).
std::int64_t walkWords(const char* data, std::int64_t from, std::int64_t to, char before, QvpldTextWalk::Marks& marks,
                       std::uint64_t* lfs) {
    BlockMarks block(before);
    std::uint64_t nuls = 0;
    for (; to - from >= kBlock; from += kBlock) {
        std::uint64_t crs = 0, lfBits = 0;
        for (int part = 0; part < kBlock / 8; ++part) {
            const std::uint64_t word = qvpld_little_word(data + from + 8 * part);
            crs |= static_cast<std::uint64_t>(qvpld_equal_bytes(word, '\r')) << (8 * part);
            lfBits |= static_cast<std::uint64_t>(qvpld_equal_bytes(word, '\n')) << (8 * part);
            nuls |= qvpld_equal_bytes(word, 0);
        }
        block.take(crs, lfBits);
        if (lfs != nullptr) *lfs++ = lfBits;
    }
    block.takeNul(nuls != 0);
    block.addTo(marks);
    return from;
}

#if defined(__x86_64__) || defined(__i386__)

std::uint64_t bitsOf(__m128i equal) { return static_cast<std::uint32_t>(_mm_movemask_epi8(equal)); }

std::int64_t walkSse2(const char* data, std::int64_t from, std::int64_t to, char before, QvpldTextWalk::Marks& marks,
                      std::uint64_t* lfs) {
    BlockMarks block(before);
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    __m128i least = _mm_set1_epi8(-1);
    for (; to - from >= kBlock; from += kBlock) {
        std::uint64_t crs = 0, lfBits = 0;
        for (int part = 0; part < 4; ++part) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from + 16 * part));
            least = _mm_min_epu8(least, bytes);
            crs |= bitsOf(_mm_cmpeq_epi8(bytes, cr)) << (16 * part);
            lfBits |= bitsOf(_mm_cmpeq_epi8(bytes, lf)) << (16 * part);
        }
        block.take(crs, lfBits);
        if (lfs != nullptr) *lfs++ = lfBits;
    }
    block.takeNul(bitsOf(_mm_cmpeq_epi8(least, _mm_setzero_si128())) != 0);
    block.addTo(marks);
    return from;
}

[[gnu::target("avx2")]] std::uint64_t bitsOf(__m256i low, __m256i high) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
}

[[gnu::target("avx2")]] std::int64_t walkAvx2(const char* data, std::int64_t from, std::int64_t to, char before,
                                              QvpldTextWalk::Marks& marks, std::uint64_t* lfs) {
    BlockMarks block(before);
    const __m256i cr = _mm256_set1_epi8('\r'), lf = _mm256_set1_epi8('\n');
    __m256i least = _mm256_set1_epi8(-1);
    for (; to - from >= kBlock; from += kBlock) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + from));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + from + 32));
        least = _mm256_min_epu8(least, _mm256_min_epu8(low, high));
        const std::uint64_t lfBits = bitsOf(_mm256_cmpeq_epi8(low, lf), _mm256_cmpeq_epi8(high, lf));
        block.take(bitsOf(_mm256_cmpeq_epi8(low, cr), _mm256_cmpeq_epi8(high, cr)), lfBits);
        if (lfs != nullptr) *lfs++ = lfBits;
    }
    block.takeNul(_mm256_movemask_epi8(_mm256_cmpeq_epi8(least, _mm256_setzero_si256())) != 0);
    block.addTo(marks);
    return from;
}

[[gnu::target("avx512bw")]] std::int64_t walkAvx512(const char* data, std::int64_t from, std::int64_t to, char before,
                                                    QvpldTextWalk::Marks& marks, std::uint64_t* lfs) {
    BlockMarks block(before);
    const __m512i cr = _mm512_set1_epi8('\r'), lf = _mm512_set1_epi8('\n');
    __m512i least = _mm512_set1_epi8(-1);
    for (; to - from >= kBlock; from += kBlock) {
        const __m512i bytes = _mm512_loadu_si512(data + from);
        least = _mm512_min_epu8(least, bytes);
        const std::uint64_t lfBits = _mm512_cmpeq_epi8_mask(bytes, lf);
        block.take(_mm512_cmpeq_epi8_mask(bytes, cr), lfBits);
        if (lfs != nullptr) *lfs++ = lfBits;
    }
    block.takeNul(_mm512_cmpeq_epi8_mask(least, _mm512_setzero_si512()) != 0);
    block.addTo(marks);
    return from;
}

// The walks this processor can run, widest first.
std::vector<Walk> walksHere() {
    std::vector<Walk> walks;
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw")) walks.push_back({64, &walkAvx512});
    if (__builtin_cpu_supports("avx2")) walks.push_back({32, &walkAvx2});
    walks.push_back({16, &walkSse2});
    walks.push_back({8, &walkWords});
    return walks;
}

#else

std::vector<Walk> walksHere() { return {{8, &walkWords}}; }

#endif

const std::vector<Walk>& walks() {
    static const std::vector<Walk> here = walksHere();
    return here;
}

// The walk in use: the widest, unless a test narrowed it.
std::atomic<const Walk*> chosen{nullptr};

const Walk& walkInUse() {
    const Walk* walk = chosen.load(std::memory_order_relaxed);
    return walk != nullptr ? *walk : walks().front();
}

// Eight bytes at a time for the search of a line end (qvpld_little_word): the high bit of each
// byte below 0x0E, which CR and LF are (with NUL and a few other controls, which a log's lines
// hardly hold). (b | 0x80) - 0x0E borrows from no other byte and has its high bit clear just when
// b & 0x7F is below 0x0E; or-ing b itself in leaves the high bytes out.
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
constexpr std::uint64_t kControlLimit = 0x0E0E0E0E0E0E0E0EULL;

std::uint64_t controlBytes(std::uint64_t word) { return ~(((word | kHighBits) - kControlLimit) | word) & kHighBits; }

}  // namespace

void QvpldTextWalk::advance(const char* data, std::int64_t length) { walk(data, length, nullptr); }

void QvpldTextWalk::advance(const char* data, std::int64_t length, LineEnds& ends) {
    ends.from = next_;
    ends.to = std::max(next_, std::min(length, next_ + 64 * LineEnds::kWords));
    walk(data, ends.to, ends.lfs);
}

void QvpldTextWalk::walk(const char* data, std::int64_t length, std::uint64_t* lfs) {
    if (length <= next_) return;
    Marks marks{broken_, nul_};
    // Only the bytes from `next_` on are looked at: those before may have changed since.
    const char before = next_ == 0 ? '\n' : last_;
    const std::int64_t from = next_;
    std::int64_t at = walkInUse().walk(data, from, length, before, marks, lfs);
    if (lfs != nullptr && at < length) lfs[(at - from) / 64] = 0;
    for (char last = at > from ? data[at - 1] : before; at < length; ++at) {
        marks.broken = marks.broken || brokenAt(data[at], last);
        marks.nul = marks.nul || data[at] == '\0';
        if (lfs != nullptr && data[at] == '\n') lfs[(at - from) / 64] |= std::uint64_t{1} << ((at - from) % 64);
        last = data[at];
    }
    broken_ = marks.broken;
    nul_ = marks.nul;
    last_ = data[length - 1];
    next_ = length;
}

int QvpldTextWalk::width() { return walkInUse().width; }

void QvpldTextWalk::narrowTo(int bytes) {
    const Walk* narrowed = nullptr;
    for (const Walk& walk : walks())
        if (narrowed == nullptr && (bytes <= 0 || walk.width <= bytes)) narrowed = &walk;
    chosen.store(narrowed != nullptr ? narrowed : &walks().back(), std::memory_order_relaxed);
}

const char* qvpld_line_end(const char* from, const char* end) {
    const char* at = from;
    for (; end - at >= 8; at += 8) {
        for (std::uint64_t bits = controlBytes(qvpld_little_word(at)); bits != 0; bits &= bits - 1) {
            const char* c = at + (std::countr_zero(bits) >> 3);
            if (*c == '\r' || *c == '\n') return c;
        }
    }
    for (; at < end; ++at)
        if (*at == '\r' || *at == '\n') return at;
    return end;
}

}  // namespace ventrel
