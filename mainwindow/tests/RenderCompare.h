// Comparing a rendered window with a reviewed picture, tolerant of font rasterisation: outside
// the texts every pixel must match; where texts are, the amount of ink must match tile by tile
// within a third. Used by the render tests of the main window.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/display/TestDriver.h"
#include "platform/gdi/tests/GdiTestSupport.h"

namespace lantrix::testing {

// A glyph's ink: dark enough on the light captions and canvas.
inline bool ink(const platform::display::WindowPicture& picture, int x, int y) {
    const std::uint32_t p = picture.pixels[static_cast<std::size_t>(y * picture.width + x)];
    return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 160;
}

// How `actual` differs from `reference` where fonts cannot explain it. Pixels within 2 of ink
// in either picture belong to texts: there, each 24 x 24 tile must hold as much ink within a
// third. Everywhere else the pixels must match. Gives one line per fault.
inline std::vector<std::string> picturesDiffer(const platform::display::WindowPicture& actual,
                                        const platform::display::WindowPicture& reference) {
    const int w = actual.width, h = actual.height;
    std::vector<bool> text(static_cast<std::size_t>(w * h), false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (ink(actual, x, y) || ink(reference, x, y))
                for (int v = std::max(0, y - 2); v <= std::min(h - 1, y + 2); ++v)
                    for (int u = std::max(0, x - 2); u <= std::min(w - 1, x + 2); ++u)
                        text[static_cast<std::size_t>(v * w + u)] = true;
    std::vector<std::string> faults;
    int differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!text[static_cast<std::size_t>(y * w + x)] &&
                gditest::channelDistance(actual.at(x, y), reference.at(x, y)) > 8)
                ++differing;
    if (differing > 0) faults.push_back(std::to_string(differing) + " pixels differ outside the texts");
    constexpr int kTile = 24;
    for (int ty = 0; ty < h; ty += kTile)
        for (int tx = 0; tx < w; tx += kTile) {
            int got = 0, want = 0;
            for (int y = ty; y < std::min(h, ty + kTile); ++y)
                for (int x = tx; x < std::min(w, tx + kTile); ++x) {
                    got += ink(actual, x, y);
                    want += ink(reference, x, y);
                }
            if (std::abs(got - want) > std::max(6, want / 3))
                faults.push_back("ink at " + std::to_string(tx) + "," + std::to_string(ty) + ": " +
                                 std::to_string(got) + ", reference " + std::to_string(want));
        }
    return faults;
}

// Expects `actual` to look as the reviewed picture at `reference` (a PNG file); with
// LANTRIX_UPDATE_GOLDEN set it rewrites the picture instead and skips, and LANTRIX_RENDER_OUT
// names a file that takes the render for looking at it.
inline void expectLooksAsReviewed(const platform::display::WindowPicture& actual, const std::string& reference) {
    if (const char* out = std::getenv("LANTRIX_RENDER_OUT")) platform::display::writePng(actual, out);
    if (std::getenv("LANTRIX_UPDATE_GOLDEN")) {
        ASSERT_TRUE(platform::display::writePng(actual, reference));
        GTEST_SKIP() << "rewrote " << reference;
    }
    const platform::display::WindowPicture expected = platform::display::readPng(reference);
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    for (const std::string& fault : picturesDiffer(actual, expected)) ADD_FAILURE() << fault;
}

}  // namespace lantrix::testing
