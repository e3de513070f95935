// Walking a device's text log (QvPldRecords.h): QvpldTextWalk, which a download runs over every
// piece as it arrives, and qvpld_line_end, which every search for a line runs.
//
// A text log's bytes are marked 64 at a time, a bit for each CR and LF (platform/text/
// TextBlocks.h, which compares as wide as the processor does), and each NUL looked for once over
// a run of blocks: a download of many megabytes is walked at about the speed it is copied, so a
// text log arrives as fast as a binary one. The bits of the LFs are handed on when asked for (the
// record filter finds its lines by them).
#include <algorithm>
#include <bit>
#include <cstdint>

#include "deviceaccess/QvPldRecords.h"
#include "platform/text/TextBlocks.h"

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
// the block before carried in. Whether the stretch holds a NUL, the marking tells. The LF bits
// are stored where the walk's caller asked for them.
class BlockMarks {
public:
    BlockMarks(char before, std::uint64_t* lfs)
        : crBefore_(before == '\r'), lfBefore_(before == '\n'), lfs_(lfs) {}
    void operator()(const platform::TextBlockMarks& m) {
        take(m.cr, m.lf);
        if (lfs_ != nullptr) *lfs_++ = m.lf;
    }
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
    std::uint64_t* lfs_;  // where the LFs of the next block go, or nothing
    std::uint64_t broken_ = 0;
    bool nul_ = false;
};

constexpr std::int64_t kBlock = platform::kTextBlockBytes;

// The blocks of [from, to), `before` the byte before them (an LF at the text's start); where they
// end, the caller goes on byte by byte. With `lfs` the LFs of block k are stored in lfs[k].
std::int64_t walkBlocks(const char* data, std::int64_t from, std::int64_t to, char before,
                        QvpldTextWalk::Marks& marks, std::uint64_t* lfs) {
    const std::int64_t blocks = (to - from) / kBlock;
    auto [block, nul] =
        platform::markTextBlocks(data + from, static_cast<std::size_t>(blocks), BlockMarks(before, lfs));
    block.takeNul(nul);
    block.addTo(marks);
    return from + blocks * kBlock;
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
    ends.broken = walk(data, ends.to, ends.lfs);
}

bool QvpldTextWalk::walk(const char* data, std::int64_t length, std::uint64_t* lfs) {
    if (length <= next_) return false;
    Marks marks;
    // Only the bytes from `next_` on are looked at: those before may have changed since.
    const char before = next_ == 0 ? '\n' : last_;
    const std::int64_t from = next_;
    std::int64_t at = walkBlocks(data, from, length, before, marks, lfs);
    if (lfs != nullptr && at < length) lfs[(at - from) / 64] = 0;
    for (char last = at > from ? data[at - 1] : before; at < length; ++at) {
        marks.broken = marks.broken || brokenAt(data[at], last);
        marks.nul = marks.nul || data[at] == '\0';
        if (lfs != nullptr && data[at] == '\n') lfs[(at - from) / 64] |= std::uint64_t{1} << ((at - from) % 64);
        last = data[at];
    }
    broken_ = broken_ || marks.broken;
    nul_ = nul_ || marks.nul;
    last_ = data[length - 1];
    next_ = length;
    return marks.broken;
}

int QvpldTextWalk::width() { return platform::textBlockWidth(); }

void QvpldTextWalk::narrowTo(int bytes) { platform::narrowTextBlocksTo(bytes); }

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
