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
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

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
};

struct InflateResult {
    InflateStatus status = InflateStatus::Ok;
    std::size_t written = 0;  // bytes produced from output[0]; the rest of output is untouched

    // True exactly when the final block was decoded without error.
    explicit operator bool() const { return status == InflateStatus::Ok; }
};

InflateResult Inflate(std::span<std::uint8_t> output, std::span<const std::uint8_t> input, bool deflate64 = false);

// A short English name of a status ("truncated", "output full"...), for logs and test output.
const char* InflateStatusName(InflateStatus status);

}  // namespace lantrix
