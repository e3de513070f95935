// The alphabets of deflate data (RFC 1951 section 3.2.5 to 3.2.7) as decoding-table entries:
// what each literal/length, distance and code-length symbol stands for. Used by Inflate.cpp.
#pragma once

#include <array>
#include <cstdint>

#include "imaging/HuffmanTable.h"

namespace lantrix::deflate {

constexpr unsigned kLitLenSymbols = 288;   // 0-255 literals, 256 end of block, 257-287 lengths
constexpr unsigned kDistanceSymbols = 32;  // 30 and 31 only in the 64 KB variant
constexpr unsigned kCodeLengthSymbols = 19;
constexpr unsigned kEndOfBlockSymbol = 256;
constexpr unsigned kMaxMatch = 258;

// Order in which a dynamic block header stores the code-length code's lengths.
constexpr std::array<std::uint8_t, kCodeLengthSymbols> kCodeLengthOrder = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Length symbols 257-285: base and extra bits.
constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

// Distance symbols 0-31; 30 and 31 belong to the 64 KB variant.
constexpr std::array<std::uint16_t, kDistanceSymbols> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,   193,
    257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr std::array<std::uint8_t, kDistanceSymbols> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,
                                                                       4, 5, 5, 6, 6, 7, 7,  8,  8,  9,  9,
                                                                       10, 10, 11, 11, 12, 12, 13, 13, 14, 14};

constexpr std::array<std::uint32_t, kLitLenSymbols> MakeLitLenEntries() {
    using namespace huffman;
    std::array<std::uint32_t, kLitLenSymbols> entries{};
    for (unsigned s = 0; s < 256; ++s) entries[s] = SymbolEntry(s, kLiteral);
    entries[kEndOfBlockSymbol] = SymbolEntry(0, kExceptional | kEndOfBlock);
    for (unsigned i = 0; i < 29; ++i) entries[257 + i] = SymbolEntry(kLengthBase[i], 0, kLengthExtra[i]);
    entries[286] = entries[287] = SymbolEntry(0, kExceptional | kRefusedSymbol);
    return entries;
}

constexpr std::array<std::uint32_t, kDistanceSymbols> MakeDistanceEntries(bool deflate64) {
    using namespace huffman;
    std::array<std::uint32_t, kDistanceSymbols> entries{};
    for (unsigned s = 0; s < kDistanceSymbols; ++s) entries[s] = SymbolEntry(kDistanceBase[s], 0, kDistanceExtra[s]);
    if (!deflate64) entries[30] = entries[31] = SymbolEntry(0, kExceptional | kRefusedSymbol);
    return entries;
}

constexpr std::array<std::uint32_t, kCodeLengthSymbols> MakeCodeLengthEntries() {
    std::array<std::uint32_t, kCodeLengthSymbols> entries{};
    for (unsigned s = 0; s < kCodeLengthSymbols; ++s) entries[s] = huffman::SymbolEntry(s, 0);
    return entries;
}

inline constexpr auto kLitLenEntries = MakeLitLenEntries();
inline constexpr auto kDistanceEntries = MakeDistanceEntries(false);
inline constexpr auto kDistance64Entries = MakeDistanceEntries(true);
inline constexpr auto kCodeLengthEntries = MakeCodeLengthEntries();

// Main-table bits of each decoding table, and room for the subtables of any complete code.
// A subtable of 2^k entries under a prefix needs at least k + 1 codes to fill it, so 288
// literal/length symbols with an 11-bit root need at most 57 subtables of 16 (plus one of 4),
// and 32 distance symbols with an 8-bit root at most 4 subtables of 128.
constexpr unsigned kLitLenRootBits = 11;
constexpr unsigned kDistanceRootBits = 8;
constexpr unsigned kCodeLengthRootBits = 7;  // code-length codes are at most 7 bits long
constexpr unsigned kLitLenTableSize = (1u << kLitLenRootBits) + 57 * 16 + 4;
constexpr unsigned kDistanceTableSize = (1u << kDistanceRootBits) + 4 * 128;
constexpr unsigned kCodeLengthTableSize = 1u << kCodeLengthRootBits;

}  // namespace lantrix::deflate
