// The inflate of the image library (see Inflate.h for what it accepts and refuses).
//
// Layout of the work: Run() reads block headers; a stored block is copied straight from the
// input; a Huffman block first runs FastLoop(), which decodes while two words of input and a
// longest match's room of output remain (no bounds to check on the way but the copy distance),
// and finishes in CarefulLoop(), which checks every bit and byte.
#include "imaging/Inflate.h"

#include <array>
#include <cstring>

#include "imaging/DeflateAlphabet.h"
#include "imaging/HuffmanTable.h"
#include "imaging/InflateBitReader.h"

namespace lantrix {
namespace {

using namespace huffman;
using namespace deflate;

constexpr std::size_t kZlibHeaderBytes = 2;
constexpr std::uint32_t kLitLenMask = (1u << kLitLenRootBits) - 1;
constexpr std::uint32_t kDistanceMask = (1u << kDistanceRootBits) - 1;

// The fast loop writes matches in words of 8 and 16 bytes, and may write up to this many bytes
// past a match's end; it keeps that much room beyond a longest match.
constexpr std::size_t kCopyOvershoot = 32;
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

// 8 mod d for the short distances d = 1..7 (no division in the hot loop).
constexpr std::array<std::uint8_t, 8> kShortDistanceShift = {0, 0, 0, 2, 0, 3, 2, 1};
// Multipliers that repeat a d-byte unit across 8 bytes: 1 + 2^(8d) + 2^(16d) + ...
constexpr std::array<std::uint64_t, 8> kShortDistanceRepeat = {
    0, 0x0101010101010101, 0x0001000100010001, 0x0001000001000001, 0x0000000100000001,
    0x0000010000000001, 0x0001000000000001, 0x0100000000000001};

// Copies a match of `length` bytes from `distance` bytes back (distance >= 1, both inside the
// output) and returns the new end. May write up to kCopyOvershoot bytes beyond the match.
std::uint8_t* CopyMatchFast(std::uint8_t* out, std::size_t distance, std::size_t length) {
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
        do {
            CopyWords<8>(out, from);
            out += 8;
            from += 8;
        } while (out < end);
    } else {
        // A period d below 8 bytes: the eight bytes at `out` are the d bytes at `from` over and
        // over, and each next eight are the same pattern moved on by r = 8 mod d bytes. Build
        // the pattern in a register and store it, with no reads of what was just written.
        const std::uint64_t unit = InflateBitReader::LoadLittleEndian64(from) & ((std::uint64_t{1} << (8 * distance)) - 1);
        std::uint64_t pattern = unit * kShortDistanceRepeat[distance];
        const unsigned r = 8 * kShortDistanceShift[distance];
        const unsigned back = 8 * static_cast<unsigned>(distance) - r;
        do {
            const std::uint64_t bytes = InflateBitReader::ToLittleEndian64(pattern);
            std::memcpy(out, &bytes, 8);
            pattern = (pattern >> r) | (pattern << back);
            out += 8;
        } while (out < end);
    }
    return end;
}

class Decoder {
public:
    Decoder(std::span<std::uint8_t> output, std::span<const std::uint8_t> input, bool deflate64)
        : outBegin_(output.data()),
          out_(output.data()),
          outEnd_(output.data() + output.size()),
          bits_{input.data() + kZlibHeaderBytes, input.data() + input.size()},
          deflate64_(deflate64) {}

    InflateStatus Run();
    std::size_t written() const { return static_cast<std::size_t>(out_ - outBegin_); }

private:
    InflateStatus StoredBlock();
    InflateStatus DynamicTables();
    InflateStatus HuffmanBlock(const std::uint32_t* litLen, const std::uint32_t* distance);
    InflateStatus FastLoop(const std::uint32_t* litLen, const std::uint32_t* distance, bool& endOfBlock);
    InflateStatus CarefulLoop(const std::uint32_t* litLen, const std::uint32_t* distance);
    InflateStatus DecodeEntry(const std::uint32_t* table, unsigned rootBits, std::uint32_t& entry);
    std::size_t outputLeft() const { return static_cast<std::size_t>(outEnd_ - out_); }

