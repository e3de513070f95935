// The inflate of the image library (see Inflate.h for what it accepts and refuses).
//
// Layout of the work: Run() reads block headers; a stored block is copied straight from the
// input; a Huffman block runs FastLoop(), which decodes while two words of the current input
// piece and a longest match's room of output remain (no bounds to check on the way but the copy
// distance), and CarefulLoop() where they do not, which checks every bit and byte and can stop
// in the middle of a match when the window is full (the rest of the match waits for the next
// call). The whole-buffer Inflate() is one such stream whose window is the caller's output.
#include "imaging/Inflate.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "imaging/DeflateAlphabet.h"
#include "imaging/HuffmanTable.h"

namespace lantrix {

namespace inflate_detail {

// The current dynamic block's decoding tables.
struct Tables {
    std::array<std::uint32_t, deflate::kLitLenTableSize> litLen;
    std::array<std::uint32_t, deflate::kDistanceTableSize> distance;
};

}  // namespace inflate_detail

namespace {

using namespace huffman;
using namespace deflate;

constexpr std::uint32_t kLitLenMask = (1u << kLitLenRootBits) - 1;
constexpr std::uint32_t kDistanceMask = (1u << kDistanceRootBits) - 1;

// The fast loop writes matches in words of 16 bytes, and may write up to this many bytes past a
// match's end; it keeps that much room beyond a longest match.
constexpr std::size_t kCopyOvershoot = InflateStream::kCopyOvershoot;
constexpr std::ptrdiff_t kFastOutputRoom = kMaxMatch + kCopyOvershoot;
constexpr std::ptrdiff_t kFastInputRoom = 16;

// Fixed-Huffman blocks use the same two codes everywhere (RFC 1951 section 3.2.6): their tables
// are built once per process.
struct FixedCodeTables {
    std::array<std::uint32_t, 1u << kLitLenRootBits> litLen;
    std::array<std::uint32_t, 1u << kDistanceRootBits> distance;

