// Decoding an inflate stream piece by piece as the PNG reader does, for the tests and the fuzz
// target: the input in pieces, the output through a window that keeps the last 32 KB (plus
// `windowRoom` bytes of room) and hands the rest on.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "imaging/Inflate.h"

namespace lantrix::test {

// `stream` cut into pieces of `pieceSize` bytes (an empty piece in the middle), decoded into at
// most `outputSize` bytes; `status` is the last answer (Suspended: more output was wanted).
inline std::vector<std::uint8_t> DecodeThroughWindow(std::span<const std::uint8_t> stream, std::size_t pieceSize,
                                                     std::size_t windowRoom, std::size_t outputSize,
                                                     InflateStatus& status) {
    std::vector<std::span<const std::uint8_t>> pieces;
    for (std::size_t at = 0; at < stream.size(); at += pieceSize)
        pieces.push_back(stream.subspan(at, std::min(pieceSize, stream.size() - at)));
    pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(pieces.size() / 2), std::span<const std::uint8_t>());
    InflateStream inflate(pieces);
    const std::size_t capacity = InflateStream::kHistory + windowRoom;
    std::vector<std::uint8_t> window(capacity), produced;
    std::uint8_t* out = window.data();
    for (;;) {
        const std::size_t left = outputSize - produced.size() - static_cast<std::size_t>(out - window.data());
        std::uint8_t* const limit =
            out + std::min<std::size_t>(left, static_cast<std::size_t>(window.data() + capacity - out));
        status = inflate.Decode(window.data(), out, limit);
        if (status != InflateStatus::Suspended || limit != window.data() + capacity) break;
        const std::size_t drop = static_cast<std::size_t>(out - window.data()) - InflateStream::kHistory;
        produced.insert(produced.end(), window.begin(), window.begin() + static_cast<std::ptrdiff_t>(drop));
        std::memmove(window.data(), window.data() + drop, InflateStream::kHistory);
        out -= drop;
    }
    produced.insert(produced.end(), window.data(), out);
    return produced;
}

}  // namespace lantrix::test
