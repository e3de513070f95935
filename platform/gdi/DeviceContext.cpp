// Device contexts: creation, selection, attributes and device capabilities.
#include "platform/gdi/DeviceContext.h"

#include <atomic>

#include "platform/gdi/Gdi.h"

namespace platform::gdi {
namespace {

// Holds the drawing state behind HDC handles and implements the calls that create contexts, select
// objects into them and read or change their attributes. A call given an HDC looks it up with
// findDC and returns its own failure value when nothing is found. For each selected object a
// context keeps both the shared object, which drawing reads, and the handle the caller passed,
// which is what the next selection returns. The effective clip is built on demand: changes to the
// bitmap, the clip region or the visible region mark it stale, and effectiveClip rebuilds it when
// next asked.
constexpr int kPixelsPerInch = 96;
constexpr int kBitsPerPixel = 32;

std::atomic<int> gScreenWidth{1024};
std::atomic<int> gScreenHeight{768};

}  // namespace

// Starts with stock objects so that pen(), brush() and font() can dereference without a null test;
// the select methods keep this true by refusing null. The bitmap is left unset here, so a factory
// must fill it in before it hands the context out.
DeviceContext::DeviceContext(ObjectType type) : GdiObject(type) {
    penHandle_ = stockPen(BLACK_PEN);
    pen_ = findPen(penHandle_);
    brushHandle_ = stockBrush(WHITE_BRUSH);
    brush_ = findBrush(brushHandle_);
    fontHandle_ = stockFont(SYSTEM_FONT);
    font_ = findFont(fontHandle_);
}

DeviceContext::~DeviceContext() {
    // The bitmap holds a plain pointer back to its context, which would dangle and keep the bitmap
    // marked as selected. The comparison leaves alone a bitmap that was never marked for this
    // context, such as a surface.
    if (bitmap_ && bitmap_->selectedInto() == this) bitmap_->setSelectedInto(nullptr);
}

std::shared_ptr<DeviceContext> DeviceContext::createMemory() {
    // The constructor is private, which rules out std::make_shared.
    std::shared_ptr<DeviceContext> dc(new DeviceContext(ObjectType::MemDC));
    dc->bitmapHandle_ = defaultBitmap();
    dc->bitmap_ = findBitmap(dc->bitmapHandle_);
    return dc;
}

std::shared_ptr<DeviceContext> DeviceContext::createSurface(std::shared_ptr<Bitmap> surface, POINT origin,
                                                            SIZE extent, const Region* visible) {
    if (!surface) return nullptr;
    std::shared_ptr<DeviceContext> dc(new DeviceContext(ObjectType::DC));
    dc->bitmap_ = std::move(surface);
    // Read through bitmap_, because `surface` is empty after the move.
    dc->bitmapHandle_ = toHandle<HBITMAP>(dc->bitmap_->handle());
    dc->origin_ = origin;
    dc->extent_ = extent;
    // Takes a copy, so the caller's region need not outlive this call.
    if (visible) dc->visible_ = *visible;
    return dc;
}

HBITMAP DeviceContext::selectBitmap(HBITMAP handle, std::shared_ptr<Bitmap> bitmap) {
    if (!isMemory() || !bitmap) return nullptr;
    // Must precede the next test: a bitmap already selected here counts as selected and would be
    // refused.
    if (bitmap == bitmap_) return bitmapHandle_;
    if (!bitmap->isStock() && bitmap->isSelected()) return nullptr;  // in another context
    // Frees the old bitmap for selection elsewhere. Stock bitmaps are never marked, so many
    // contexts can show the same one.
    if (bitmap_->selectedInto() == this) bitmap_->setSelectedInto(nullptr);
    if (!bitmap->isStock()) bitmap->setSelectedInto(this);
    HBITMAP previous = bitmapHandle_;
    bitmap_ = std::move(bitmap);
    bitmapHandle_ = handle;
    // effectiveClip starts from the bitmap's bounds. After a change from 100 x 100 to 1 x 1, the
    // old clip would still admit pixels the new bitmap lacks.
    invalidateClip();
    return previous;
}

HPEN DeviceContext::selectPen(HPEN handle, std::shared_ptr<Pen> pen) {
    if (!pen) return nullptr;
    HPEN previous = penHandle_;
    pen_ = std::move(pen);
    penHandle_ = handle;
    return previous;
}

HBRUSH DeviceContext::selectBrush(HBRUSH handle, std::shared_ptr<Brush> brush) {
    if (!brush) return nullptr;
    HBRUSH previous = brushHandle_;
    brush_ = std::move(brush);
    brushHandle_ = handle;
    return previous;
}

HFONT DeviceContext::selectFont(HFONT handle, std::shared_ptr<Font> font) {
    if (!font) return nullptr;
    HFONT previous = fontHandle_;
    font_ = std::move(font);
    fontHandle_ = handle;
    return previous;
}

// A surface context with extent 200 x 100 gives (0, 0, 200, 100) wherever its origin lies. A
// memory context has no extent and its origin stays (0, 0), so the result is the bitmap's own
// rectangle.
RECT DeviceContext::logicalBounds() const {
    if (extent_) return RECT{0, 0, extent_->cx, extent_->cy};
    return RECT{-origin_.x, -origin_.y, bitmap_->width() - origin_.x, bitmap_->height() - origin_.y};
}

void DeviceContext::setClipRegion(std::optional<Region> clip) {
    clip_ = std::move(clip);
    invalidateClip();
}

void DeviceContext::setVisibleRegion(std::optional<Region> visible) {
    visible_ = std::move(visible);
    invalidateClip();
}

// Intersects everything in device coordinates. With a 200 x 60 bitmap, origin (10, 20) and extent
// 100 x 50, the extent covers (10, 20, 110, 70) and the bitmap cuts it to (10, 20, 110, 60); a
// logical clip of (5, 5, 15, 15) then leaves (15, 25, 25, 35). The reference points at the cached
// region, which a later rebuild overwrites.
const Region& DeviceContext::effectiveClip() const {
    if (effectiveValid_) return effective_;
    effective_ = Region(RECT{0, 0, bitmap_->width(), bitmap_->height()});
    if (extent_) {
        effective_.intersect(
            Region(RECT{origin_.x, origin_.y, origin_.x + extent_->cx, origin_.y + extent_->cy}));
    }
    if (visible_) effective_.intersect(*visible_);
    if (clip_) {
        // Offsets a copy, since clip_ must stay logical; shifting it in place would move it again
        // on each rebuild.
        Region clip = *clip_;
        clip.offset(origin_.x, origin_.y);
        effective_.intersect(clip);
    }
    effectiveValid_ = true;
    return effective_;
}

std::shared_ptr<DeviceContext> findDC(HDC handle) {
    return find<DeviceContext>(handle);
}

HDC createSurfaceDC(std::shared_ptr<Bitmap> surface, POINT origin, SIZE extent, const Region* visible) {
    return registerAs<HDC>(DeviceContext::createSurface(std::move(surface), origin, extent, visible));
}

bool setSurfaceVisibleRegion(HDC hdc, const Region& visible) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    // Memory contexts are refused: their drawable area follows the selected bitmap.
    if (!dc || dc->isMemory()) return false;
    dc->setVisibleRegion(visible);
    return true;
}

