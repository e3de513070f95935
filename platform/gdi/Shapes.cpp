// Filled shapes: Rectangle, RoundRect, Ellipse, FillRect and FrameRect.
//
// A shape given by (left, top, right, bottom) covers x = left..right-1 and y = top..bottom-1.
// Its outline is drawn with the pen and its inside with the brush:
// - a one-pixel pen paints the shape's edge pixels;
// - an inside-frame pen of width w paints a band w pixels wide inside the shape;
// - a solid pen of width w paints a band w pixels wide centred on the edge pixels;
// - without a pen (PS_NULL) the inside shrinks by one pixel on the right and at the bottom, as
//   on the platform.
// Rectangles are our own code; the curved shapes are rasterised by cairo without antialiasing
// (a pixel belongs to a shape when its centre does) into a mask that we then paint.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Raster.h"

using namespace platform::gdi;

namespace {

RECT inflated(const RECT& r, int by) {
    return RECT{r.left - by, r.top - by, r.right + by, r.bottom + by};
}

// The outer edge of the outline: the shape itself, or grown for a wide centred pen.
RECT outlineBox(const RECT& shape, const Pen& pen) {
    if (pen.isInsideFrame() || pen.width() <= 1) return shape;
    return inflated(shape, (pen.width() - 1) / 2);
}

void fillRectBand(Raster& raster, const RECT& outer, const RECT& inner, std::uint32_t pixel) {
    if (isEmpty(inner)) {
        raster.fillRect(outer, pixel);
        return;
    }
    raster.fillRect(RECT{outer.left, outer.top, outer.right, inner.top}, pixel);
    raster.fillRect(RECT{outer.left, inner.bottom, outer.right, outer.bottom}, pixel);
    raster.fillRect(RECT{outer.left, inner.top, inner.left, inner.bottom}, pixel);
    raster.fillRect(RECT{inner.right, inner.top, outer.right, inner.bottom}, pixel);
}

// A closed path in device coordinates inside the given box.
using PathBuilder = std::function<void(cairo_t*, const RECT& box)>;

void ellipsePath(cairo_t* cr, const RECT& box) {
    const double rx = (box.right - box.left) / 2.0;
    const double ry = (box.bottom - box.top) / 2.0;
    if (rx <= 0 || ry <= 0) return;
    cairo_save(cr);
    cairo_translate(cr, box.left + rx, box.top + ry);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
    cairo_restore(cr);
}

// A rectangle whose corners are quarter ellipses of the given size.
PathBuilder roundRectPath(int cornerWidth, int cornerHeight) {
    return [cornerWidth, cornerHeight](cairo_t* cr, const RECT& box) {
        const double w = box.right - box.left;
        const double h = box.bottom - box.top;
        if (w <= 0 || h <= 0) return;
        const double rx = std::min<double>(std::max(cornerWidth, 0), w) / 2.0;
        const double ry = std::min<double>(std::max(cornerHeight, 0), h) / 2.0;
        if (rx <= 0 || ry <= 0) {
            cairo_rectangle(cr, box.left, box.top, w, h);
            return;
        }
        auto corner = [&](double cx, double cy, double from) {
            cairo_save(cr);
            cairo_translate(cr, cx, cy);
            cairo_scale(cr, rx, ry);
            cairo_arc(cr, 0, 0, 1, from, from + std::numbers::pi / 2);
            cairo_restore(cr);
        };
        cairo_new_sub_path(cr);
        corner(box.right - rx, box.top + ry, -std::numbers::pi / 2);
        corner(box.right - rx, box.bottom - ry, 0);
        corner(box.left + rx, box.bottom - ry, std::numbers::pi / 2);
        corner(box.left + rx, box.top + ry, std::numbers::pi);
        cairo_close_path(cr);
    };
}

// Rasterises outline and inside of a curved shape into a mask and paints them.
void paintCurvedShape(Raster& raster, const RECT& shape, const PathBuilder& path) {
    const DeviceContext& dc = raster.dc();
    const Pen& pen = dc.pen();
    const Brush& brush = dc.brush();
    const bool outline = !pen.isNull();
    const RECT outer =
        outline ? outlineBox(shape, pen) : RECT{shape.left, shape.top, shape.right - 1, shape.bottom - 1};
    const RECT inner = outline ? inflated(outer, -pen.width()) : outer;

    const RECT area = intersection(outer, raster.clipBounds());
    if (isEmpty(area)) return;
    const int w = area.right - area.left;
    const int h = area.bottom - area.top;
    constexpr std::uint8_t kPen = 0x80;
    constexpr std::uint8_t kBrush = 0xFF;

    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask);
        return;
    }
    cairo_t* cr = cairo_create(mask);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_translate(cr, -area.left, -area.top);
    if (outline) {
        cairo_set_source_rgba(cr, 0, 0, 0, kPen / 255.0);
        path(cr, outer);
        cairo_fill(cr);
    }
    if (!isEmpty(inner)) {
        if (brush.isHollow()) {
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        } else {
            cairo_set_source_rgba(cr, 0, 0, 0, 1.0);
        }
        path(cr, inner);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(mask);

    const std::uint32_t penPixel = raster.pixelOf(pen.color());
    const std::uint32_t brushPixel = raster.pixelOf(brush.color());
    const unsigned char* bits = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    raster.forEachClipped(area, [&](const RECT& r) {
        for (int y = r.top; y < r.bottom; ++y) {
            const unsigned char* m = bits + (y - area.top) * stride;
            std::uint32_t* p = raster.row(y);
            for (int x = r.left; x < r.right; ++x) {
                const unsigned char coverage = m[x - area.left];
                if (coverage == kBrush) {
                    p[x] = brushPixel;
                } else if (coverage != 0) {
                    p[x] = penPixel;
                }
            }
        }
    });
    cairo_surface_destroy(mask);
}

}  // namespace

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    if (!dc) return FALSE;
    Raster raster(*dc);
    const RECT shape = raster.toDevice(normalized(RECT{left, top, right, bottom}));
    const Pen& pen = dc->pen();
    const Brush& brush = dc->brush();
    if (pen.isNull()) {
        if (!brush.isHollow()) {
            raster.fillRect(RECT{shape.left, shape.top, shape.right - 1, shape.bottom - 1},
                            raster.pixelOf(brush.color()));
        }
        return TRUE;
    }
    const RECT outer = outlineBox(shape, pen);
    const RECT inner = inflated(outer, -pen.width());
    if (!brush.isHollow() && !isEmpty(inner)) raster.fillRect(inner, raster.pixelOf(brush.color()));
    fillRectBand(raster, outer, inner, raster.pixelOf(pen.color()));
    return TRUE;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    if (!dc) return FALSE;
    Raster raster(*dc);
    const RECT shape = raster.toDevice(normalized(RECT{left, top, right, bottom}));
    paintCurvedShape(raster, shape, roundRectPath(ellipseWidth, ellipseHeight));
    return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    if (!dc) return FALSE;
    Raster raster(*dc);
    const RECT shape = raster.toDevice(normalized(RECT{left, top, right, bottom}));
    paintCurvedShape(raster, shape, ellipsePath);
    return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH handle) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    std::shared_ptr<Brush> brush = findBrush(handle);
    if (!dc || !brush || !rect) return 0;
    if (brush->isHollow()) return 1;
    Raster raster(*dc);
    raster.fillRect(raster.toDevice(*rect), raster.pixelOf(brush->color()));
    return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH handle) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    std::shared_ptr<Brush> brush = findBrush(handle);
    if (!dc || !brush || !rect) return 0;
    if (brush->isHollow() || isEmpty(*rect)) return 1;
    Raster raster(*dc);
    const RECT outer = raster.toDevice(*rect);
    fillRectBand(raster, outer, inflated(outer, -1), raster.pixelOf(brush->color()));
    return 1;
}
