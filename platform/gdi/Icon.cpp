// Icons: CreateIconIndirect, GetIconInfo, DestroyIcon and DrawIconEx.
//
// An icon is a colour bitmap and a monochrome AND mask (or, without colours, a mask twice as
// high whose lower half is the XOR image). Drawn normally, the mask is ANDed onto the target and
// the colours XORed over it, so mask bits of 1 leave the target showing through. A 32-bit colour
// bitmap whose alpha varies carries straight (not premultiplied) alpha, as icons do on the
// platform; it is blended and the mask is not used.
#include <memory>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Gdi.h"

using namespace platform::gdi;

namespace {

class Icon : public GdiObject {
public:
    static bool accepts(ObjectType type) { return type == ObjectType::Icon; }
    Icon() : GdiObject(ObjectType::Icon) {}

    std::shared_ptr<Bitmap> color;  // may be null
    std::shared_ptr<Bitmap> mask;
    BOOL isIcon = TRUE;
    DWORD hotspotX = 0;
    DWORD hotspotY = 0;

    int width() const { return mask->width(); }
    int height() const { return color ? color->height() : mask->height() / 2; }
};

// True when the colours carry alpha of their own: not all pixels share one alpha value of 0 or 255.
bool hasAlpha(Bitmap& bitmap) {
    PixelAccess access(bitmap, false);
    bool seenOpaque = false;
    bool seenClear = false;
    for (int y = 0; y < bitmap.height(); ++y) {
        const std::uint32_t* row = bitmap.row(y);
        for (int x = 0; x < bitmap.width(); ++x) {
            const std::uint32_t a = row[x] >> 24;
            if (a == 0) {
                seenClear = true;
            } else if (a == 255) {
                seenOpaque = true;
            } else {
                return true;
            }
            if (seenClear && seenOpaque) return true;
        }
    }
    return false;
}

// A premultiplied copy of straight-alpha colours.
std::shared_ptr<Bitmap> premultiplied(Bitmap& bitmap) {
    std::shared_ptr<Bitmap> copy = Bitmap::create(bitmap.width(), bitmap.height(), false);
    if (!copy) return nullptr;
    PixelAccess access(bitmap, false);
    for (int y = 0; y < bitmap.height(); ++y) {
        const std::uint32_t* in = bitmap.row(y);
        std::uint32_t* out = copy->row(y);
        for (int x = 0; x < bitmap.width(); ++x) {
            const std::uint32_t p = in[x];
            const std::uint32_t a = p >> 24;
            auto scale = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            out[x] =
                (a << 24) | (scale((p >> 16) & 0xFF) << 16) | (scale((p >> 8) & 0xFF) << 8) | scale(p & 0xFF);
        }
    }
    return copy;
}

// A memory context showing `bitmap` for the length of one drawing call.
class ScratchDC {
public:
    explicit ScratchDC(const std::shared_ptr<Bitmap>& bitmap) {
        hdc_ = CreateCompatibleDC(nullptr);
        handle_ = registerAs<HBITMAP>(bitmap);
        previous_ = SelectObject(hdc_, handle_);
    }
    ~ScratchDC() {
        SelectObject(hdc_, previous_);
        DeleteDC(hdc_);
        DeleteObject(handle_);
    }
    ScratchDC(const ScratchDC&) = delete;
    ScratchDC& operator=(const ScratchDC&) = delete;
    HDC get() const { return hdc_; }

private:
    HDC hdc_ = nullptr;
    HBITMAP handle_ = nullptr;
    HBITMAP previous_ = nullptr;
};

}  // namespace

HICON CreateIconIndirect(const ICONINFO* info) {
    if (!info) return nullptr;
    std::shared_ptr<Bitmap> mask = findBitmap(info->hbmMask);
    if (!mask) return nullptr;
    std::shared_ptr<Bitmap> color = info->hbmColor ? findBitmap(info->hbmColor) : nullptr;
    if (info->hbmColor && !color) return nullptr;
    if (color && (color->width() != mask->width() || color->height() > mask->height())) return nullptr;
    if (!color && mask->height() % 2 != 0) return nullptr;
    auto icon = std::make_shared<Icon>();
    icon->mask = mask->clone();
    icon->color = color ? color->clone() : nullptr;
    if (!icon->mask || (color && !icon->color)) return nullptr;
    icon->isIcon = info->fIcon;
    icon->hotspotX = info->xHotspot;
    icon->hotspotY = info->yHotspot;
    return registerAs<HICON>(icon);
}

BOOL GetIconInfo(HICON handle, ICONINFO* info) {
    std::shared_ptr<Icon> icon = find<Icon>(handle);
    if (!icon || !info) return FALSE;
    info->fIcon = icon->isIcon;
    info->xHotspot = icon->hotspotX;
    info->yHotspot = icon->hotspotY;
    info->hbmMask = registerAs<HBITMAP>(icon->mask->clone());
    info->hbmColor = icon->color ? registerAs<HBITMAP>(icon->color->clone()) : nullptr;
    return TRUE;
}

BOOL DestroyIcon(HICON handle) {
    if (!find<Icon>(handle)) return FALSE;
    return unregisterObject(handle) ? TRUE : FALSE;
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON handle, int width, int height, UINT, HBRUSH flickerBrush,
                UINT flags) {
    std::shared_ptr<Icon> icon = find<Icon>(handle);
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    if (!icon || !dc || !(flags & DI_NORMAL)) return FALSE;
    if (width == 0) width = icon->width();
    if (height == 0) height = icon->height();
    if (flickerBrush) {
        const RECT area{x, y, x + width, y + height};
        FillRect(hdc, &area, flickerBrush);
    }

    if (icon->color && (flags & DI_IMAGE) && hasAlpha(*icon->color)) {
        std::shared_ptr<Bitmap> colors = premultiplied(*icon->color);
        if (!colors) return FALSE;
        ScratchDC source(colors);
        return AlphaBlend(hdc, x, y, width, height, source.get(), 0, 0, icon->width(), icon->height(),
                          BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
    }

    // The mask is drawn with black for 0 and white for 1, whatever the context's colours are.
    const COLORREF text = SetTextColor(hdc, RGB(0, 0, 0));
    const COLORREF background = SetBkColor(hdc, RGB(255, 255, 255));
    ScratchDC mask(icon->mask);
    if (flags & DI_MASK)
        StretchBlt(hdc, x, y, width, height, mask.get(), 0, 0, icon->width(), icon->height(), SRCAND);
    if (flags & DI_IMAGE) {
        const DWORD rop = (flags & DI_MASK) ? SRCINVERT : SRCCOPY;
        if (icon->color) {
            ScratchDC colors(icon->color);
            StretchBlt(hdc, x, y, width, height, colors.get(), 0, 0, icon->width(), icon->height(), rop);
        } else {
            StretchBlt(hdc, x, y, width, height, mask.get(), 0, icon->height(), icon->width(), icon->height(),
                       rop);
        }
    }
    SetTextColor(hdc, text);
    SetBkColor(hdc, background);
    return TRUE;
}
