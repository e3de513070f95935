// Multi-byte fields of the formats the layer reads and writes (bitmap and icon headers, PNG
// chunks, JPEG segments, drop blocks), in either byte order, whatever the machine's own. A
// reader takes the field's offset in `bytes`; the caller has checked that the field lies inside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace platform {

inline std::uint16_t readLe16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

inline std::uint32_t readLe32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{readLe16(bytes, at)} | (std::uint32_t{readLe16(bytes, at + 2)} << 16);
}

inline std::uint16_t readBe16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

inline std::uint32_t readBe32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return (std::uint32_t{readBe16(bytes, at)} << 16) | readBe16(bytes, at + 2);
}

inline void putLe16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void putLe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    putLe16(out, value & 0xFFFF);
    putLe16(out, value >> 16);
}

}  // namespace platform