void setScreenSize(SIZE size) {
    gScreenWidth = size.cx;
    gScreenHeight = size.cy;
}

}  // namespace platform::gdi

using namespace platform::gdi;

// The given context is only checked, and null is accepted. None of its attributes carry over; the
// new context starts from the defaults.
HDC CreateCompatibleDC(HDC hdc) {
    if (hdc && !findDC(hdc)) return nullptr;
    return registerAs<HDC>(DeviceContext::createMemory());
}

BOOL DeleteDC(HDC hdc) {
    // The lookup comes first so that a handle which is not a device context returns FALSE without
    // reaching unregisterObject.
    if (!findDC(hdc)) return FALSE;
    return unregisterObject(hdc) ? TRUE : FALSE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ handle) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    std::shared_ptr<GdiObject> object = findObject(handle);
    if (!dc || !object) return nullptr;
    // The type tag decides the static casts below, so each case must name the class that carries
    // that tag.
    switch (object->type()) {
        case ObjectType::Bitmap:
            return reinterpret_cast<HGDIOBJ>(dc->selectBitmap(reinterpret_cast<HBITMAP>(handle),
                                                              std::static_pointer_cast<Bitmap>(object)));
        case ObjectType::Pen:
            return reinterpret_cast<HGDIOBJ>(
                dc->selectPen(reinterpret_cast<HPEN>(handle), std::static_pointer_cast<Pen>(object)));
        case ObjectType::Brush:
            return reinterpret_cast<HGDIOBJ>(
                dc->selectBrush(reinterpret_cast<HBRUSH>(handle), std::static_pointer_cast<Brush>(object)));
        case ObjectType::Font:
            return reinterpret_cast<HGDIOBJ>(
                dc->selectFont(reinterpret_cast<HFONT>(handle), std::static_pointer_cast<Font>(object)));
        case ObjectType::Region: {
            // For a region the result is a complexity code carried in a pointer, not a previous
            // handle, so it cannot be selected back.
            const int complexity = SelectClipRgn(hdc, reinterpret_cast<HRGN>(handle));
            return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(complexity));
        }
        default:
            return nullptr;
    }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    if (!dc) return nullptr;
    switch (type) {
        case OBJ_BITMAP:
            return reinterpret_cast<HGDIOBJ>(dc->bitmapHandle());
        case OBJ_PEN:
            return reinterpret_cast<HGDIOBJ>(dc->penHandle());
        case OBJ_BRUSH:
            return reinterpret_cast<HGDIOBJ>(dc->brushHandle());
        case OBJ_FONT:
            return reinterpret_cast<HGDIOBJ>(dc->fontHandle());
        default:
            return nullptr;
    }
}

