// The pixels of an icon or cursor as straight-alpha 0xAARRGGBB values, top row first: what the
// X11 backend hands to the desktop for window icons and picture cursors.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace platform::display {

struct IconPixels {
    int width = 0;
    int height = 0;
    int hotspotX = 0;
    int hotspotY = 0;
    std::vector<std::uint32_t> argb;
};

// Colours with their own alpha keep it; others are opaque where the mask is 0 and clear where it
// is 1. Null for a stale handle.
std::optional<IconPixels> iconPixels(HICON icon);

}  // namespace platform::display
