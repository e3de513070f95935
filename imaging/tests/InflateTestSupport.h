// Helpers shared by the inflate tests: run a stream into an output buffer prefilled with a
// marker byte, so a test sees both what was written and what was left alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/Inflate.h"

namespace lantrix::test {

constexpr std::uint8_t kUntouched = 0xEE;

struct Decoded {
    InflateResult result;
    std::vector<std::uint8_t> output;
};

inline Decoded RunInflate(const std::vector<std::uint8_t>& stream, std::size_t outputSize, bool deflate64 = false) {
    Decoded decoded{{}, std::vector<std::uint8_t>(outputSize, kUntouched)};
    decoded.result = Inflate(decoded.output, stream, deflate64);
    return decoded;
}

inline std::vector<std::uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

// Index of the first differing byte, or -1; for readable failures on large buffers.
inline long FirstMismatch(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return static_cast<long>(i);
    return a.size() == b.size() ? -1 : static_cast<long>(n);
}

}  // namespace lantrix::test

namespace lantrix {
inline void PrintTo(InflateStatus status, std::ostream* os) { *os << InflateStatusName(status); }
}  // namespace lantrix
