// Bit input of the inflate: deflate data is read least significant bit first out of a 64-bit
// buffer. Only Inflate.cpp uses it.
//
// Two ways to top the buffer up share one invariant: the low `count` bits of `buffer` are the
// next bits of the stream, and any bit above them is either 0 or already the right stream bit.
// - RefillWord loads eight bytes at once; the fast loop uses it while the input lasts for it.
// - NeedBits takes one byte at a time and stops at the end of the input, so near the end `count`
//   says exactly how many real bits are left, and a code that needs more is refused as truncated.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace lantrix {

struct InflateBitReader {
    const std::uint8_t* next;  // first input byte not yet in the buffer
    const std::uint8_t* end;
    std::uint64_t buffer = 0;
    unsigned count = 0;  // valid bits in the buffer, at most 63

    static std::uint64_t ToLittleEndian64(std::uint64_t word) {
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
        return word;
    }
    static std::uint64_t LoadLittleEndian64(const std::uint8_t* p) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        return ToLittleEndian64(word);
    }

    // Needs end - next >= 8. Leaves 56 to 63 valid bits.
    void RefillWord() {
        buffer |= LoadLittleEndian64(next) << count;
        next += (63 - count) >> 3;
        count |= 56;
    }

    // Tops the buffer up to 56 valid bits, or as far as the input lasts.
    void NeedBits() {
        while (count < 56 && next != end) {
            buffer |= std::uint64_t{*next++} << count;
            count += 8;
        }
    }

    void DropBits(unsigned n) {
        buffer >>= n;
        count -= n;
    }
    // Consumes what a decoding-table entry (HuffmanTable.h) says: its low six bits.
    void DropEntry(std::uint32_t entry) {
        buffer >>= entry & 63;
        count -= entry & 63;
    }

    // The next n bits (n <= 32) as a number; false when the input ends first.
    bool GetBits(unsigned n, std::uint32_t& value) {
        if (count < n) NeedBits();
        if (count < n) return false;
        value = static_cast<std::uint32_t>(buffer & ((std::uint64_t{1} << n) - 1));
        DropBits(n);
        return true;
    }

    // Skips to the next byte boundary and hands whole buffered bytes back to the input, so a
    // stored block's bytes are read straight from it.
    void AlignToByte() {
        DropBits(count & 7);
        next -= count >> 3;
        buffer = 0;
        count = 0;
    }
};

}  // namespace lantrix
