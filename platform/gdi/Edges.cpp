// Control edges: DrawEdge (the three-dimensional borders of buttons and fields) and
// DrawFocusRect (the dotted focus outline).
#include <algorithm>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Raster.h"

using namespace platform::gdi;

namespace {

struct EdgeColors {
    COLORREF topLeft;
    COLORREF bottomRight;
};

// One ring of the edge: the top and left lines stop one pixel short of the corners that the
// bottom and right lines cover.
void drawRing(Raster& raster, const RECT& r, UINT sides, const EdgeColors& colors) {
    if (isEmpty(r)) return;
    const std::uint32_t light = raster.pixelOf(colors.topLeft);
    const std::uint32_t dark = raster.pixelOf(colors.bottomRight);
    if (sides & BF_TOP) raster.fillRect(RECT{r.left, r.top, r.right - 1, r.top + 1}, light);
    if (sides & BF_LEFT) raster.fillRect(RECT{r.left, r.top, r.left + 1, r.bottom - 1}, light);
    if (sides & BF_BOTTOM) raster.fillRect(RECT{r.left, r.bottom - 1, r.right, r.bottom}, dark);
    if (sides & BF_RIGHT) raster.fillRect(RECT{r.right - 1, r.top, r.right, r.bottom}, dark);
}

RECT shrink(RECT r, UINT sides) {
    if (sides & BF_LEFT) ++r.left;
    if (sides & BF_TOP) ++r.top;
    if (sides & BF_RIGHT) --r.right;
    if (sides & BF_BOTTOM) --r.bottom;
    return r;
}

EdgeColors outerColors(UINT edge, UINT flags) {
    if (flags & BF_MONO) return {GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_WINDOWFRAME)};
    if (flags & BF_FLAT) return {GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW)};
    if (edge & BDR_RAISEDOUTER) return {GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW)};
    return {GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT)};
}

EdgeColors innerColors(UINT edge, UINT flags) {
    if (flags & BF_MONO) return {GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOW)};
    if (flags & BF_FLAT) return {GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNFACE)};
    if (edge & BDR_RAISEDINNER) return {GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW)};
    return {GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT)};
}

}  // namespace

BOOL DrawEdge(HDC hdc, RECT* rect, UINT edge, UINT flags) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    if (!dc || !rect) return FALSE;
    Raster raster(*dc);
    const UINT sides = flags & BF_RECT;
    RECT r = *rect;
    if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) {
        drawRing(raster, raster.toDevice(r), sides, outerColors(edge, flags));
        r = shrink(r, sides);
    }
    if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) {
        drawRing(raster, raster.toDevice(r), sides, innerColors(edge, flags));
        r = shrink(r, sides);
    }
    if (flags & BF_MIDDLE) raster.fillRect(raster.toDevice(r), raster.pixelOf(GetSysColor(COLOR_BTNFACE)));
    if (flags & BF_ADJUST) *rect = r;
    return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    if (!dc || !rect) return FALSE;
    if (isEmpty(*rect)) return TRUE;
    Raster raster(*dc);
    const RECT& r = *rect;
    // Pixels whose logical coordinates add up to an even number are inverted; each outline
    // pixel once, so that a second call restores the picture.
    auto invert = [&](int x, int y) {
        if ((x + y) % 2 != 0) return;
        const int dx = raster.toDeviceX(x);
        const int dy = raster.toDeviceY(y);
        if (raster.inside(dx, dy)) raster.row(dy)[dx] ^= 0x00FFFFFFu;
    };
    // Only the part inside the clip box is walked.
    const RECT box = raster.clipBounds();
    const int x0 = std::max(r.left, box.left - raster.toDeviceX(0));
    const int x1 = std::min(r.right, box.right - raster.toDeviceX(0));
    const int y0 = std::max(r.top + 1, box.top - raster.toDeviceY(0));
    const int y1 = std::min(r.bottom - 1, box.bottom - raster.toDeviceY(0));
    for (int x = x0; x < x1; ++x) {
        invert(x, r.top);
        if (r.bottom - 1 > r.top) invert(x, r.bottom - 1);
    }
    for (int y = y0; y < y1; ++y) {
        invert(r.left, y);
        if (r.right - 1 > r.left) invert(r.right - 1, y);
    }
    return TRUE;
}