int GetDeviceCaps(HDC hdc, int index) {
    if (!findDC(hdc)) return 0;
    switch (index) {
        case LOGPIXELSX:
        case LOGPIXELSY:
            return kPixelsPerInch;
        case BITSPIXEL:
            return kBitsPerPixel;
        case PLANES:
            return 1;
        case NUMCOLORS:
            // The platform's answer for devices deeper than 8 bits per pixel, in keeping with
            // kBitsPerPixel.
            return -1;
        case HORZRES:
            return gScreenWidth;
        case VERTRES:
            return gScreenHeight;
        default:
            return 0;
    }
}

int SetBkMode(HDC hdc, int mode) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    if (!dc) return 0;
    const int previous = dc->bkMode;
    dc->bkMode = mode;  // every mode but OPAQUE draws text transparently
    return previous;
}

int GetBkMode(HDC hdc) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    return dc ? dc->bkMode : 0;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    if (!dc) return CLR_INVALID;
    const COLORREF previous = dc->bkColor;
    // Drops the top byte, so 0x02123456 is stored as 0x00123456. A colour stored this way can
    // never equal CLR_INVALID, which keeps the failure value distinct.
    dc->bkColor = color & 0x00FFFFFF;
    return previous;
}

COLORREF GetBkColor(HDC hdc) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    return dc ? dc->bkColor : CLR_INVALID;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    if (!dc) return CLR_INVALID;
    const COLORREF previous = dc->textColor;
    dc->textColor = color & 0x00FFFFFF;
    return previous;
}

COLORREF GetTextColor(HDC hdc) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    return dc ? dc->textColor : CLR_INVALID;
}

UINT SetTextAlign(HDC hdc, UINT align) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    if (!dc) return GDI_ERROR;
    const UINT previous = dc->textAlign;
    dc->textAlign = align;
    return previous;
}

UINT GetTextAlign(HDC hdc) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    return dc ? dc->textAlign : GDI_ERROR;
}

int SetStretchBltMode(HDC hdc, int mode) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    // The range test relies on the modes being consecutive numbers. A mode outside it leaves the
    // current one in place, and 0 is no valid mode, so it can signal failure.
    if (!dc || mode < BLACKONWHITE || mode > HALFTONE) return 0;
    const int previous = dc->stretchMode;
    dc->stretchMode = mode;
    return previous;
}

int GetStretchBltMode(HDC hdc) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    return dc ? dc->stretchMode : 0;
}
