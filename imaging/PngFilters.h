// Row filters of the PNG writer: the filter types of the PNG standard (None, Sub, Up, Average,
// Paeth) applied to every row, or chosen per row by the smallest sum of differences.
#pragma once

#include <cstdint>
#include <vector>

namespace lantrix {

struct PngAnalysis;

// The filter type each row gets for the writer's filter property (0..6, others read as 0) and
// colour type: -1 asks for the adaptive choice.
std::int32_t PngRowFilterFor(std::int32_t filterMethod, std::uint8_t colorType);

// The filtered image: for each row from the top, its filter type byte and its filtered bytes.
std::vector<std::uint8_t> FilterPngRows(const PngAnalysis& image, std::int32_t filterMethod);

}  // namespace lantrix
