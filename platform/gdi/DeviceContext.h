// A device context: a drawing target (a bitmap) and the attributes drawing calls read from it.
//
// Two kinds exist:
// - memory contexts (CreateCompatibleDC), which draw into whatever bitmap is selected;
// - surface contexts (createSurfaceDC), which the window system makes for painting a window into
//   its top-level window's back buffer: logical (0, 0) sits at `origin` in the buffer, drawing
//   stays inside `extent` from there and inside the window's visible region (a child window is
//   painted into its top-level's buffer, clipped by what lies over it).
// Coordinates given to drawing calls are logical; device coordinates are pixels of the bitmap.
// The clip region that SelectClipRgn sets is kept in logical coordinates and combined with the
// visible region and the bitmap's bounds into the effective clip (device coordinates).
#pragma once

#include <memory>
#include <optional>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/PenBrush.h"
#include "platform/gdi/Region.h"

namespace platform::gdi {

class DeviceContext : public GdiObject {
public:
    static bool accepts(ObjectType type) { return type == ObjectType::DC || type == ObjectType::MemDC; }

    // A memory context showing the stock 1 x 1 monochrome bitmap.
    static std::shared_ptr<DeviceContext> createMemory();
    // A context that draws into `surface` (see the file comment). `visible` is in device
    // coordinates; null means the whole extent.
    static std::shared_ptr<DeviceContext> createSurface(std::shared_ptr<Bitmap> surface, POINT origin,
                                                        SIZE extent, const Region* visible);
    ~DeviceContext() override;

    bool isMemory() const { return type() == ObjectType::MemDC; }

    // Selection; each returns the handle of the object it replaced, or null.
    HBITMAP selectBitmap(HBITMAP handle, std::shared_ptr<Bitmap> bitmap);
    HPEN selectPen(HPEN handle, std::shared_ptr<Pen> pen);
    HBRUSH selectBrush(HBRUSH handle, std::shared_ptr<Brush> brush);
    HFONT selectFont(HFONT handle, std::shared_ptr<Font> font);

    const std::shared_ptr<Bitmap>& bitmap() const { return bitmap_; }
    HBITMAP bitmapHandle() const { return bitmapHandle_; }
    const Pen& pen() const { return *pen_; }
    HPEN penHandle() const { return penHandle_; }
    const Brush& brush() const { return *brush_; }
    HBRUSH brushHandle() const { return brushHandle_; }
    const Font& font() const { return *font_; }
    HFONT fontHandle() const { return fontHandle_; }

    // Attributes (defaults: black text on a white opaque background).
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    UINT textAlign = TA_LEFT | TA_TOP;
    int stretchMode = BLACKONWHITE;
    POINT currentPosition{};

    // Where logical (0, 0) lies on the bitmap.
    POINT origin() const { return origin_; }
    // The drawable area in logical coordinates: the extent of a surface context, the bitmap of
    // a memory context.
    RECT logicalBounds() const;

    // Clip region in logical coordinates; none means no clipping beyond the context's area.
    const std::optional<Region>& clipRegion() const { return clip_; }
    void setClipRegion(std::optional<Region> clip);
    // Where drawing may happen, in device coordinates.
    const Region& effectiveClip() const;
    // The window system updates the visible part of a surface context (device coordinates).
    void setVisibleRegion(std::optional<Region> visible);

private:
    explicit DeviceContext(ObjectType type);
    void invalidateClip() { effectiveValid_ = false; }

    std::shared_ptr<Bitmap> bitmap_;
    HBITMAP bitmapHandle_ = nullptr;
    std::shared_ptr<Pen> pen_;
    HPEN penHandle_ = nullptr;
    std::shared_ptr<Brush> brush_;
    HBRUSH brushHandle_ = nullptr;
    std::shared_ptr<Font> font_;
    HFONT fontHandle_ = nullptr;

    POINT origin_{};
    std::optional<SIZE> extent_;
    std::optional<Region> visible_;
    std::optional<Region> clip_;
    mutable Region effective_;
    mutable bool effectiveValid_ = false;
};

std::shared_ptr<DeviceContext> findDC(HDC handle);

// For the window system: a context painting into a window's back buffer (see DeviceContext).
// It is released with DeleteDC.
HDC createSurfaceDC(std::shared_ptr<Bitmap> surface, POINT origin, SIZE extent,
                    const Region* visible = nullptr);
bool setSurfaceVisibleRegion(HDC hdc, const Region& visible);

// The screen's size as GetDeviceCaps reports it; the display backend sets it.
void setScreenSize(SIZE size);

}  // namespace platform::gdi
