// The scanline filters on their own: the predictor's ties and the byte arithmetic the PNG
// format pins down.
#include <gtest/gtest.h>
#include <random>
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

// The loops made for each filter step (word-wide ones for whole pixels, and in padded rows
// loads and stores past a pixel) against the filters written out byte by byte as the PNG
// format defines them, over random rows of every filter step the formats have.
std::vector<std::uint8_t> Reference(std::uint8_t type, const std::vector<std::uint8_t>& x,
                                    const std::vector<std::uint8_t>* prior, std::uint32_t n) {
    std::vector<std::uint8_t> out(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        const int a = i >= n ? out[i - n] : 0;
        const int b = prior ? (*prior)[i] : 0;
        const int c = prior && i >= n ? (*prior)[i - n] : 0;
        int predicted = 0;
        switch (type) {
            case 1: predicted = a; break;
            case 2: predicted = b; break;
            case 3: predicted = (a + b) / 2; break;
            case 4: predicted = png::PaethPredictor(static_cast<std::int16_t>(a), static_cast<std::int16_t>(b),
                                                    static_cast<std::int16_t>(c));
                break;
            default: break;
        }
        out[i] = static_cast<std::uint8_t>(x[i] + predicted);
    }
    return out;
}

TEST(PngScanlines, EveryFilterStepMatchesThePngFilterFormulas) {
    std::mt19937 random(7);
    for (const std::uint32_t n : {1u, 2u, 3u, 4u, 6u, 8u}) {
        for (std::uint8_t type = 0; type <= 4; ++type) {
            for (const bool withPrior : {false, true}) {
                for (int round = 0; round < 20; ++round) {
                    const std::size_t length = n * (1 + random() % 40);
                    std::vector<std::uint8_t> x(length), prior(length);
                    for (auto& byte : x) byte = static_cast<std::uint8_t>(random() % (round < 10 ? 256 : 4));
                    for (auto& byte : prior) byte = static_cast<std::uint8_t>(random());
                    const auto expected = Reference(type, x, withPrior ? &prior : nullptr, n);
                    std::vector<std::uint8_t> out(length + 16, 0xEE);
                    png::UnfilterRow(type, x.data(), withPrior ? prior.data() : nullptr, out.data(), length, n);
                    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + static_cast<long>(length)), expected)
                        << "step " << n << " filter " << int(type) << (withPrior ? " under a row" : " first row");
                    EXPECT_EQ(out[length], 0xEE) << "written past the row";
                    // In place, as the whole-buffer functions work.
                    std::vector<std::uint8_t> inPlace = x;
                    png::UnfilterRow(type, inPlace.data(), withPrior ? prior.data() : nullptr, inPlace.data(), length, n);
                    EXPECT_EQ(inPlace, expected);
                    // Padded rows, read and written a word at a time.
                    std::vector<std::uint8_t> xPadded = x, priorPadded = prior, padded(length + 16);
                    xPadded.resize(length + 16, 0x5A);
                    priorPadded.resize(length + 16, 0xA5);
                    png::UnfilterPaddedRow(type, xPadded.data(), withPrior ? priorPadded.data() : nullptr, padded.data(),
                                           length, n);
                    EXPECT_EQ(std::vector<std::uint8_t>(padded.begin(), padded.begin() + static_cast<long>(length)), expected);
                    if (HasFailure()) return;
                }
            }
        }
    }
}

}  // namespace
}  // namespace lantrix
