// The search query: 48 bytes without a check value, sent once per search.
//   0-5 six bytes 0xFF, 6-31 "IIIIMMMMFFFFWWWWUC12345678", 32-47 the vendor's marker.
// The marker is configuration (16 printable ASCII characters); the code holds no value of it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace lorvik {

constexpr std::size_t kQueryLength = 48;
constexpr std::size_t kMarkerLength = 16;

// True for exactly 16 printable ASCII characters.
bool validQueryMarker(std::string_view marker);

// The query for a valid marker.
std::array<std::uint8_t, kQueryLength> buildSearchQuery(std::string_view marker);

}  // namespace lorvik
