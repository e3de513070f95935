// The pixels of bitmaps and icons as plain arrays, for the code that composes images itself (image
// lists, disabled icons): read through GetDIBits and GetIconInfo, so any bitmap kind will do.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/gdi/Gdi.h"

namespace platform::gdi {

// Pixels of one picture, top-down: 0xAARRGGBB with straight alpha, and the transparent ones.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::vector<std::uint8_t> transparent;
    bool alpha = false;  // the pixels carry alpha of their own; the mask is not used
    int hotspotX = 0;    // of an icon or cursor
    int hotspotY = 0;

    std::uint32_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::uint8_t& clearAt(int x, int y) { return transparent[static_cast<std::size_t>(y) * width + x]; }
};

// Alpha of its own: not every pixel has one alpha of 0 or 255.
bool carriesAlpha(const std::vector<std::uint32_t>& pixels);
// A bitmap's pixels as 32-bit top-down rows (opaque unless they carry alpha); none mask-cleared.
std::optional<Picture> readBitmap(HBITMAP bitmap);
// The icon's colours (or the XOR half of a colourless mask) with its mask.
std::optional<Picture> readIcon(HICON icon);
// The pixels with straight alpha: their own, or opaque where the mask leaves them and 0 where it
// clears them.
std::vector<std::uint32_t> straightArgb(const Picture& picture);
// The cell of `source` starting at column `left`, cut or padded (transparent) to w x h.
Picture cell(const Picture& source, int left, int w, int h);
// `source` resized to w x h by nearest neighbours.
Picture scaled(const Picture& source, int w, int h);

// A 32-bit top-down DIB section holding `pixels` (w x h) as they are.
HBITMAP sectionOf(int w, int h, const std::uint32_t* pixels);
// Blends premultiplied `pixels` (w x h) onto `hdc` at (x, y): the first shownW x shownH of them.
BOOL blendOnto(HDC hdc, int x, int y, int w, int h, const std::uint32_t* pixels, int shownW, int shownH);

}  // namespace platform::gdi
