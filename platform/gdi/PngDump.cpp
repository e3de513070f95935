// PNG dumps of bitmaps and device contexts.
#include "platform/gdi/PngDump.h"

#include <cairo.h>

#include <cstring>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DeviceContext.h"

namespace platform::gdi {
namespace {

// Writes the `area` of `bitmap` (device coordinates, inside the bitmap).
bool writeArea(Bitmap& bitmap, const RECT& area, bool keepAlpha, const std::string& path) {
    if (isEmpty(area)) return false;
    PixelAccess access(bitmap, false);
    // Both formats take 32 bits a pixel, so the copy below is the same for either; RGB24 makes
    // cairo ignore the top byte.
    const cairo_format_t format = keepAlpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24;
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    cairo_surface_t* surface = cairo_image_surface_create(format, width, height);
    // On failure cairo returns a surface in an error state rather than null, and it is still
    // released.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    // Cairo requires a flush before its pixels are touched directly, and mark_dirty afterwards so
    // that it sees the change.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        // Copied row by row, since the bitmap's stride can differ from cairo's and may be
        // negative.
        std::memcpy(data + y * stride, bitmap.row(area.top + y) + area.left,
                    static_cast<std::size_t>(width) * 4);
    }
    cairo_surface_mark_dirty(surface);
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace

bool writePng(HBITMAP handle, const std::string& path) {
    std::shared_ptr<Bitmap> bitmap = findBitmap(handle);
    if (!bitmap) return false;
    const bool keepAlpha = bitmap->isDibSection() && bitmap->bitsPerPixel() == 32;
    return writeArea(*bitmap, RECT{0, 0, bitmap->width(), bitmap->height()}, keepAlpha, path);
}

bool writePng(HDC hdc, const std::string& path) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    if (!dc) return false;
    Bitmap& bitmap = *dc->bitmap();
    RECT area = dc->logicalBounds();
    // Moves the logical bounds to device coordinates: a 100 by 50 area with its origin at (30, 20)
    // becomes (30, 20) to (130, 70).
    area = RECT{area.left + dc->origin().x, area.top + dc->origin().y, area.right + dc->origin().x,
                area.bottom + dc->origin().y};
    // writeArea copies without bounds checks, so whatever lies beyond the bitmap must be cut off
    // here.
    area = intersection(area, RECT{0, 0, bitmap.width(), bitmap.height()});
    return writeArea(bitmap, area, false, path);
}

}  // namespace platform::gdi
