// Single pixels: SetPixel, SetPixelV and GetPixel.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Raster.h"

using namespace platform::gdi;

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    if (!dc) return CLR_INVALID;
    Raster raster(*dc);
    const int dx = raster.toDeviceX(x);
    const int dy = raster.toDeviceY(y);
    // A pixel outside the clip fails just as one outside the bitmap does.
    if (!raster.drawable() || !raster.inside(dx, dy)) return CLR_INVALID;
    const std::uint32_t pixel = raster.pixelOf(color);
    raster.row(dy)[dx] = pixel;
    // Returns the colour as stored, not as asked for: on a monochrome bitmap that is black or
    // white.
    return colorFromPixel(pixel);
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) {
    return SetPixel(hdc, x, y, color) == CLR_INVALID ? FALSE : TRUE;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    if (!dc) return CLR_INVALID;
    // Opened for reading only, so a read-only bitmap can be read too and no drawable() test is
    // needed.
    Raster raster(*dc, false);
    const int dx = raster.toDeviceX(x);
    const int dy = raster.toDeviceY(y);
    if (!raster.inside(dx, dy)) return CLR_INVALID;
    return colorFromPixel(raster.row(dy)[dx]);
}
