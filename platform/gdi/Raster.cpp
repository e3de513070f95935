// The clipped pixel writer that every drawing call goes through.
#include "platform/gdi/Raster.h"

#include <pixman.h>

#include <algorithm>

namespace platform::gdi {

// A read-only bitmap is never opened for writing, even when the caller asks for it. Opened for
// reading, it still counts as drawable and keeps its clip.
Raster::Raster(DeviceContext& dc, bool write)
    : dc_(dc),
      bitmap_(*dc.bitmap()),
      access_(*dc.bitmap(), write && !dc.bitmap()->isReadOnly()),
      clip_(dc.effectiveClip()),
      origin_(dc.origin()),
      drawable_(!(write && bitmap_.isReadOnly())),
      simpleClip_(clip_.complexity() != COMPLEXREGION),
      clipBox_(clip_.bounds()) {
    // An empty box with the simple test makes inside() and forEachClipped() reject everything, so
    // even a caller that skips drawable() paints nothing.
    if (!drawable_) {
        simpleClip_ = true;
        clipBox_ = RECT{};
    }
    // Only a complex region needs its rectangles; otherwise the bounding box is the whole clip.
    if (!simpleClip_) clipRects_ = clip_.rects();
}

std::uint32_t Raster::pixelOf(COLORREF color) const {
    return monochrome() ? monoPixel(isBright(color)) : pixelFromColor(color);
}

void Raster::fillSpan(int y, int x0, int x1, std::uint32_t pixel) {
    fillRect(RECT{x0, y, x1, y + 1}, pixel);
}

void Raster::fillRect(const RECT& device, std::uint32_t pixel) {
    // pixman's fill is vectorised; it addresses rows from the top row with the (possibly
    // negative) stride in pixels.
    const int stride = static_cast<int>(bitmap_.stride() / 4);
    // Row 0 is the base for every rectangle, so r.top and r.left stay bitmap coordinates.
    forEachClipped(device, [&](const RECT& r) {
        pixman_fill(row(0), stride, 32, r.left, r.top, r.right - r.left, r.bottom - r.top, pixel);
    });
}

void Raster::snapToMonochrome(const RECT& device) {
    if (!monochrome()) return;
    forEachPixel(device, [](std::uint32_t& p) { p = monoPixel(isBright(colorFromPixel(p))); });
}

std::vector<RECT> Raster::clippedRects(const RECT& device) const {
    std::vector<RECT> rects;
    forEachClipped(device, [&](const RECT& r) { rects.push_back(r); });
    return rects;
}

}  // namespace platform::gdi