    explicit FixedCodeTables(bool deflate64) {
        std::array<std::uint8_t, kLitLenSymbols> lengths{};
        for (unsigned s = 0; s < kLitLenSymbols; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        BuildHuffman(litLen, kLitLenRootBits, lengths, kLitLenEntries);
        std::array<std::uint8_t, kDistanceSymbols> distanceLengths;
        distanceLengths.fill(5);
        BuildHuffman(distance, kDistanceRootBits, distanceLengths, deflate64 ? kDistance64Entries : kDistanceEntries);
    }
};

// The tables of the last stream that ended on this thread, for the next one: a picture's
// streams come one after the other, and many are a few hundred bytes.
thread_local std::unique_ptr<inflate_detail::Tables> spareTables;

const FixedCodeTables& FixedTables(bool deflate64) {
    static const FixedCodeTables standard(false);
    static const FixedCodeTables variant64(true);
    return deflate64 ? variant64 : standard;
}

// What a table look-up that found no literal, length or distance means.
InflateStatus ExceptionalStatus(std::uint32_t entry) {
    return (entry & kRefusedSymbol) ? InflateStatus::InvalidSymbol : InflateStatus::InvalidCode;
}

std::uint32_t SubtableEntry(const std::uint32_t* table, std::uint32_t link, std::uint64_t bits, unsigned rootBits) {
    return table[Value(link) + ((bits >> rootBits) & ((1u << TotalBits(link)) - 1))];
}

template <std::size_t N>
void CopyWords(std::uint8_t* to, const std::uint8_t* from) {
    std::uint8_t words[N];
    std::memcpy(words, from, N);
    std::memcpy(to, words, N);
}

// For the short distances d = 1..7: 16 mod d, 8 mod d (tables, as a division would hold up
// the pattern), and multipliers that repeat a d-byte unit across 8 bytes (1 + 2^(8d) + ...).
constexpr std::array<std::uint8_t, 8> kSixteenModDistance = {0, 0, 0, 1, 0, 1, 4, 2};
constexpr std::array<std::uint8_t, 8> kEightModDistance = {0, 0, 0, 2, 0, 3, 2, 1};
constexpr std::array<std::uint64_t, 8> kShortDistanceRepeat = {
    0, 0x0101010101010101, 0x0001000100010001, 0x0001000001000001, 0x0000000100000001,
    0x0000010000000001, 0x0001000000000001, 0x0100000000000001};

// Copies a match of `length` bytes from `distance` bytes back (distance >= 1, both inside the
// output) and returns the new end. May write up to kCopyOvershoot bytes beyond the match.
[[gnu::always_inline]] inline std::uint8_t* CopyMatchFast(std::uint8_t* out, std::size_t distance, std::size_t length) {
    const std::uint8_t* from = out - distance;
    std::uint8_t* const end = out + length;
    if (distance >= 16) {
        // Each 16-byte read lies wholly in bytes written before it. Most matches are short:
        // copy 32 bytes without asking, then the rest.
        CopyWords<16>(out, from);
        CopyWords<16>(out + 16, from + 16);
        out += 32;
        from += 32;
        while (out < end) {
            CopyWords<16>(out, from);
            out += 16;
            from += 16;
        }
    } else if (distance >= 8) {
        // A period of 8 to 15 bytes: 8-byte words copied one after the other would each read
        // part of the word stored just before (a stall in the store buffer every time). The first
        // 16 bytes of the pattern are built from bytes written before the match instead, and
        // stored again and again one period further on.
        const std::uint64_t low = InflateBitReader::LoadLittleEndian64(from);
        const unsigned tail = 8 * static_cast<unsigned>(distance - 8);  // bits of the period past 8 bytes
        const std::uint64_t rest = tail == 0 ? 0 : InflateBitReader::LoadLittleEndian64(from + 8) & ((std::uint64_t{1} << tail) - 1);
        const std::uint64_t high = rest | (low << tail);
        const std::size_t step = distance == 8 ? 16 : distance;
#if defined(__SSE2__)
        const __m128i pattern = _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
        do {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), pattern);
            out += step;
        } while (out < end);
#else
        std::uint8_t pattern[16];
        const std::uint64_t lowBytes = InflateBitReader::ToLittleEndian64(low);
        const std::uint64_t highBytes = InflateBitReader::ToLittleEndian64(high);
        std::memcpy(pattern, &lowBytes, 8);
        std::memcpy(pattern + 8, &highBytes, 8);
        do {
            std::memcpy(out, pattern, 16);
            out += step;
        } while (out < end);
#endif
    } else {
        // A period d below 8 bytes: build the first 16 bytes of the repeating pattern in
        // registers and store them again and again, each time a whole number of periods
        // further on (16 - 16 mod d bytes). No store waits for an earlier one or for a read of
        // what was just written.
        const std::uint64_t unit =
            InflateBitReader::LoadLittleEndian64(from) & ((std::uint64_t{1} << (8 * distance)) - 1);
        const std::uint64_t low = unit * kShortDistanceRepeat[distance];
        // The pattern moved on by 8 bytes starts (8 mod d) bytes into the unit.
        const unsigned shift = 8u * kEightModDistance[distance];
        const std::uint64_t high = shift == 0 ? low : (low >> shift) | (low << (8 * distance - shift));
        const std::size_t step = 16 - kSixteenModDistance[distance];
#if defined(__SSE2__)
        const __m128i pattern = _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
        do {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), pattern);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + step), pattern);
            out += 2 * step;
        } while (out < end);
#else
        std::uint8_t pattern[16];
        const std::uint64_t lowBytes = InflateBitReader::ToLittleEndian64(low);
        const std::uint64_t highBytes = InflateBitReader::ToLittleEndian64(high);
        std::memcpy(pattern, &lowBytes, 8);
        std::memcpy(pattern + 8, &highBytes, 8);
        do {
            std::memcpy(out, pattern, 16);
            std::memcpy(out + step, pattern, 16);
            out += 2 * step;
        } while (out < end);
#endif
    }
    return end;
}

// Copies `length` bytes from `distance` back exactly, overlapping as the format means it. An
// overlapping copy repeats the last `distance` bytes: each piece copies from a whole number of
// periods back, a piece no longer than that distance (so never overlapping), and the distance
// doubles as the repeated bytes grow.
void CopyMatchExact(std::uint8_t* out, std::size_t distance, std::size_t length) {
    std::size_t done = 0, back = distance;
    while (done < length) {
        const std::size_t n = std::min(back, length - done);
        std::memcpy(out + done, out + done - back, n);
        done += n;
        back = std::min(2 * back, done + distance);
    }
}

}  // namespace

