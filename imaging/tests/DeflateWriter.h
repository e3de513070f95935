// A tiny deflate writer for the inflate tests: it builds exactly the stream a case needs, bit by
// bit, including streams no compressor would make (bad lengths, refused symbols, odd codes).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

#include "imaging/DeflateAlphabet.h"

namespace lantrix::test {

// A canonical Huffman code given by its code lengths (RFC 1951 section 3.2.2).
struct CanonicalCode {
    std::vector<std::uint8_t> lengths;
    std::vector<std::uint32_t> codes;

    explicit CanonicalCode(std::vector<std::uint8_t> codeLengths) : lengths(std::move(codeLengths)) {
        unsigned count[16] = {};
        for (auto length : lengths) ++count[length];
        count[0] = 0;
        std::uint32_t next[16] = {};
        std::uint32_t code = 0;
        for (unsigned bits = 1; bits < 16; ++bits) {
            code = (code + count[bits - 1]) << 1;
            next[bits] = code;
        }
        codes.resize(lengths.size());
        for (std::size_t s = 0; s < lengths.size(); ++s)
            if (lengths[s] != 0) codes[s] = next[lengths[s]]++;
    }
};

// Lengths of the fixed literal/length code and of the code-length code the writer uses for
// dynamic headers (13 codes of 4 bits and 6 of 5 bits: complete).
inline std::vector<std::uint8_t> FixedLitLenLengths() {
    std::vector<std::uint8_t> lengths(288);
    for (unsigned s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    return lengths;
}
inline std::vector<std::uint8_t> WriterCodeLengthLengths() {
    std::vector<std::uint8_t> lengths(19, 4);
    for (unsigned s = 13; s < 19; ++s) lengths[s] = 5;
    return lengths;
}

class DeflateWriter {
public:
    // Deflate data is preceded by a two-byte zlib header (the inflate skips it unread).
    DeflateWriter() : bytes_{0x78, 0x9C} {}

    DeflateWriter& Bits(std::uint32_t value, unsigned count) {
        for (unsigned i = 0; i < count; ++i) PutBit((value >> i) & 1);
        return *this;
    }
    // Huffman codes go highest bit first.
    DeflateWriter& Code(std::uint32_t code, unsigned length) {
        for (unsigned i = length; i-- > 0;) PutBit((code >> i) & 1);
        return *this;
    }
    DeflateWriter& Symbol(const CanonicalCode& code, unsigned symbol) {
        return Code(code.codes.at(symbol), code.lengths.at(symbol));
    }
    DeflateWriter& AlignToByte() {
        while (bitCount_ != 0) PutBit(0);
        return *this;
    }
    DeflateWriter& Bytes(std::span<const std::uint8_t> data) {
        AlignToByte();
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        return *this;
    }
    DeflateWriter& Bytes(std::initializer_list<std::uint8_t> data) { return Bytes(std::span(data.begin(), data.size())); }

    DeflateWriter& BlockHeader(bool final, unsigned type) { return Bits(final, 1).Bits(type, 2); }

    // A stored block with the given LEN and NLEN, then `data`.
    DeflateWriter& StoredBlock(bool final, std::uint16_t len, std::uint16_t nlen, std::span<const std::uint8_t> data) {
        BlockHeader(final, 0).AlignToByte();
        return Bytes({std::uint8_t(len), std::uint8_t(len >> 8), std::uint8_t(nlen), std::uint8_t(nlen >> 8)}).Bytes(data);
    }
    DeflateWriter& StoredBlock(bool final, std::span<const std::uint8_t> data) {
        const auto len = static_cast<std::uint16_t>(data.size());
        return StoredBlock(final, len, static_cast<std::uint16_t>(~len), data);
    }

    // Fixed-code symbols: any literal/length symbol 0-287 and any distance symbol 0-31.
    DeflateWriter& FixedSymbol(unsigned symbol) {
        static const CanonicalCode fixed(FixedLitLenLengths());
        return Symbol(fixed, symbol);
    }
    DeflateWriter& FixedDistanceSymbol(unsigned symbol) { return Code(symbol, 5); }
    DeflateWriter& FixedLiterals(std::initializer_list<std::uint8_t> literals) {
        for (auto byte : literals) FixedSymbol(byte);
        return *this;
    }

    // Length 3-258 and distance 1-32768 as symbol plus extra bits, with the given codes.
    DeflateWriter& Length(unsigned length, const CanonicalCode* code = nullptr) {
        unsigned i = 28;
        while (deflate::kLengthBase[i] > length) --i;
        code ? Symbol(*code, 257 + i) : FixedSymbol(257 + i);
        return Bits(length - deflate::kLengthBase[i], deflate::kLengthExtra[i]);
    }
    DeflateWriter& Distance(unsigned distance, const CanonicalCode* code = nullptr) {
        unsigned d = 29;
        while (deflate::kDistanceBase[d] > distance) --d;
        code ? Symbol(*code, d) : FixedDistanceSymbol(d);
        return Bits(distance - deflate::kDistanceBase[d], deflate::kDistanceExtra[d]);
    }
    DeflateWriter& FixedMatch(unsigned length, unsigned distance) { return Length(length).Distance(distance); }
    DeflateWriter& FixedEndOfBlock() { return FixedSymbol(256); }

    // A dynamic block header for the given code lengths (at least 257 and 1), each length sent
    // as itself with the writer's code-length code.
    DeflateWriter& DynamicHeader(bool final, const std::vector<std::uint8_t>& litLen,
                                 const std::vector<std::uint8_t>& distance) {
        std::vector<std::pair<unsigned, unsigned>> sequence;
        for (auto length : litLen) sequence.push_back({length, 0});
        for (auto length : distance) sequence.push_back({length, 0});
        return DynamicHeaderRaw(final, unsigned(litLen.size()), unsigned(distance.size()), WriterCodeLengthLengths(),
                                sequence);
    }

    // A dynamic block header written as told: the counts, the code-length code's lengths (19,
    // in symbol order), then code-length symbols with their extra-bit values.
    DeflateWriter& DynamicHeaderRaw(bool final, unsigned litLenCount, unsigned distanceCount,
                                    const std::vector<std::uint8_t>& codeLengthLengths,
                                    const std::vector<std::pair<unsigned, unsigned>>& sequence) {
        BlockHeader(final, 2).Bits(litLenCount - 257, 5).Bits(distanceCount - 1, 5).Bits(19 - 4, 4);
        for (unsigned j = 0; j < 19; ++j) Bits(codeLengthLengths[deflate::kCodeLengthOrder[j]], 3);
        const CanonicalCode code(codeLengthLengths);
        for (auto [symbol, extra] : sequence) {
            Symbol(code, symbol);
            if (symbol == 16) Bits(extra, 2);
            if (symbol == 17) Bits(extra, 3);
            if (symbol == 18) Bits(extra, 7);
        }
        return *this;
    }

    // The stream so far, its last byte padded with zero bits.
    std::vector<std::uint8_t> Finish() const { return bytes_; }

private:
    void PutBit(unsigned bit) {
        if (bitCount_ == 0) bytes_.push_back(0);
        bytes_.back() |= static_cast<std::uint8_t>(bit << bitCount_);
        bitCount_ = (bitCount_ + 1) & 7;
    }

    std::vector<std::uint8_t> bytes_;
    unsigned bitCount_ = 0;
};

}  // namespace lantrix::test
