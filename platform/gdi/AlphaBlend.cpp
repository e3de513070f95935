// AlphaBlend: source-over compositing of one context's pixels onto another, done by cairo.
//
// With AC_SRC_ALPHA the source pixels are premultiplied BGRA and blend by their own alpha times
// the constant alpha: dest = src * k + dest * (1 - srcAlpha * k). Without it the source counts as
// opaque and only the constant alpha k blends. Unequal sizes stretch the source: nearest pixel,
// or bilinear when the destination's stretch mode is HALFTONE. As on the platform, the call
// fails when the source rectangle is not inside the source bitmap, a size is negative, or a
// bitmap is monochrome.
#include <cairo.h>

#include <cstring>
#include <optional>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Raster.h"

using namespace platform::gdi;

namespace {

// A cairo surface showing the source rectangle's pixels. Without per-pixel alpha the same
// memory is viewed as RGB24, so cairo ignores the alpha byte. When source and destination are
// one bitmap the rectangle is copied first.
cairo_surface_t* sourceSurface(const Bitmap& bitmap, const RECT& rect, bool perPixelAlpha, bool copy,
                               POINT* offset) {
    const cairo_format_t format = perPixelAlpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24;
    if (!copy) {
        *offset = POINT{rect.left, rect.top};
        return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(bitmap.row(0)), format,
                                                   bitmap.width(), bitmap.height(),
                                                   static_cast<int>(bitmap.stride()));
    }
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    cairo_surface_t* surface = cairo_image_surface_create(format, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return surface;
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) {
        std::memcpy(data + y * stride, bitmap.row(rect.top + y) + rect.left, static_cast<std::size_t>(w) * 4);
    }
    cairo_surface_mark_dirty(surface);
    *offset = POINT{0, 0};
    return surface;
}

}  // namespace

BOOL AlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                int srcHeight, BLENDFUNCTION blend) {
    std::shared_ptr<DeviceContext> dst = findDC(dest);
    std::shared_ptr<DeviceContext> from = findDC(src);
    if (!dst || !from) return FALSE;
    if (blend.BlendOp != AC_SRC_OVER || blend.BlendFlags != 0) return FALSE;
    if (blend.AlphaFormat != 0 && blend.AlphaFormat != AC_SRC_ALPHA) return FALSE;
    if (width < 0 || height < 0 || srcWidth < 0 || srcHeight < 0) return FALSE;
    const Bitmap& sourceBitmap = *from->bitmap();
    if (sourceBitmap.isMonochrome() || dst->bitmap()->isMonochrome()) return FALSE;
    const RECT sourceRect{xSrc + from->origin().x, ySrc + from->origin().y,
                          xSrc + from->origin().x + srcWidth, ySrc + from->origin().y + srcHeight};
    if (sourceRect.left < 0 || sourceRect.top < 0 || sourceRect.right > sourceBitmap.width() ||
        sourceRect.bottom > sourceBitmap.height()) {
        return FALSE;
    }
    if (width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0 || blend.SourceConstantAlpha == 0) {
        return TRUE;
    }

    Raster out(*dst);
    if (!out.drawable()) return TRUE;
    const RECT target = out.toDevice(RECT{x, y, x + width, y + height});
    if (isEmpty(intersection(target, out.clipBounds()))) return TRUE;
    const bool sameBitmap = &sourceBitmap == &out.bitmap();
    std::optional<PixelAccess> sourceAccess;
    if (!sameBitmap) sourceAccess.emplace(*from->bitmap(), false);

    POINT offset{};
    cairo_surface_t* source =
        sourceSurface(sourceBitmap, sourceRect, blend.AlphaFormat == AC_SRC_ALPHA, sameBitmap, &offset);
    if (cairo_surface_status(source) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(source);
        return FALSE;
    }

    cairo_t* cr = cairo_create(out.bitmap().surface());
    out.forEachClipped(target, [&](const RECT& r) {
        cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    });
    cairo_clip(cr);
    cairo_translate(cr, target.left, target.top);
    cairo_scale(cr, static_cast<double>(width) / srcWidth, static_cast<double>(height) / srcHeight);
    cairo_set_source_surface(cr, source, -offset.x, -offset.y);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    const bool stretched = width != srcWidth || height != srcHeight;
    cairo_pattern_set_filter(
        pattern, stretched && dst->stretchMode == HALFTONE ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_rectangle(cr, 0, 0, srcWidth, srcHeight);
    cairo_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    if (blend.SourceConstantAlpha == 255) {
        cairo_paint(cr);
    } else {
        cairo_paint_with_alpha(cr, blend.SourceConstantAlpha / 255.0);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(source);
    return TRUE;
}