InflateStream::InflateStream(std::span<const std::span<const std::uint8_t>> input, bool deflate64)
    : bits_{nullptr, nullptr}, deflate64_(deflate64) {
    bits_.next = bits_.end = nullptr;
    bits_.morePieces = input.data();
    bits_.piecesEnd = input.data() + input.size();
}

InflateStream::~InflateStream() {
    if (tables_ && !spareTables) spareTables = std::move(tables_);
}

InflateStatus InflateStream::Decode(std::uint8_t* history, std::uint8_t*& out, std::uint8_t* limit) {
    history_ = history;
    out_ = out;
    outEnd_ = limit;
    const InflateStatus status = Run();
    out = out_;
    if (status != InflateStatus::Ok && status != InflateStatus::Suspended) {
        state_ = State::Failed;
        failure_ = status;
    }
    return status;
}

// Block header (RFC 1951 section 3.2.3): BFINAL (1 bit), then BTYPE (2 bits): 0 stored,
// 1 fixed Huffman codes, 2 dynamic Huffman codes, 3 reserved.
InflateStatus InflateStream::Run() {
    for (;;) {
        switch (state_) {
        case State::Header: {
            // The zlib header's two bytes are skipped unexamined.
            std::uint32_t header;
            if (!bits_.GetBits(16, header)) return InflateStatus::Truncated;
            state_ = State::BlockHeader;
            break;
        }
        case State::BlockHeader: {
            if (finalBlock_) {
                state_ = State::Done;
                break;
            }
            std::uint32_t header;
            if (!bits_.GetBits(3, header)) return InflateStatus::Truncated;
            finalBlock_ = (header & 1) != 0;
            switch (header >> 1) {
            case 0: {
                const InflateStatus status = StoredBlock();
                if (status != InflateStatus::Ok) return status;
                state_ = State::Stored;
                break;
            }
            case 1: {
                const FixedCodeTables& fixed = FixedTables(deflate64_);
                litLen_ = fixed.litLen.data();
                distance_ = fixed.distance.data();
                state_ = State::Huffman;
                break;
            }
            case 2: {
                const InflateStatus status = DynamicTables();
                if (status != InflateStatus::Ok) return status;
                state_ = State::Huffman;
                break;
            }
            default:
                return InflateStatus::BadBlockType;
            }
            break;
        }
        case State::Stored: {
            // Bytes still in the bit buffer come first, then the input pieces straight.
            while (storedLeft_ != 0 && bits_.count >= 8) {
                if (out_ == outEnd_) return InflateStatus::Suspended;
                *out_++ = static_cast<std::uint8_t>(bits_.buffer);
                bits_.DropBits(8);
                --storedLeft_;
            }
            if (storedLeft_ != 0) {
                // The buffer is empty: what lay above its bits is read again from the input.
                bits_.buffer = 0;
                while (storedLeft_ != 0) {
                    if (bits_.next == bits_.end && !bits_.NextPiece()) return InflateStatus::Truncated;
                    if (out_ == outEnd_) return InflateStatus::Suspended;
                    const std::size_t n = std::min({storedLeft_, static_cast<std::size_t>(bits_.end - bits_.next), outputLeft()});
                    std::memcpy(out_, bits_.next, n);
                    out_ += n;
                    bits_.next += n;
                    storedLeft_ -= n;
                }
            }
            state_ = State::BlockHeader;
            break;
        }
        case State::Huffman: {
            const InflateStatus status = HuffmanBlock();
            if (status != InflateStatus::Ok) return status;
            state_ = State::BlockHeader;
            break;
        }
        case State::Done:
            return InflateStatus::Ok;
        case State::Failed:
            return failure_;
        }
    }
}

// Stored block (section 3.2.4): the rest of the current byte is skipped; LEN and NLEN (16 bits
// each, NLEN the one's complement of LEN) follow, then LEN bytes of data. LEN may be 0 (zlib's
// flushes write such blocks), also with the output already full.
InflateStatus InflateStream::StoredBlock() {
    bits_.AlignToByte();
    std::uint32_t length, complement;
    if (!bits_.GetBits(16, length) || !bits_.GetBits(16, complement)) return InflateStatus::Truncated;
    if (length != (~complement & 0xFFFF)) return InflateStatus::StoredLengthMismatch;
    storedLeft_ = length;
    return InflateStatus::Ok;
}

