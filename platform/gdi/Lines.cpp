// Lines: MoveToEx, LineTo and Polyline with the platform's pixel rules.
//
// A one-pixel line covers its start point and every pixel up to, but not including, its end
// point: (2, 5) to (10, 5) paints x = 2..9, and drawn backwards x = 10 down to 3. The minor
// coordinate steps where the ideal line crosses a half pixel. A wider pen paints every pixel
// whose centre lies within half the width of the segment: a stroke centred on the line with
// round ends. An odd width is centred on the pixels of the line, an even width on the edge
// between a pixel and the one above (or left of) it, so that a width-2 horizontal line at
// y = 5 covers rows 4 and 5.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Raster.h"

using namespace platform::gdi;

namespace {

// Rounds a / b (a >= 0, b > 0) to the nearest integer, halves up.
std::int64_t divideRounded(std::int64_t a, std::int64_t b) {
    return (2 * a + b) / (2 * b);
}

void drawThinLine(Raster& raster, int x1, int y1, int x2, int y2, std::uint32_t pixel) {
    const std::int64_t dx = static_cast<std::int64_t>(x2) - x1;
    const std::int64_t dy = static_cast<std::int64_t>(y2) - y1;
    const std::int64_t adx = std::llabs(dx);
    const std::int64_t ady = std::llabs(dy);
    const std::int64_t steps = std::max(adx, ady);
    if (steps == 0) return;
    const int sx = dx < 0 ? -1 : 1;
    const int sy = dy < 0 ? -1 : 1;
    const bool xMajor = adx >= ady;

    // Only the steps whose major coordinate falls inside the clip box can paint; the others
    // are skipped without being walked, so a line far outside costs nothing.
    const RECT box = raster.clipBounds();
    const std::int64_t lo = xMajor ? box.left : box.top;
    const std::int64_t hi = xMajor ? box.right - 1 : box.bottom - 1;
    const std::int64_t start = xMajor ? x1 : y1;
    const int s = xMajor ? sx : sy;
    std::int64_t first = s > 0 ? lo - start : start - hi;
    std::int64_t last = s > 0 ? hi - start : start - lo;
    first = std::max<std::int64_t>(first, 0);
    last = std::min<std::int64_t>(last, steps - 1);
    if (first > last) return;

    const std::int64_t major = xMajor ? adx : ady;
    const std::int64_t minor = xMajor ? ady : adx;
    if (minor == 0) {
        // Straight along a row or column (as a graph's lines within one pixel column are): the
        // clip cuts out what is drawn, without a test for each pixel.
        const int from = static_cast<int>(std::min(start + s * first, start + s * last));
        const int to = static_cast<int>(std::max(start + s * first, start + s * last)) + 1;
        const RECT run = xMajor ? RECT{from, y1, to, y1 + 1} : RECT{x1, from, x1 + 1, to};
        raster.forEachPixel(run, [pixel](std::uint32_t& p) { p = pixel; });
        return;
    }

    // Step i moves the minor coordinate by divideRounded(i * minor, major). That quotient is kept
    // with its remainder, (2 i minor + major) / (2 major), and both follow the numerator's growth
    // of 2 minor a step (at most one carry, as minor <= major): only the first step divides.
    const std::int64_t minorStart = xMajor ? y1 : x1;
    const int t = xMajor ? sy : sx;
    std::int64_t moved = divideRounded(first * minor, major);
    std::int64_t rest = (2 * first * minor + major) % (2 * major);
    for (std::int64_t i = first; i <= last; ++i) {
        const int along = static_cast<int>(start + s * i);
        const int across = static_cast<int>(minorStart + t * moved);
        if (xMajor) {
            raster.plot(along, across, pixel);
        } else {
            raster.plot(across, along, pixel);
        }
        rest += 2 * minor;
        if (rest >= 2 * major) {
            rest -= 2 * major;
            ++moved;
        }
    }
}

// The x interval [lo, hi] of points on the horizontal line at height y that lie within r of
// the segment (ax, ay)-(bx, by); empty when lo > hi.
struct Interval {
    double lo = 1.0;
    double hi = 0.0;
    bool empty() const { return lo > hi; }
    void unite(const Interval& o) {
        if (o.empty()) return;
        if (empty()) {
            *this = o;
        } else {
            lo = std::min(lo, o.lo);
            hi = std::max(hi, o.hi);
        }
    }
};

Interval discSlice(double cx, double cy, double r, double y) {
    const double d = y - cy;
    if (std::fabs(d) >= r) return {};
    const double h = std::sqrt(r * r - d * d);
    return {cx - h, cx + h};
}

// Points with lower <= k * x + c <= upper.
Interval linearSlice(double k, double c, double lower, double upper) {
    if (std::fabs(k) < 1e-12) {
        return c >= lower && c <= upper ? Interval{-1e18, 1e18} : Interval{};
    }
    double a = (lower - c) / k;
    double b = (upper - c) / k;
    if (a > b) std::swap(a, b);
    return {a, b};
}

Interval capsuleSlice(double ax, double ay, double bx, double by, double r, double y) {
    Interval result = discSlice(ax, ay, r, y);
    result.unite(discSlice(bx, by, r, y));
    const double length = std::hypot(bx - ax, by - ay);
    if (length > 0) {
        const double ux = (bx - ax) / length;
        const double uy = (by - ay) / length;
        // Along the segment: 0 <= (x - ax) ux + (y - ay) uy <= length.
        Interval band = linearSlice(ux, (y - ay) * uy - ax * ux, 0, length);
        // Across it: |(x - ax) uy - (y - ay) ux| < r.
        const Interval across = linearSlice(uy, -(y - ay) * ux - ax * uy, -r, r);
        band = Interval{std::max(band.lo, across.lo), std::min(band.hi, across.hi)};
        result.unite(band);
    }
    return result;
}

void drawWideLine(Raster& raster, int x1, int y1, int x2, int y2, int width, std::uint32_t pixel) {
    const double centre = width % 2 ? 0.5 : 0.0;
    const double r = width / 2.0;
    const double ax = x1 + centre, ay = y1 + centre, bx = x2 + centre, by = y2 + centre;
    const RECT box = raster.clipBounds();
    const int top = std::max<int>(box.top, static_cast<int>(std::floor(std::min(ay, by) - r)));
    const int bottom = std::min<int>(box.bottom, static_cast<int>(std::ceil(std::max(ay, by) + r)) + 1);
    for (int py = top; py < bottom; ++py) {
        const Interval slice = capsuleSlice(ax, ay, bx, by, r, py + 0.5);
        if (slice.empty()) continue;
        // Pixel px is covered when its centre px + 0.5 lies in [lo, hi).
        const double left = std::max<double>(std::ceil(slice.lo - 0.5), box.left);
        const double right = std::min<double>(std::ceil(slice.hi - 0.5), box.right);
        if (left < right) raster.fillSpan(py, static_cast<int>(left), static_cast<int>(right), pixel);
    }
}

// Draws one line with a pen in device coordinates.
void strokeLine(Raster& raster, const Pen& pen, int x1, int y1, int x2, int y2) {
    if (pen.isNull()) return;
    const std::uint32_t pixel = raster.pixelOf(pen.color());
    if (pen.width() <= 1) {
        drawThinLine(raster, x1, y1, x2, y2, pixel);
    } else {
        drawWideLine(raster, x1, y1, x2, y2, pen.width(), pixel);
    }
}

}  // namespace

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    if (!dc) return FALSE;
    if (previous) *previous = dc->currentPosition;
    dc->currentPosition = POINT{x, y};
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
    if (!points || count < 2) return FALSE;
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    if (!dc) return FALSE;
    Raster raster(*dc);
    if (!raster.drawable()) return TRUE;
    for (int i = 1; i < count; ++i) {
        const POINT& from = points[i - 1];
        const POINT& to = points[i];
        strokeLine(raster, dc->pen(), raster.toDeviceX(from.x), raster.toDeviceY(from.y), raster.toDeviceX(to.x),
                   raster.toDeviceY(to.y));
    }
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    if (!dc) return FALSE;
    const POINT from = dc->currentPosition;
    dc->currentPosition = POINT{x, y};
    Raster raster(*dc);
    if (!raster.drawable()) return TRUE;
    strokeLine(raster, dc->pen(), raster.toDeviceX(from.x), raster.toDeviceY(from.y), raster.toDeviceX(x),
               raster.toDeviceY(y));
    return TRUE;
}
