// GIF's LZW decoding (see GifLzw.h).
#include "imaging/GifLzw.h"

#include <array>

namespace lantrix {

namespace {

constexpr int kMaxCodeBits = 12;
constexpr int kTableSize = 1 << kMaxCodeBits;

// Reads codes least significant bit first from a run of bytes.
class CodeReader {
public:
    explicit CodeReader(std::span<const std::uint8_t> data) : data_(data) {}
    // The next code of `bits` bits; false when the data holds fewer bits.
    bool Next(int bits, unsigned& code) {
        while (count_ < bits) {
            if (position_ >= data_.size()) return false;
            buffer_ |= static_cast<std::uint32_t>(data_[position_++]) << count_;
            count_ += 8;
        }
        code = buffer_ & ((1u << bits) - 1);
        buffer_ >>= bits;
        count_ -= bits;
        return true;
    }

private:
    std::span<const std::uint8_t> data_;
    std::size_t position_ = 0;
    std::uint32_t buffer_ = 0;
    int count_ = 0;
};

}  // namespace

GifLzwResult DecodeGifLzw(std::span<const std::uint8_t> data, int minCodeSize, std::span<std::uint8_t> indices) {
    GifLzwResult result;
    if (minCodeSize < 1 || minCodeSize > 8) {
        result.status = GifLzwStatus::BadCodeSize;
        return result;
    }
    const unsigned clear = 1u << minCodeSize, end = clear + 1;
    // Each entry is its prefix code and its last index; first holds the entry's first index.
    std::array<std::uint16_t, kTableSize> prefix{};
    std::array<std::uint8_t, kTableSize> suffix{}, first{};
    std::array<std::uint8_t, kTableSize> stack{};
    for (unsigned i = 0; i < clear; ++i) {
        suffix[i] = static_cast<std::uint8_t>(i);
        first[i] = static_cast<std::uint8_t>(i);
    }
    int codeBits = minCodeSize + 1;
    unsigned next = clear + 2;
    int previous = -1;  // no code since the last clear
    CodeReader reader(data);
    unsigned code = 0;
    std::size_t out = 0;
    while (out < indices.size() && reader.Next(codeBits, code)) {
        if (code == clear) {
            codeBits = minCodeSize + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (code == end) break;
        if (code > next || (code == next && previous < 0)) {
            result.status = GifLzwStatus::InvalidCode;
            break;
        }
        // The entry's indices, last first, onto the stack.
        std::size_t depth = 0;
        unsigned walk = code;
        if (code == next) {
            // The entry being defined: the previous string and its own first index.
            stack[depth++] = first[static_cast<unsigned>(previous)];
            walk = static_cast<unsigned>(previous);
        }
        while (walk >= clear) {
            stack[depth++] = suffix[walk];
            walk = prefix[walk];
        }
        stack[depth++] = static_cast<std::uint8_t>(walk);
        const std::uint8_t firstIndex = stack[depth - 1];
        while (depth > 0 && out < indices.size()) indices[out++] = stack[--depth];

        if (previous >= 0 && next < kTableSize) {
            prefix[next] = static_cast<std::uint16_t>(previous);
            suffix[next] = firstIndex;
            first[next] = first[static_cast<unsigned>(previous)];
            ++next;
            if (next == (1u << codeBits) && codeBits < kMaxCodeBits) ++codeBits;
        }
        previous = static_cast<int>(code);
    }
    result.produced = out;
    return result;
}

}  // namespace lantrix
