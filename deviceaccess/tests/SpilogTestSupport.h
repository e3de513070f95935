// Helpers of the device-log tests: binary log records built field by field, and a time zone put
// in force for the C library's local-time conversions.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/runtime/tests/TestTimeZone.h"

namespace ventrel::testing {

using Bytes = std::vector<unsigned char>;

// One record as a device serves it at "/spilog.bin": length byte 8 + 4 * count, little-endian.
inline Bytes record(std::uint8_t type, std::int32_t time, std::uint8_t kind, const std::vector<std::pair<int, int>>& values) {
    Bytes bytes;
    bytes.push_back(static_cast<std::uint8_t>(8 + 4 * values.size()));
    bytes.push_back(type);
    const auto t = static_cast<std::uint32_t>(time);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(t >> shift));
    bytes.push_back(kind);
    bytes.push_back(static_cast<std::uint8_t>(values.size()));
    for (const auto& [id, value] : values) {
        const auto v = static_cast<std::uint16_t>(value);
        bytes.push_back(static_cast<std::uint8_t>(id));
        bytes.push_back(static_cast<std::uint8_t>(id >> 8));
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return bytes;
}

inline Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

using ScopedTimeZone = platform::testing::InTimeZone;

}  // namespace ventrel::testing
