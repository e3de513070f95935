// The image library's own inflate: decompresses a zlib stream (RFC 1950 framing around RFC 1951
// deflate data) into an output buffer that the caller has sized in advance.
//
// The PNG reader calls it for the image data whenever zlib is missing or refuses the stream, so
// it faces hostile input: it reads only inside `input`, writes only inside `output`, makes
// progress on every step, and stops at the first fault with a result that names it.
//
// It is lenient about the framing and strict about the deflate data:
// - the two header bytes are skipped unexamined and the Adler-32 trailer is never read; whatever
//   follows the final block is ignored, and so is output room left over after it;
// - a Huffman code must fill its code space exactly, except the two incomplete distance codes
//   deflate allows (one code of one bit, or no code at all);
// - length symbols 286 and 287 are refused, and distance symbols 30 and 31 too unless the 64 KB
//   variant is asked for;
// - a stream that needs one bit more than `input` holds is refused as truncated.
//
// `deflate64` switches on the 64 KB-window variant of deflate: distance symbols 30 and 31 copy
// from 32769 + 14 bits and 49153 + 14 bits back, and a match whose length works out to 258 takes
// its length from the next 16 bits plus 3 instead. The PNG reader never uses it.
//
//     std::vector<std::uint8_t> raw(expectedSize);
//     if (const InflateResult r = Inflate(raw, idat); !r) fail(InflateStatusName(r.status));
//
// InflateStream decodes the same data piece by piece: its input may come in several pieces
// (the IDAT chunks of a PNG, read where they lie), and it writes into a window that the caller
// empties as it goes, so a picture is decoded a band of rows at a time and the whole
// decompressed data never exists at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "imaging/InflateBitReader.h"

namespace lantrix {

enum class InflateStatus : std::uint8_t {
    Ok,                    // the final block was decoded
    Truncated,             // the stream needs bits past the end of the input
    BadBlockType,          // block type 3
    StoredLengthMismatch,  // a stored block's LEN is not the complement of its NLEN
    OutputFull,            // a literal, copy or stored block reaches past the end of the output
    DistanceTooFar,        // a copy from before the start of the output
    OverSubscribedCode,    // code lengths with more codes than room for them
    IncompleteCode,        // code lengths that leave bit patterns unused
    RepeatWithoutLength,   // code-length repeat (symbol 16) with no length before it
    RepeatPastEnd,         // a code-length repeat that runs past the lengths the header counts
    InvalidCode,           // bits that start no code of the current table
    InvalidSymbol,         // a symbol deflate never sends: length 286 or 287, distance 30 or 31
    Suspended,             // InflateStream only: the window is full and more output follows
};

struct InflateResult {
    InflateStatus status = InflateStatus::Ok;
    std::size_t written = 0;  // bytes produced from output[0]; the rest of output is untouched

    // True exactly when the final block was decoded without error.
    explicit operator bool() const { return status == InflateStatus::Ok; }
};

// Bytes past `written` keep what they held, except that up to 32 bytes right after it may hold
// scratch of the wide match copies.
InflateResult Inflate(std::span<std::uint8_t> output, std::span<const std::uint8_t> input, bool deflate64 = false);

namespace inflate_detail {
struct Tables;
}

class InflateStream {
public:
    // How far back a match of the standard format reaches: what a window must keep.
    static constexpr std::size_t kHistory = 32768;
    // How far beyond a match's end the wide copies may write; they stay below Decode's limit.
    static constexpr std::size_t kCopyOvershoot = 32;

    // `input`: the zlib stream in pieces, in order (empty pieces are allowed). The pieces are read
    // in place and must outlive the stream.
    explicit InflateStream(std::span<const std::span<const std::uint8_t>> input, bool deflate64 = false);
    ~InflateStream();
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;

    // Decodes from `out` on, up to `limit`: Ok when the final block has ended, Suspended when the
    // output reached `limit` with more to come (call again with room: `out` moved back together
    // with the history), or the fault. Matches reach back at most to `history`: the caller keeps
    // the last kHistory bytes before `out` (or all output so far) in front of it. After a fault
    // every call answers the fault again.
    InflateStatus Decode(std::uint8_t* history, std::uint8_t*& out, std::uint8_t* limit);

private:
    enum class State : std::uint8_t { Header, BlockHeader, Stored, Huffman, Done, Failed };

    InflateStatus Run();
    InflateStatus StoredBlock();
    InflateStatus DynamicTables();
    InflateStatus HuffmanBlock();
    InflateStatus FastLoop(bool& endOfBlock);
    InflateStatus CarefulLoop(bool& endOfBlock);
    InflateStatus CarefulMatch(std::uint32_t entry);
    InflateStatus DecodeEntry(const std::uint32_t* table, unsigned rootBits, std::uint32_t& entry);
    // Copies what fits of the pending match; false when the window filled first.
    bool CopyPending();
    std::size_t outputLeft() const { return static_cast<std::size_t>(outEnd_ - out_); }

    InflateBitReader bits_;
    std::unique_ptr<inflate_detail::Tables> tables_;
    const std::uint32_t* litLen_ = nullptr;
    const std::uint32_t* distance_ = nullptr;
    std::uint8_t* history_ = nullptr;
    std::uint8_t* out_ = nullptr;
    std::uint8_t* outEnd_ = nullptr;
    State state_ = State::Header;
    InflateStatus failure_ = InflateStatus::Ok;
    bool finalBlock_ = false;
    const bool deflate64_;
    std::size_t storedLeft_ = 0;
    std::size_t pendingLength_ = 0;
    std::size_t pendingDistance_ = 0;
};

// A short English name of a status ("truncated", "output full"...), for logs and test output.
const char* InflateStatusName(InflateStatus status);

}  // namespace lantrix
