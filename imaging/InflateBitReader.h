// Bit input of the inflate: deflate data is read least significant bit first out of a 64-bit
// buffer. Only Inflate.cpp uses it.
//
// Two ways to top the buffer up share one invariant: the low `count` bits of `buffer` are the
// next bits of the stream, and any bit above them is either 0 or already the right stream bit.
// - RefillWord loads eight bytes at once; it needs eight bytes left in the current piece.
// - NeedBits tops up by words while the current piece lasts for one, then byte by byte, going on
//   into the next piece of the input, and stops at the end of the last one: near the end `count`
//   says exactly how many real bits are left, and a code that needs more is refused as truncated.
// The input may come in pieces (the IDAT chunks of a PNG); `next` and `end` bound the current
// one, and only bytes of the current piece are ever loaded ahead, so bits above `count` never
// come from past a piece's end.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

namespace lantrix {

struct InflateBitReader {
    const std::uint8_t* next;  // first input byte not yet in the buffer
    const std::uint8_t* end;   // end of the current piece
    std::uint64_t buffer = 0;
    unsigned count = 0;  // valid bits in the buffer, at most 63
    // The pieces after the current one.
    const std::span<const std::uint8_t>* morePieces = nullptr;
    const std::span<const std::uint8_t>* piecesEnd = nullptr;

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

    // Moves on to the next piece that holds bytes; false at the end of the input.
    bool NextPiece() {
        while (morePieces != piecesEnd) {
            const std::span<const std::uint8_t> piece = *morePieces++;
            if (!piece.empty()) {
                next = piece.data();
                end = piece.data() + piece.size();
                return true;
            }
        }
        return false;
    }

    // Tops the buffer up to at least 56 valid bits, or as far as the input lasts.
    void NeedBits() {
        if (end - next >= 8) {
            RefillWord();
            return;
        }
        while (count < 56) {
            if (next == end && !NextPiece()) return;
            buffer |= std::uint64_t{*next++} << count;
            count += 8;
        }
    }

    // True when no input byte is left beyond those in the buffer.
    bool AtEnd() const {
        if (next != end) return false;
        for (const std::span<const std::uint8_t>* piece = morePieces; piece != piecesEnd; ++piece)
            if (!piece->empty()) return false;
        return true;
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

    // Skips to the next byte boundary (the rest of a partly read byte).
    void AlignToByte() { DropBits(count & 7); }
};

}  // namespace lantrix
