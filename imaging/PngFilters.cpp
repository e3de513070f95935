// Row filters of the PNG writer (PngFilters.h).
#include "imaging/PngFilters.h"

#include <cstdlib>

#include "imaging/PngWriterAnalysis.h"
#include "imaging/cPNGwriter.h"

namespace lantrix {

namespace {

enum FilterType : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// The predictor of one byte; `above` is null on the top row.
std::int32_t Predict(FilterType type, const std::uint8_t* row, const std::uint8_t* above, std::int32_t i,
                     std::int32_t bpp) {
    const std::int32_t a = i >= bpp ? row[i - bpp] : 0;
    const std::int32_t b = above ? above[i] : 0;
    const std::int32_t c = above && i >= bpp ? above[i - bpp] : 0;
    switch (type) {
    case kSub: return a;
    case kUp: return b;
    case kAverage: return (a + b) / 2;
    case kPaeth: return cPNGwriter::PaethPredictor(a, b, c);
    case kNone: break;
    }
    return 0;
}

// The row's score for a filter (the sum of |x - predictor|, the bytes themselves for None),
// given up as soon as it passes `best`: then a value above `best` is returned.
std::int64_t Score(FilterType type, const std::uint8_t* row, const std::uint8_t* above, std::int32_t rowBytes,
                   std::int32_t bpp, std::int64_t best) {
    std::int64_t score = 0;
    for (std::int32_t i = 0; i < rowBytes; ++i) {
        score += std::abs(row[i] - Predict(type, row, above, i, bpp));
        if (score > best) return score;
    }
    return score;
}

// The adaptive choice: candidates in the order None, Sub, Up, Average, Paeth (only None and Sub
// on the top row); a candidate scoring no more than the best so far takes its place, so on equal
// scores the later one wins. A winning score of 0 counts as 1 for the next candidates.
FilterType ChooseFilter(const std::uint8_t* row, const std::uint8_t* above, std::int32_t rowBytes, std::int32_t bpp) {
    FilterType chosen = kNone;
    std::int64_t best = static_cast<std::int64_t>(rowBytes) * 254;
    for (FilterType type : {kNone, kSub, kUp, kAverage, kPaeth}) {
        if (type >= kUp && above == nullptr) break;
        const std::int64_t score = Score(type, row, above, rowBytes, bpp, best);
        if (score <= best) {
            chosen = type;
            best = score == 0 ? 1 : score;
        }
    }
    return chosen;
}

}  // namespace

std::int32_t PngRowFilterFor(std::int32_t filterMethod, std::uint8_t colorType) {
    if (filterMethod < PngFilterChoice::Default || filterMethod > PngFilterChoice::Adaptive)
        filterMethod = PngFilterChoice::Default;
    if (filterMethod == PngFilterChoice::Default)
        filterMethod = colorType == 2 || colorType == 6 ? PngFilterChoice::Paeth : PngFilterChoice::None;
    return filterMethod == PngFilterChoice::Adaptive ? -1 : filterMethod - 1;
}

std::vector<std::uint8_t> FilterPngRows(const PngAnalysis& image, std::int32_t filterMethod) {
    const std::int32_t rowBytes = image.rowBytes();
    const std::int32_t bpp = image.bytesPerPixel;
    const std::int32_t fixed = PngRowFilterFor(filterMethod, image.colorType);
    std::vector<std::uint8_t> filtered(static_cast<std::size_t>(rowBytes + 1) * static_cast<std::size_t>(image.height));
    std::uint8_t* out = filtered.data();
    for (std::int32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* row = image.row(y);
        const std::uint8_t* above = y > 0 ? image.row(y - 1) : nullptr;
        const FilterType type =
            fixed < 0 ? ChooseFilter(row, above, rowBytes, bpp) : static_cast<FilterType>(fixed);
        *out++ = type;
        for (std::int32_t i = 0; i < rowBytes; ++i)
            *out++ = static_cast<std::uint8_t>(row[i] - Predict(type, row, above, i, bpp));
    }
    return filtered;
}

}  // namespace lantrix
