// GradientFill: rectangles shaded from left to right or top to bottom, and Gouraud-shaded
// triangles, rendered by cairo.
//
// A horizontal rectangle from x1 (colour c1) to x2 (colour c2) gives pixel x the colour
// c1 + (c2 - c1) * (x - x1) / (x2 - x1); vertical ones likewise along y. Triangles are filled
// without antialiasing. The vertex alpha is not used: the result is opaque.
#include <cairo.h>

#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Raster.h"

using namespace platform::gdi;

namespace {

constexpr double kColor16Max = 65280.0;  // 0xFF00, the brightest COLOR16

void addStop(cairo_pattern_t* pattern, double offset, const TRIVERTEX& v) {
    cairo_pattern_add_color_stop_rgb(pattern, offset, v.Red / kColor16Max, v.Green / kColor16Max,
                                     v.Blue / kColor16Max);
}

void setCornerColor(cairo_pattern_t* mesh, unsigned corner, const TRIVERTEX& v) {
    cairo_mesh_pattern_set_corner_color_rgb(mesh, corner, v.Red / kColor16Max, v.Green / kColor16Max,
                                            v.Blue / kColor16Max);
}

void fillRectGradient(cairo_t* cr, const TRIVERTEX& a, const TRIVERTEX& b, bool vertical) {
    const RECT r = normalized(RECT{a.x, a.y, b.x, b.y});
    if (isEmpty(r)) return;
    // Pixel centres sit half a pixel in: shifting the ends by half a pixel gives pixel x the
    // colour at (x - x1) / (x2 - x1).
    cairo_pattern_t* pattern = vertical ? cairo_pattern_create_linear(0, a.y + 0.5, 0, b.y + 0.5)
                                        : cairo_pattern_create_linear(a.x + 0.5, 0, b.x + 0.5, 0);
    addStop(pattern, 0, a);
    addStop(pattern, 1, b);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, pattern);
    cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
}

void fillTriangle(cairo_t* cr, const TRIVERTEX& a, const TRIVERTEX& b, const TRIVERTEX& c) {
    cairo_pattern_t* mesh = cairo_pattern_create_mesh();
    cairo_mesh_pattern_begin_patch(mesh);
    cairo_mesh_pattern_move_to(mesh, a.x, a.y);
    cairo_mesh_pattern_line_to(mesh, b.x, b.y);
    cairo_mesh_pattern_line_to(mesh, c.x, c.y);
    setCornerColor(mesh, 0, a);
    setCornerColor(mesh, 1, b);
    setCornerColor(mesh, 2, c);
    cairo_mesh_pattern_end_patch(mesh);
    cairo_set_source(cr, mesh);
    cairo_move_to(cr, a.x, a.y);
    cairo_line_to(cr, b.x, b.y);
    cairo_line_to(cr, c.x, c.y);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_pattern_destroy(mesh);
}

}  // namespace

BOOL GradientFill(HDC hdc, const TRIVERTEX* vertices, ULONG vertexCount, const void* mesh, ULONG meshCount,
                  ULONG mode) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    if (!dc || !vertices || !mesh) return FALSE;
    if (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V && mode != GRADIENT_FILL_TRIANGLE) {
        return FALSE;
    }
    // Every vertex index must name a vertex the caller passed.
    std::vector<ULONG> indexes;
    if (mode == GRADIENT_FILL_TRIANGLE) {
        const auto* triangles = static_cast<const GRADIENT_TRIANGLE*>(mesh);
        for (ULONG i = 0; i < meshCount; ++i) {
            indexes.insert(indexes.end(), {triangles[i].Vertex1, triangles[i].Vertex2, triangles[i].Vertex3});
        }
    } else {
        const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
        for (ULONG i = 0; i < meshCount; ++i)
            indexes.insert(indexes.end(), {rects[i].UpperLeft, rects[i].LowerRight});
    }
    for (ULONG index : indexes) {
        if (index >= vertexCount) return FALSE;
    }

    Raster raster(*dc);
    if (!raster.drawable() || isEmpty(raster.clipBounds())) return TRUE;
    cairo_t* cr = cairo_create(raster.bitmap().surface());
    raster.forEachClipped(raster.clipBounds(), [&](const RECT& r) {
        cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    });
    cairo_clip(cr);
    cairo_translate(cr, raster.toDeviceX(0), raster.toDeviceY(0));
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    const std::size_t perShape = mode == GRADIENT_FILL_TRIANGLE ? 3 : 2;
    for (std::size_t i = 0; i + perShape <= indexes.size(); i += perShape) {
        if (mode == GRADIENT_FILL_TRIANGLE) {
            fillTriangle(cr, vertices[indexes[i]], vertices[indexes[i + 1]], vertices[indexes[i + 2]]);
        } else {
            fillRectGradient(cr, vertices[indexes[i]], vertices[indexes[i + 1]],
                             mode == GRADIENT_FILL_RECT_V);
        }
    }
    cairo_destroy(cr);
    raster.snapToMonochrome(raster.clipBounds());
    return TRUE;
}
