// Builds the broadcast search query; the search job sends it.
#include "lansetup/SearchQuery.h"

#include <algorithm>

namespace lorvik {

// Checks the marker text and lays out the query: six 0xFF bytes, 26 fixed characters, then the
// marker from byte 32.
bool validQueryMarker(std::string_view marker) {
    return marker.size() == kMarkerLength &&
           std::all_of(marker.begin(), marker.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

std::array<std::uint8_t, kQueryLength> buildSearchQuery(std::string_view marker) {
    constexpr std::string_view kFieldNames = "IIIIMMMMFFFFWWWWUC12345678";
    std::array<std::uint8_t, kQueryLength> query{};
    std::fill_n(query.begin(), 6, 0xFF);
    std::copy(kFieldNames.begin(), kFieldNames.end(), query.begin() + 6);
    // A shorter marker leaves zeros behind it; a longer one is cut to kMarkerLength.
    std::copy_n(marker.begin(), std::min(marker.size(), kMarkerLength), query.begin() + 32);
    return query;
}

}  // namespace lorvik