// One symbol's entry, with every needed bit checked against the end of the input. Inlined:
// block headers and the careful loop call it for every symbol.
[[gnu::always_inline]] inline InflateStatus InflateStream::DecodeEntry(const std::uint32_t* table, unsigned rootBits, std::uint32_t& entry) {
    bits_.NeedBits();
    entry = table[bits_.buffer & ((1u << rootBits) - 1)];
    if (entry & kSubtable) entry = SubtableEntry(table, entry, bits_.buffer, rootBits);
    return TotalBits(entry) > bits_.count ? InflateStatus::Truncated : InflateStatus::Ok;
}

// Dynamic block header (section 3.2.7): HLIT + 257 literal/length lengths and HDIST + 1
// distance lengths, coded with a code-length code whose HCLEN + 4 lengths (3 bits each, in
// kCodeLengthOrder) come first. Symbols 0-15 are lengths; 16 repeats the previous length 3-6
// times, 17 and 18 write 3-10 and 11-138 zeros.
InflateStatus InflateStream::DynamicTables() {
    // Made on the first dynamic block, and not cleared: the builder writes every entry a code
    // can reach (streams of a few hundred bytes are common, and clearing 15 KB would cost more
    // than decoding them).
    if (!tables_) {
        tables_ = std::move(spareTables);
        if (!tables_) tables_.reset(new inflate_detail::Tables);
    }
    std::uint32_t litLenCount, distanceCount, codeLengthCount;
    if (!bits_.GetBits(5, litLenCount) || !bits_.GetBits(5, distanceCount) || !bits_.GetBits(4, codeLengthCount))
        return InflateStatus::Truncated;
    litLenCount += 257;
    distanceCount += 1;
    codeLengthCount += 4;

    std::array<std::uint8_t, kCodeLengthSymbols> codeLengthLengths{};
    for (unsigned j = 0; j < codeLengthCount; ++j) {
        std::uint32_t length;
        if (!bits_.GetBits(3, length)) return InflateStatus::Truncated;
        codeLengthLengths[kCodeLengthOrder[j]] = static_cast<std::uint8_t>(length);
    }
    std::array<std::uint32_t, kCodeLengthTableSize> codeLengthTable;
    if (const int built = BuildHuffman(codeLengthTable, kCodeLengthRootBits, codeLengthLengths, kCodeLengthEntries))
        return built < 0 ? InflateStatus::OverSubscribedCode : InflateStatus::IncompleteCode;

    std::array<std::uint8_t, kLitLenSymbols + kDistanceSymbols> lengths{};
    const unsigned total = litLenCount + distanceCount;
    for (unsigned i = 0; i < total;) {
        std::uint32_t entry;
        if (const InflateStatus status = DecodeEntry(codeLengthTable.data(), kCodeLengthRootBits, entry);
            status != InflateStatus::Ok)
            return status;
        bits_.DropEntry(entry);
        const std::uint32_t symbol = Value(entry);
        if (symbol < 16) {
            lengths[i++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        std::uint8_t value = 0;
        std::uint32_t repeat;
        bool haveBits;
        if (symbol == 16) {
            if (i == 0) return InflateStatus::RepeatWithoutLength;
            value = lengths[i - 1];
            haveBits = bits_.GetBits(2, repeat);
            repeat += 3;
        } else if (symbol == 17) {
            haveBits = bits_.GetBits(3, repeat);
            repeat += 3;
        } else {
            haveBits = bits_.GetBits(7, repeat);
            repeat += 11;
        }
        if (!haveBits) return InflateStatus::Truncated;
        if (repeat > total - i) return InflateStatus::RepeatPastEnd;
        std::memset(&lengths[i], value, repeat);
        i += repeat;
    }

    const std::span<const std::uint8_t> litLenLengths(lengths.data(), litLenCount);
    if (const int built = BuildHuffman(tables_->litLen, kLitLenRootBits, litLenLengths, kLitLenEntries))
        return built < 0 ? InflateStatus::OverSubscribedCode : InflateStatus::IncompleteCode;

    // Of the incomplete distance codes, RFC 1951 allows one code of one bit, and none at all
    // (a block of literals only).
    const std::span<const std::uint8_t> distanceLengths(lengths.data() + litLenCount, distanceCount);
    const int built = BuildHuffman(tables_->distance, kDistanceRootBits, distanceLengths,
                                   deflate64_ ? kDistance64Entries : kDistanceEntries);
    if (built < 0) return InflateStatus::OverSubscribedCode;
    if (built > 0) {
        unsigned used = 0, longest = 0;
        for (const std::uint8_t length : distanceLengths) {
            used += length != 0;
            longest = std::max<unsigned>(longest, length);
        }
        if (used > 1 || longest > 1) return InflateStatus::IncompleteCode;
    }
    litLen_ = tables_->litLen.data();
    distance_ = tables_->distance.data();
    return InflateStatus::Ok;
}

InflateStatus InflateStream::HuffmanBlock() {
    if (pendingLength_ != 0 && !CopyPending()) return InflateStatus::Suspended;
    for (;;) {
        bool endOfBlock = false;
        // The 64 KB variant is rare and takes the careful path only.
        if (!deflate64_) {
            const InflateStatus status = FastLoop(endOfBlock);
            if (status != InflateStatus::Ok) return status;
            if (endOfBlock) return InflateStatus::Ok;
        }
        const InflateStatus status = CarefulLoop(endOfBlock);
        if (status != InflateStatus::Ok) return status;
        if (endOfBlock) return InflateStatus::Ok;
    }
}

// Symbols (section 3.2.5): 0-255 literal bytes, 256 end of block, 257-285 a match length
// (base + extra bits) followed by a distance symbol (base + extra bits). A match copies from
// that far back in the output and may overlap itself.
//
// A word refill loads all 64 bits of the buffer with real input (it counts 56 to 63 of them):
// 64 bits cover three literals (11 bits each in the main table) and the next look-up, or a
// length (15 + 5) with the distance look-up, or a distance (15 + 13) with the next look-up. A
// refill only adds bits above the valid ones, so an entry looked up before it stays right.
// Each symbol is therefore looked up before the refill that follows it, from bits already in
// the buffer: the look-up never waits for the refill's load and shift, and the next symbol's
// look-up is under way while a match is copied. Every bit used is real input and every write
// has room, so only distances need checking here.
//
// The bit count is kept in a plain register whose low six bits alone are meaningful: an entry
// is subtracted whole (a borrow only runs upwards), and shifts use the low six bits anyway, so
// no step spends an instruction on masking.
namespace {

struct FastState {
    InflateBitReader& bits;
    std::uint8_t*& out;
    std::uint8_t* history;
    std::uint8_t* outEnd;
    const std::uint32_t* litLen;
    const std::uint32_t* distance;
};

// Base plus extra bits of a length or distance entry. Such entries carry no flag, so the code
// length is everything above bit 8 and no mask is needed before shifting by it.
[[gnu::always_inline]] inline std::uint32_t LengthOrDistance(std::uint32_t entry, std::uint64_t bits) {
    const std::uint64_t symbolBits = bits & ((std::uint64_t{1} << (entry & 63)) - 1);
    return Value(entry) + static_cast<std::uint32_t>(symbolBits >> ((entry >> 8) & 63));
}

[[gnu::always_inline]] inline InflateStatus DecodeFast(FastState s, bool& endOfBlock) {
    const std::uint8_t* next = s.bits.next;
    std::uint64_t buffer = s.bits.buffer;
    std::uint32_t count = s.bits.count;
    std::uint8_t* out = s.out;
    std::uint8_t* const history = s.history;
    // Each pass refills at most twice, so it needs two words of input ahead.
    const std::uint8_t* const inputLimit = s.bits.end - kFastInputRoom;
    std::uint8_t* const outputLimit = s.outEnd - kFastOutputRoom;
    const std::uint32_t* const litLen = s.litLen;
    const std::uint32_t* const distance = s.distance;
    const auto refill = [&] {
        buffer |= InflateBitReader::LoadLittleEndian64(next) << (count & 63);
        next += 7 - ((count >> 3) & 7);
        count |= 56;
    };
    const auto drop = [&](std::uint32_t entry) {
        buffer >>= entry & 63;
        count -= entry;
    };
    InflateStatus status = InflateStatus::Ok;
    refill();
    std::uint32_t entry = litLen[buffer & kLitLenMask];
    // At the top of each pass the buffer was refilled after `entry` was looked up.
    while (next <= inputLimit && out <= outputLimit) {
        if (entry & kLiteral) {
            drop(entry);
            *out++ = static_cast<std::uint8_t>(Value(entry));
            entry = litLen[buffer & kLitLenMask];
            if (entry & kLiteral) {
                drop(entry);
                *out++ = static_cast<std::uint8_t>(Value(entry));
                entry = litLen[buffer & kLitLenMask];
                if (entry & kLiteral) {
                    drop(entry);
                    *out++ = static_cast<std::uint8_t>(Value(entry));
                    entry = litLen[buffer & kLitLenMask];
                    refill();
                    continue;
                }
            }
        }
        // Up to two literals (22 bits) are spent since the last refill.
        if (entry & kExceptional) [[unlikely]] {
            if (entry & kSubtable) entry = SubtableEntry(litLen, entry, buffer, kLitLenRootBits);
            if (entry & kLiteral) {
                drop(entry);
                *out++ = static_cast<std::uint8_t>(Value(entry));
                entry = litLen[buffer & kLitLenMask];
                refill();
                continue;
            }
            if (entry & kExceptional) {
                drop(entry);
                if (entry & kEndOfBlock) {
                    endOfBlock = true;
                } else {
                    status = ExceptionalStatus(entry);
                }
                break;
            }
        }
        const std::uint32_t length = LengthOrDistance(entry, buffer);
        drop(entry);

        // At most 42 bits spent: the distance is looked up, then the buffer refilled for it.
        entry = distance[buffer & kDistanceMask];
        refill();
        if (entry & kExceptional) [[unlikely]] {
            if (entry & kSubtable) entry = SubtableEntry(distance, entry, buffer, kDistanceRootBits);
            if (entry & kExceptional) {
                status = ExceptionalStatus(entry);
                break;
            }
        }
        const std::uint32_t matchDistance = LengthOrDistance(entry, buffer);
        drop(entry);
        if (matchDistance > out - history) {
            status = InflateStatus::DistanceTooFar;
            break;
        }
        entry = litLen[buffer & kLitLenMask];
        refill();
        // The next pass starts from these; without this the compiler would move the refill
        // after the copy, where it waits on the copy's loop.
        asm("" : "+r"(buffer), "+r"(next), "+r"(count));
        out = CopyMatchFast(out, matchDistance, length);
    }
    s.bits.next = next;
    s.bits.buffer = buffer;
    s.bits.count = count & 63;
    s.out = out;
    return status;
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same loop built for processors with BMI2, whose shifts take their count from any
// register and leave the flags alone (no moves into CL, no flag dependencies on every symbol).
[[gnu::target("bmi2")]] InflateStatus DecodeFastBmi2(FastState s, bool& endOfBlock) { return DecodeFast(s, endOfBlock); }
#endif

InflateStatus DecodeFastPlain(FastState s, bool& endOfBlock) { return DecodeFast(s, endOfBlock); }

}  // namespace

InflateStatus InflateStream::FastLoop(bool& endOfBlock) {
    if (bits_.end - bits_.next < kFastInputRoom || outEnd_ - out_ < kFastOutputRoom) return InflateStatus::Ok;
    const FastState state{bits_, out_, history_, outEnd_, litLen_, distance_};
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool bmi2 = __builtin_cpu_supports("bmi2");
    if (bmi2) return DecodeFastBmi2(state, endOfBlock);
#endif
    return DecodeFastPlain(state, endOfBlock);
}

bool InflateStream::CopyPending() {
    const std::size_t n = std::min(pendingLength_, outputLeft());
    CopyMatchExact(out_, pendingDistance_, n);
    out_ += n;
    pendingLength_ -= n;
    return pendingLength_ == 0;
}

// Symbols one at a time, every bit and byte checked, until the block ends, a fault, a full
// window, or until the fast loop has room again (a new input piece). A literal that finds the
// window full waits unread; a match that does not fit is copied as far as it fits and finished by
// the next call. Literals work on locals, as in the fast loop (a byte written through `out`
// could change any member); a match goes through the members.
InflateStatus InflateStream::CarefulLoop(bool& endOfBlock) {
    InflateBitReader in = bits_;
    std::uint8_t* out = out_;
    std::uint8_t* const outEnd = outEnd_;
    const std::uint32_t* const litLen = litLen_;
    InflateStatus status = InflateStatus::Ok;
    for (;;) {
        in.NeedBits();
        std::uint32_t entry = litLen[in.buffer & kLitLenMask];
        if (entry & kSubtable) entry = SubtableEntry(litLen, entry, in.buffer, kLitLenRootBits);
        if (TotalBits(entry) > in.count) {
            status = InflateStatus::Truncated;
            break;
        }
        if (entry & kLiteral) {
            if (out == outEnd) {
                status = InflateStatus::Suspended;
                break;
            }
            in.DropEntry(entry);
            *out++ = static_cast<std::uint8_t>(Value(entry));
        } else if (entry & kExceptional) {
            if (entry & kEndOfBlock) {
                in.DropEntry(entry);
                endOfBlock = true;
            } else {
                status = ExceptionalStatus(entry);
            }
            break;
        } else {
            bits_ = in;
            out_ = out;
            status = CarefulMatch(entry);
            in = bits_;
            out = out_;
            if (status != InflateStatus::Ok) break;
        }
        if (!deflate64_ && in.end - in.next >= kFastInputRoom && outEnd - out >= kFastOutputRoom) break;
    }
    bits_ = in;
    out_ = out;
    return status;
}

// The rest of a match whose length entry `entry` starts the bit buffer.
InflateStatus InflateStream::CarefulMatch(std::uint32_t entry) {
    std::uint32_t length = BasePlusExtra(entry, bits_.buffer);
    bits_.DropEntry(entry);
    if (deflate64_ && length == kMaxMatch) {
        if (!bits_.GetBits(16, length)) return InflateStatus::Truncated;
        length += 3;
    }

    if (const InflateStatus status = DecodeEntry(distance_, kDistanceRootBits, entry); status != InflateStatus::Ok)
        return status;
    if (entry & kExceptional) return ExceptionalStatus(entry);
    const std::size_t matchDistance = BasePlusExtra(entry, bits_.buffer);
    bits_.DropEntry(entry);
    if (matchDistance > static_cast<std::size_t>(out_ - history_)) return InflateStatus::DistanceTooFar;
    pendingLength_ = length;
    pendingDistance_ = matchDistance;
    return CopyPending() ? InflateStatus::Ok : InflateStatus::Suspended;
}

InflateResult Inflate(std::span<std::uint8_t> output, std::span<const std::uint8_t> input, bool deflate64) {
    if (input.size() < 2) return {InflateStatus::Truncated, 0};
    const std::span<const std::uint8_t> pieces[] = {input};
    InflateStream stream(pieces, deflate64);
    std::uint8_t* out = output.data();
    InflateStatus status = stream.Decode(output.data(), out, output.data() + output.size());
    // The stream wants more room than the output has.
    if (status == InflateStatus::Suspended) status = InflateStatus::OutputFull;
    return {status, static_cast<std::size_t>(out - output.data())};
}

const char* InflateStatusName(InflateStatus status) {
    switch (status) {
    case InflateStatus::Ok: return "ok";
    case InflateStatus::Truncated: return "truncated";
    case InflateStatus::BadBlockType: return "bad block type";
    case InflateStatus::StoredLengthMismatch: return "stored length mismatch";
    case InflateStatus::OutputFull: return "output full";
    case InflateStatus::DistanceTooFar: return "distance too far back";
    case InflateStatus::OverSubscribedCode: return "over-subscribed code";
    case InflateStatus::IncompleteCode: return "incomplete code";
    case InflateStatus::RepeatWithoutLength: return "repeat without length";
    case InflateStatus::RepeatPastEnd: return "repeat past end";
    case InflateStatus::InvalidCode: return "invalid code";
    case InflateStatus::InvalidSymbol: return "invalid symbol";
    case InflateStatus::Suspended: return "suspended";
    }
    return "unknown";
}

}  // namespace lantrix
