// Builds the decoding tables described in HuffmanTable.h from a list of code lengths.
#include "imaging/HuffmanTable.h"

#include <array>
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>

namespace lantrix::huffman {
namespace {

constexpr std::size_t kMaxSymbols = 288;

std::uint32_t WithCode(std::uint32_t symbolEntry, unsigned codeLength) {
    // The symbol entry carries its extra-bit count in the "total" field; add the code to it.
    return symbolEntry + codeLength + (codeLength << 8);
}

std::uint32_t Link(std::size_t subtableStart, unsigned subtableBits) {
    return static_cast<std::uint32_t>(subtableStart) << 16 | kExceptional | kSubtable | subtableBits;
}

// Entry for bits that start no code; it claims the bits that identify the gap, so that a stream
// cut off there reads as cut off rather than as a bad code.
std::uint32_t Gap(unsigned identifyingBits) { return kExceptional | identifyingBits | identifyingBits << 8; }

// Reverses the low n bits of a code (n <= 15) with two look-ups of reversed bytes.
constexpr std::array<std::uint8_t, 256> MakeReversedBytes() {
    std::array<std::uint8_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b) table[b] = static_cast<std::uint8_t>(ReverseBits(b, 8));
    return table;
}
constexpr auto kReversedBytes = MakeReversedBytes();

std::uint16_t ReverseCode(std::uint32_t code, unsigned n) {
    const unsigned reversed16 = kReversedBytes[code & 255] << 8 | kReversedBytes[(code >> 8) & 255];
    return static_cast<std::uint16_t>(reversed16 >> (16 - n));
}

}  // namespace

int BuildHuffman(std::span<std::uint32_t> table, unsigned rootBits, std::span<const std::uint8_t> lengths,
                 std::span<const std::uint32_t> symbolEntries) {
    // Kraft's sum, counted in units of the longest possible code: `left` is the code space still
    // free after all codes up to each length are placed.
    // Counted in four interleaved tallies: most lengths repeat the one before, and one tally
    // would make every count wait for the previous one.
    std::array<std::array<unsigned, 16>, 4> tallies{};
    std::size_t at = 0;
    for (; at + 4 <= lengths.size(); at += 4)
        for (std::size_t k = 0; k < 4; ++k) ++tallies[k][lengths[at + k] & 15];
    for (; at < lengths.size(); ++at) ++tallies[0][lengths[at] & 15];
    std::array<unsigned, kMaxCodeLength + 1> count{};
    for (unsigned length = 1; length <= kMaxCodeLength; ++length)
        count[length] = tallies[0][length] + tallies[1][length] + tallies[2][length] + tallies[3][length];
    int left = 1;
    unsigned maxLength = 0;
    for (unsigned length = 1; length <= kMaxCodeLength; ++length) {
        left = left * 2 - static_cast<int>(count[length]);
        if (left < 0) return left;
        if (count[length] != 0) maxLength = length;
    }
    if (left > 0 && maxLength > rootBits) return left;

    // Canonical codes: within one length, codes count up in symbol order; each length starts
    // where the shorter ones left off. Sorting the symbols by (length, symbol) lists the codes
    // in increasing order, so codes that share their first rootBits bits sit side by side.
    std::array<std::uint32_t, kMaxCodeLength + 1> nextCode{};
    std::array<unsigned, kMaxCodeLength + 2> firstSorted{};
    std::uint32_t code = 0;
    for (unsigned length = 1; length <= kMaxCodeLength; ++length) {
        code = (code + count[length - 1]) << 1;
        nextCode[length] = code;
        firstSorted[length + 1] = firstSorted[length] + count[length];
    }
    // Filled up to `codes` below; nothing past that is read.
    std::array<std::uint16_t, kMaxSymbols> sortedSymbol;
    std::array<std::uint16_t, kMaxSymbols> reversedCode;
    std::array<std::uint8_t, kMaxSymbols> sortedLength;
    std::array<unsigned, kMaxCodeLength + 2> fill = firstSorted;
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
        const unsigned length = lengths[symbol];
        if (length == 0) continue;
        const unsigned slot = fill[length]++;
        sortedSymbol[slot] = static_cast<std::uint16_t>(symbol);
        sortedLength[slot] = static_cast<std::uint8_t>(length);
        reversedCode[slot] = ReverseCode(nextCode[length]++, length);
    }
    const unsigned codes = firstSorted[kMaxCodeLength + 1];

    // Codes that fit the main table fill every slot whose low bits are the code. Built by
    // doubling: with the table 2^L entries long, each code of length L takes exactly one slot,
    // and copying the table onto its own end repeats every shorter code where it belongs.
    const std::size_t rootSize = std::size_t{1} << rootBits;
    table[0] = Gap(maxLength);  // stays only where an incomplete code leaves a gap
    std::size_t size = 1;
    unsigned slot = 0;
    for (unsigned length = 1; length <= std::min(maxLength, rootBits); ++length) {
        std::memcpy(&table[size], &table[0], size * sizeof table[0]);
        size *= 2;
        for (; slot < codes && sortedLength[slot] == length; ++slot)
            table[reversedCode[slot]] = WithCode(symbolEntries[sortedSymbol[slot]], length);
    }
    for (; size < rootSize; size *= 2) std::memcpy(&table[size], &table[0], size * sizeof table[0]);

    // Longer codes go to subtables, one per group of codes with the same first rootBits bits.
    // The group's last code is its longest, and sets the subtable's size.
    std::size_t nextFree = rootSize;
    const std::uint32_t rootMask = static_cast<std::uint32_t>(rootSize - 1);
    while (slot < codes) {
        const std::uint32_t prefix = reversedCode[slot] & rootMask;
        unsigned groupEnd = slot;
        while (groupEnd < codes && (reversedCode[groupEnd] & rootMask) == prefix) ++groupEnd;
        const unsigned subtableBits = sortedLength[groupEnd - 1] - rootBits;
        const std::size_t subtableSize = std::size_t{1} << subtableBits;
        if (nextFree + subtableSize > table.size()) return INT_MIN;  // capacity below the proven bound
        table[prefix] = Link(nextFree, subtableBits);
        for (; slot < groupEnd; ++slot) {
            const unsigned length = sortedLength[slot];
            const std::uint32_t entry = WithCode(symbolEntries[sortedSymbol[slot]], length);
            const std::size_t step = std::size_t{1} << (length - rootBits);
            for (std::size_t i = reversedCode[slot] >> rootBits; i < subtableSize; i += step) table[nextFree + i] = entry;
        }
        nextFree += subtableSize;
    }
    return left;
}

}  // namespace lantrix::huffman
