// The scanline filters on their own: the predictor's ties and the byte arithmetic the PNG
// standard pins down.
#include <gtest/gtest.h>
#include <vector>

#include "imaging/PngScanlines.h"

namespace lantrix {
namespace {

TEST(PngScanlines, PaethPredictorTies) {
    EXPECT_EQ(png::PaethPredictor(10, 20, 10), 20);
    EXPECT_EQ(png::PaethPredictor(20, 10, 10), 20);
    EXPECT_EQ(png::PaethPredictor(7, 7, 7), 7);
    EXPECT_EQ(png::PaethPredictor(0, 255, 255), 0);
}

TEST(PngScanlines, FiltersOfTwoScanlines) {
    // Two scanlines of 3 bytes (filter step 1) after their filter-type bytes.
    auto run = [](std::uint8_t filter, std::vector<std::uint8_t> first, std::vector<std::uint8_t> second, std::uint32_t n) {
        std::vector<std::uint8_t> buffer{0};
        buffer.insert(buffer.end(), first.begin(), first.end());
        buffer.push_back(filter);
        buffer.insert(buffer.end(), second.begin(), second.end());
        const std::uint64_t S = first.size() + 1;
        switch (filter) {
            case 1: png::UnfilterSub(buffer, 1, S, n); break;
            case 2: png::UnfilterUp(buffer, 1, S); break;
            case 3: png::UnfilterAverage(buffer, 1, S, n); break;
            case 4: png::UnfilterPaeth(buffer, 1, S, n); break;
        }
        return std::vector<std::uint8_t>(buffer.begin() + static_cast<long>(S) + 1, buffer.end());
    };
    EXPECT_EQ(run(1, {9, 9, 9}, {1, 1, 1}, 1), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(run(1, {9, 9, 9, 9}, {1, 2, 3, 4}, 2), (std::vector<std::uint8_t>{1, 2, 4, 6}));
    EXPECT_EQ(run(2, {250, 1, 2}, {10, 10, 10}, 1), (std::vector<std::uint8_t>{4, 11, 12}));
    // Average: left 255 and above 255 add 255, not 127.
    EXPECT_EQ(run(3, {0, 255}, {255, 0}, 1), (std::vector<std::uint8_t>{255, 255}));
    // Paeth: the first byte adds the byte above; then left 5 + above 20 - upper-left 10 = 15,
    // nearest to above (20).
    EXPECT_EQ(run(4, {10, 20}, {5, 0}, 1), (std::vector<std::uint8_t>{15, 20}));
}

TEST(PngScanlines, TheFirstScanlineSeesZerosAbove) {
    std::vector<std::uint8_t> up{2, 7, 8};
    png::UnfilterUp(up, 0, 3);
    EXPECT_EQ(up, (std::vector<std::uint8_t>{2, 7, 8}));
    std::vector<std::uint8_t> paeth{4, 7, 8};
    png::UnfilterPaeth(paeth, 0, 3, 1);
    EXPECT_EQ(paeth, (std::vector<std::uint8_t>{4, 7, 15}));
    std::vector<std::uint8_t> average{3, 7, 8};
    png::UnfilterAverage(average, 0, 3, 1);
    EXPECT_EQ(average, (std::vector<std::uint8_t>{3, 7, 11}));
}

}  // namespace
}  // namespace lantrix