    std::uint8_t* const outBegin_;
    std::uint8_t* out_;
    std::uint8_t* const outEnd_;
    InflateBitReader bits_;
    const bool deflate64_;
    std::array<std::uint32_t, kLitLenTableSize> litLen_;
    std::array<std::uint32_t, kDistanceTableSize> distance_;
};

// Block header (RFC 1951 section 3.2.3): BFINAL (1 bit), then BTYPE (2 bits): 0 stored,
// 1 fixed Huffman codes, 2 dynamic Huffman codes, 3 reserved.
InflateStatus Decoder::Run() {
    for (;;) {
        std::uint32_t header;
        if (!bits_.GetBits(3, header)) return InflateStatus::Truncated;
        InflateStatus status;
        switch (header >> 1) {
        case 0:
            status = StoredBlock();
            break;
        case 1: {
            const FixedCodeTables& fixed = FixedTables(deflate64_);
            status = HuffmanBlock(fixed.litLen.data(), fixed.distance.data());
            break;
        }
        case 2:
            status = DynamicTables();
            if (status == InflateStatus::Ok) status = HuffmanBlock(litLen_.data(), distance_.data());
            break;
        default:
            return InflateStatus::BadBlockType;
        }
        if (status != InflateStatus::Ok) return status;
        if (header & 1) return InflateStatus::Ok;
    }
}

// Stored block (section 3.2.4): the rest of the current byte is skipped; LEN and NLEN (16 bits
// each, NLEN the one's complement of LEN) follow, then LEN bytes of data. LEN may be 0 (zlib's
// flushes write such blocks), also with the output already full.
InflateStatus Decoder::StoredBlock() {
    bits_.AlignToByte();
    const std::uint8_t* in = bits_.next;
    if (bits_.end - in < 4) return InflateStatus::Truncated;
    const std::size_t length = in[0] | in[1] << 8;
    const std::size_t complement = in[2] | in[3] << 8;
    in += 4;
    if (length != (~complement & 0xFFFF)) return InflateStatus::StoredLengthMismatch;
    if (length > static_cast<std::size_t>(bits_.end - in)) return InflateStatus::Truncated;
    if (length > outputLeft()) return InflateStatus::OutputFull;
    if (length != 0) std::memcpy(out_, in, length);
    out_ += length;
    bits_.next = in + length;
    return InflateStatus::Ok;
}

// Dynamic block header (section 3.2.7): HLIT + 257 literal/length lengths and HDIST + 1
// distance lengths, coded with a code-length code whose HCLEN + 4 lengths (3 bits each, in
// kCodeLengthOrder) come first. Symbols 0-15 are lengths; 16 repeats the previous length 3-6
// times, 17 and 18 write 3-10 and 11-138 zeros.
InflateStatus Decoder::DynamicTables() {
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
    if (const int built = BuildHuffman(litLen_, kLitLenRootBits, litLenLengths, kLitLenEntries))
        return built < 0 ? InflateStatus::OverSubscribedCode : InflateStatus::IncompleteCode;

    // Of the incomplete distance codes, RFC 1951 allows one code of one bit, and none at all
    // (a block of literals only).
    const std::span<const std::uint8_t> distanceLengths(lengths.data() + litLenCount, distanceCount);
    const int built = BuildHuffman(distance_, kDistanceRootBits, distanceLengths,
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
    return InflateStatus::Ok;
}

InflateStatus Decoder::HuffmanBlock(const std::uint32_t* litLen, const std::uint32_t* distance) {
    // The 64 KB variant is rare and takes the careful path only.
    if (!deflate64_) {
        bool endOfBlock = false;
        const InflateStatus status = FastLoop(litLen, distance, endOfBlock);
        if (status != InflateStatus::Ok || endOfBlock) return status;
    }
    return CarefulLoop(litLen, distance);
}

// Symbols (section 3.2.5): 0-255 literal bytes, 256 end of block, 257-285 a match length
// (base + extra bits) followed by a distance symbol (base + extra bits). A match copies from
// that far back in the output and may overlap itself.
//
// A word refill leaves at least 56 bits: enough for three literals (15 bits each), or one
// length (15 + 5) with its distance (15 + 13). A refill only adds bits above the valid ones,
// so an entry looked up before it stays right; each symbol is therefore looked up once, and
// the next symbol's look-up is already under way while a match is copied. Every bit used is
// real input and every write has room, so only distances need checking here.
InflateStatus Decoder::FastLoop(const std::uint32_t* litLen, const std::uint32_t* distance, bool& endOfBlock) {
    if (bits_.end - bits_.next < kFastInputRoom || outEnd_ - out_ < kFastOutputRoom) return InflateStatus::Ok;
    // Locals, so that the compiler keeps them in registers: it must assume that a byte written
    // through `out` may change any member.
    InflateBitReader in = bits_;
    std::uint8_t* out = out_;
    std::uint8_t* const outBegin = outBegin_;
    std::uint8_t* const outEnd = outEnd_;
    InflateStatus status = InflateStatus::Ok;
    in.RefillWord();
    std::uint32_t entry = litLen[in.buffer & kLitLenMask];
    // Each pass refills at most twice, so it needs two words of input ahead.
    while (in.end - in.next >= kFastInputRoom && outEnd - out >= kFastOutputRoom) {
        if (entry & kLiteral) {
            in.DropEntry(entry);
            *out++ = static_cast<std::uint8_t>(Value(entry));
            entry = litLen[in.buffer & kLitLenMask];
            if (entry & kLiteral) {
                in.DropEntry(entry);
                *out++ = static_cast<std::uint8_t>(Value(entry));
                entry = litLen[in.buffer & kLitLenMask];
                if (entry & kLiteral) {
                    in.DropEntry(entry);
                    *out++ = static_cast<std::uint8_t>(Value(entry));
                    in.RefillWord();
                    entry = litLen[in.buffer & kLitLenMask];
                    continue;
                }
            }
            in.RefillWord();
        }
        if (entry & kExceptional) [[unlikely]] {
            if (entry & kSubtable) entry = SubtableEntry(litLen, entry, in.buffer, kLitLenRootBits);
            if (entry & kLiteral) {
                in.DropEntry(entry);
                *out++ = static_cast<std::uint8_t>(Value(entry));
                in.RefillWord();
                entry = litLen[in.buffer & kLitLenMask];
                continue;
            }
            if (entry & kExceptional) {
                in.DropEntry(entry);
                if (entry & kEndOfBlock) {
                    endOfBlock = true;
                } else {
                    status = ExceptionalStatus(entry);
                }
                break;
            }
        }
        const std::uint32_t length = BasePlusExtra(entry, in.buffer);
        in.DropEntry(entry);

        entry = distance[in.buffer & kDistanceMask];
        if (entry & kExceptional) [[unlikely]] {
            if (entry & kSubtable) entry = SubtableEntry(distance, entry, in.buffer, kDistanceRootBits);
            if (entry & kExceptional) {
                status = ExceptionalStatus(entry);
                break;
            }
        }
        const std::uint32_t matchDistance = BasePlusExtra(entry, in.buffer);
        in.DropEntry(entry);
        if (matchDistance > out - outBegin) {
            status = InflateStatus::DistanceTooFar;
            break;
        }
        in.RefillWord();
        entry = litLen[in.buffer & kLitLenMask];
        out = CopyMatchFast(out, matchDistance, length);
    }
    bits_ = in;
    out_ = out;
    return status;
}

// One symbol's entry, with every needed bit checked against the end of the input.
InflateStatus Decoder::DecodeEntry(const std::uint32_t* table, unsigned rootBits, std::uint32_t& entry) {
    bits_.NeedBits();
    entry = table[bits_.buffer & ((1u << rootBits) - 1)];
    if (entry & kSubtable) entry = SubtableEntry(table, entry, bits_.buffer, rootBits);
    return TotalBits(entry) > bits_.count ? InflateStatus::Truncated : InflateStatus::Ok;
}

InflateStatus Decoder::CarefulLoop(const std::uint32_t* litLen, const std::uint32_t* distance) {
    for (;;) {
        std::uint32_t entry;
        if (const InflateStatus status = DecodeEntry(litLen, kLitLenRootBits, entry); status != InflateStatus::Ok)
            return status;
        if (entry & kLiteral) {
            if (out_ == outEnd_) return InflateStatus::OutputFull;
            bits_.DropEntry(entry);
            *out_++ = static_cast<std::uint8_t>(Value(entry));
            continue;
        }
        if (entry & kExceptional) {
            if (!(entry & kEndOfBlock)) return ExceptionalStatus(entry);
            bits_.DropEntry(entry);
            return InflateStatus::Ok;
        }
        std::uint32_t length = BasePlusExtra(entry, bits_.buffer);
        bits_.DropEntry(entry);
        if (deflate64_ && length == kMaxMatch) {
            if (!bits_.GetBits(16, length)) return InflateStatus::Truncated;
            length += 3;
        }

        if (const InflateStatus status = DecodeEntry(distance, kDistanceRootBits, entry); status != InflateStatus::Ok)
            return status;
        if (entry & kExceptional) return ExceptionalStatus(entry);
        const std::size_t matchDistance = BasePlusExtra(entry, bits_.buffer);
        bits_.DropEntry(entry);
        if (matchDistance > written()) return InflateStatus::DistanceTooFar;
        if (length > outputLeft()) return InflateStatus::OutputFull;
        const std::uint8_t* from = out_ - matchDistance;
        if (matchDistance >= length) {
            std::memcpy(out_, from, length);
            out_ += length;
        } else {
            for (std::uint32_t i = 0; i < length; ++i) *out_++ = *from++;
        }
    }
}

}  // namespace

InflateResult Inflate(std::span<std::uint8_t> output, std::span<const std::uint8_t> input, bool deflate64) {
    if (input.size() < kZlibHeaderBytes) return {InflateStatus::Truncated, 0};
    Decoder decoder(output, input, deflate64);
    const InflateStatus status = decoder.Run();
    return {status, decoder.written()};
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
    }
    return "unknown";
}

}  // namespace lantrix
