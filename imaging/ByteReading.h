// Reading the readers' input: multi-byte fields in either byte order, and the window of a
// caller's array that a reader is asked to decode. Shared by the PNG, icon, BMP and GIF
// readers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace lantrix {

inline std::uint16_t ReadLe16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | at[1] << 8); }

inline std::uint32_t ReadLe32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

inline std::uint32_t ReadBe32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) << 24 | static_cast<std::uint32_t>(at[1]) << 16 |
           static_cast<std::uint32_t>(at[2]) << 8 | at[3];
}

// The `length` bytes of `bytes` from `offset` (a length of 0 runs to the end); nothing when the
// window does not lie inside `bytes`, so a reader never looks outside its caller's array.
inline std::optional<std::span<const std::uint8_t>> ByteWindow(std::span<const std::uint8_t> bytes,
                                                               std::int64_t offset, std::int64_t length) {
    const auto size = static_cast<std::int64_t>(bytes.size());
    if (offset < 0 || offset > size || length < 0) return std::nullopt;
    if (length == 0) length = size - offset;
    if (length > size - offset) return std::nullopt;
    return bytes.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
}

}  // namespace lantrix
