// The clip region of a device context: SelectClipRgn and the calls that narrow or read it.
//
// The clip region is kept in logical coordinates. The complexity these calls return is that of
// the effective clip (clip region, visible region and the bitmap's bounds together).
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Gdi.h"

using namespace platform::gdi;

namespace {

// The effective clip in logical coordinates.
Region logicalClip(const DeviceContext& dc) {
    Region clip = dc.effectiveClip();
    clip.offset(-dc.origin().x, -dc.origin().y);
    return clip;
}

int combineClip(DeviceContext& dc, const Region& region, int mode) {
    // Without a clip region, the whole drawable area stands in for it.
    Region current = dc.clipRegion() ? *dc.clipRegion() : Region(dc.logicalBounds());
    switch (mode) {
        case RGN_AND:
            current.intersect(region);
            break;
        case RGN_OR:
            current.unite(region);
            break;
        case RGN_XOR:
            current.exclusiveOr(region);
            break;
        case RGN_DIFF:
            current.subtract(region);
            break;
        case RGN_COPY:
            current = region;
            break;
        default:
            return ERROR;
    }
    dc.setClipRegion(std::move(current));
    return dc.effectiveClip().complexity();
}

}  // namespace

int SelectClipRgn(HDC hdc, HRGN handle) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    if (!dc) return ERROR;
    if (!handle) {
        dc->setClipRegion(std::nullopt);
        return dc->effectiveClip().complexity();
    }
    std::shared_ptr<RegionObject> region = findRegion(handle);
    if (!region) return ERROR;
    dc->setClipRegion(region->region);
    return dc->effectiveClip().complexity();
}

int ExtSelectClipRgn(HDC hdc, HRGN handle, int mode) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    if (!dc) return ERROR;
    if (!handle) {
        if (mode != RGN_COPY) return ERROR;
        dc->setClipRegion(std::nullopt);
        return dc->effectiveClip().complexity();
    }
    std::shared_ptr<RegionObject> region = findRegion(handle);
    if (!region) return ERROR;
    return combineClip(*dc, region->region, mode);
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    if (!dc) return ERROR;
    return combineClip(*dc, Region(RECT{left, top, right, bottom}), RGN_AND);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    if (!dc) return ERROR;
    return combineClip(*dc, Region(RECT{left, top, right, bottom}), RGN_DIFF);
}

int GetClipBox(HDC hdc, RECT* box) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    if (!dc || !box) return ERROR;
    const Region clip = logicalClip(*dc);
    *box = clip.bounds();
    return clip.complexity();
}

BOOL RectVisible(HDC hdc, const RECT* rect) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    if (!dc || !rect) return FALSE;
    // The rectangle moves to the device, not the (possibly complex) clip to the logical space.
    RECT device = normalized(*rect);
    device.left += dc->origin().x;
    device.right += dc->origin().x;
    device.top += dc->origin().y;
    device.bottom += dc->origin().y;
    return dc->effectiveClip().intersects(device) ? TRUE : FALSE;
}

int GetClipRgn(HDC hdc, HRGN handle) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    std::shared_ptr<RegionObject> region = findRegion(handle);
    if (!dc || !region) return -1;
    if (!dc->clipRegion()) return 0;
    region->region = *dc->clipRegion();
    return 1;
}
