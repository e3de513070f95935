// Decoding tables for the Huffman codes of deflate data. Only Inflate.cpp uses them.
//
// A table answers "which code do the next bits of the stream start with" with one look-up: the
// low `rootBits` bits of the bit buffer index the main table, and a code longer than that finds a
// link there to a subtable, indexed by the bits that follow. Every entry already says what the
// decoder does next, so the hot loop never looks at symbol numbers:
//
//   bits 0-5    bits the symbol consumes: its code plus the extra bits that follow it
//               (for a link: the number of index bits of the subtable). Kept lowest so that
//               the hot loop can shift the bit buffer by the entry itself.
//   bit 7       kRefusedSymbol
//   bits 8-11   length of the code alone (the extra bits start above it)
//   bits 12-15  kind flags, below
//   bits 16-31  value: the literal byte, the length or distance base, the code-length symbol,
//               or for a link the subtable's first index
#pragma once

#include <cstdint>
#include <span>

namespace lantrix::huffman {

constexpr std::uint32_t kLiteral = 0x8000;
constexpr std::uint32_t kExceptional = 0x4000;    // none of literal, length, distance: see below
constexpr std::uint32_t kSubtable = 0x2000;       // with kExceptional: a link to a subtable
constexpr std::uint32_t kEndOfBlock = 0x1000;     // with kExceptional: symbol 256
constexpr std::uint32_t kRefusedSymbol = 0x0080;  // with kExceptional: a symbol deflate never sends
// kExceptional alone marks bits that start no code at all (an incomplete code's gap).

constexpr unsigned kMaxCodeLength = 15;

// What one symbol decodes to, before its code is known: value, kind and extra-bit count.
constexpr std::uint32_t SymbolEntry(std::uint32_t value, std::uint32_t flags, std::uint32_t extraBits = 0) {
    return value << 16 | flags | extraBits;
}

constexpr unsigned TotalBits(std::uint32_t entry) { return entry & 63; }
constexpr unsigned CodeBits(std::uint32_t entry) { return (entry >> 8) & 15; }
constexpr std::uint32_t Value(std::uint32_t entry) { return entry >> 16; }

// Base plus extra bits of a length or distance entry, read from the bit buffer that starts with
// the entry's code.
constexpr std::uint32_t BasePlusExtra(std::uint32_t entry, std::uint64_t bits) {
    const std::uint64_t symbolBits = bits & ((std::uint64_t{1} << TotalBits(entry)) - 1);
    return Value(entry) + static_cast<std::uint32_t>(symbolBits >> CodeBits(entry));
}

// Reverses the low n bits of value (deflate sends Huffman codes highest bit first, everything
// else lowest bit first).
constexpr std::uint32_t ReverseBits(std::uint32_t value, unsigned n) {
    std::uint32_t reversed = 0;
    for (unsigned i = 0; i < n; ++i) {
        reversed = reversed << 1 | (value & 1);
        value >>= 1;
    }
    return reversed;
}

// Builds the table of the canonical code given by `lengths` (one per symbol, 0 = unused, at most
// 15) into `table`, whose size must hold 2^rootBits entries plus the subtables that any complete
// code of these symbols can need. `symbolEntries[s]` says what symbol s decodes to.
//
// The result tells complete from faulty codes:
//   0   complete: every bit pattern starts a code; the table is built
//   < 0 over-subscribed: more codes than the lengths leave room for; nothing is built
//   > 0 incomplete: some patterns start no code. Built only when no code is longer than
//       rootBits (gaps then decode as kExceptional entries); callers accept only the two
//       incomplete distance codes that deflate allows, which always qualify.
int BuildHuffman(std::span<std::uint32_t> table, unsigned rootBits, std::span<const std::uint8_t> lengths,
                 std::span<const std::uint32_t> symbolEntries);

}  // namespace lantrix::huffman
