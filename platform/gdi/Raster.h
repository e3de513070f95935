// The drawing target of one call: a device context's bitmap opened for pixel work, with the
// effective clip, the logical-to-device offset and the colour-to-pixel rule of that bitmap.
//
// Every drawing call (lines, shapes, pixels, blits, text) builds one Raster, draws through it in
// device coordinates and lets it go; clipping happens here and nowhere else.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/DeviceContext.h"

namespace platform::gdi {

class Raster {
public:
    explicit Raster(DeviceContext& dc, bool write = true);

    // False when there is nothing to draw on (the stock bitmap of a fresh memory context).
    bool drawable() const { return drawable_; }
    DeviceContext& dc() const { return dc_; }
    Bitmap& bitmap() const { return bitmap_; }
    bool monochrome() const { return bitmap_.isMonochrome(); }
    const Region& clip() const { return clip_; }
    // The bounding box of what may be drawn (empty when nothing may).
    RECT clipBounds() const { return clipBox_; }

    int toDeviceX(int x) const { return x + origin_.x; }
    int toDeviceY(int y) const { return y + origin_.y; }
    RECT toDevice(const RECT& r) const {
        return RECT{r.left + origin_.x, r.top + origin_.y, r.right + origin_.x, r.bottom + origin_.y};
    }

    // The pixel a colour paints on this bitmap: opaque, or black or white on a monochrome one.
    std::uint32_t pixelOf(COLORREF color) const;
    std::uint32_t* row(int y) const { return bitmap_.row(y); }

    // Inline: lines plot pixel by pixel.
    bool inside(int x, int y) const {
        if (simpleClip_) return x >= clipBox_.left && x < clipBox_.right && y >= clipBox_.top && y < clipBox_.bottom;
        return clip_.contains(x, y);
    }
    void plot(int x, int y, std::uint32_t pixel) {
        if (inside(x, y)) row(y)[x] = pixel;
    }
    void fillSpan(int y, int x0, int x1, std::uint32_t pixel);
    void fillRect(const RECT& device, std::uint32_t pixel);

    // After cairo or pango drew into `device`: a monochrome bitmap keeps only black and white.
    void snapToMonochrome(const RECT& device);
    // The parts of `device` inside the clip.
    std::vector<RECT> clippedRects(const RECT& device) const;

    // Calls f(RECT) for each part of `device` that lies inside the clip.
    template <class F>
    void forEachClipped(const RECT& device, F&& f) const {
        if (simpleClip_) {
            const RECT r = intersection(device, clipBox_);
            if (!isEmpty(r)) f(r);
            return;
        }
        for (const RECT& box : clipRects_) {
            const RECT r = intersection(device, box);
            if (!isEmpty(r)) f(r);
        }
    }

    // Calls f(pixel&) for each pixel of `device` inside the clip.
    template <class F>
    void forEachPixel(const RECT& device, F&& f) {
        forEachClipped(device, [&](const RECT& r) {
            for (int y = r.top; y < r.bottom; ++y) {
                std::uint32_t* p = row(y);
                for (int x = r.left; x < r.right; ++x) f(p[x]);
            }
        });
    }

private:
    DeviceContext& dc_;
    Bitmap& bitmap_;
    PixelAccess access_;
    const Region& clip_;
    POINT origin_;
    bool drawable_;
    bool simpleClip_;
    RECT clipBox_;
    std::vector<RECT> clipRects_;
};

}  // namespace platform::gdi
