// Small helpers for the drawing tests: a memory context over a colour bitmap, pixel queries,
// and PNG comparison with a tolerance.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiObject.h"
#include "platform/runtime/tests/TempFolder.h"

namespace gditest {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A memory context showing a colour bitmap of the given size, filled with one colour.
class Canvas {
public:
    Canvas(int width, int height, COLORREF fill = kWhite) : width_(width), height_(height) {
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateCompatibleBitmap(nullptr, width, height);
        previous_ = SelectObject(dc_, bitmap_);
        clear(fill);
    }
    ~Canvas() {
        SelectObject(dc_, previous_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    int width() const { return width_; }
    int height() const { return height_; }

    void clear(COLORREF color) {
        HBRUSH brush = CreateSolidBrush(color);
        const RECT all{0, 0, width_, height_};
        FillRect(dc_, &all, brush);
        DeleteObject(brush);
    }
    COLORREF at(int x, int y) const { return GetPixel(dc_, x, y); }

    // Points whose colour differs from `background`.
    std::set<std::pair<int, int>> painted(COLORREF background = kWhite) const {
        std::set<std::pair<int, int>> points;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                if (at(x, y) != background) points.insert({x, y});
            }
        }
        return points;
    }
    // The bounding box of the pixels that differ from `background` (empty when none).
    RECT paintedBox(COLORREF background = kWhite) const {
        RECT box{width_, height_, 0, 0};
        for (const auto& [x, y] : painted(background)) {
            box.left = std::min<LONG>(box.left, x);
            box.top = std::min<LONG>(box.top, y);
            box.right = std::max<LONG>(box.right, x + 1);
            box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
        return box.right == 0 ? RECT{} : box;
    }
    bool samePixels(const Canvas& other) const {
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                if (at(x, y) != other.at(x, y)) return false;
            }
        }
        return true;
    }

private:
    int width_;
    int height_;
    HDC dc_;
    HBITMAP bitmap_;
    HBITMAP previous_;
};

// Draws into a bitmap through a temporary memory context.
template <class Paint>
void paintBitmap(HBITMAP bitmap, Paint paint) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP old = SelectObject(dc, bitmap);
    paint(dc);
    SelectObject(dc, old);
    DeleteDC(dc);
}

// A size x size icon showing `colour` over `opaque`; its mask makes the rest transparent.
inline HICON maskedIcon(COLORREF colour, int size, RECT opaque) {
    HBITMAP colours = CreateCompatibleBitmap(nullptr, size, size);
    paintBitmap(colours, [&](HDC dc) {
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &opaque, brush);
        DeleteObject(brush);
    });
    HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
    paintBitmap(mask, [&](HDC dc) {
        const RECT all{0, 0, size, size};
        FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        FillRect(dc, &opaque, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    });
    ICONINFO info;
    info.hbmColor = colours;
    info.hbmMask = mask;
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(colours);  // the icon keeps its own copies
    DeleteObject(mask);
    return icon;
}

// Selects a GDI object for the length of a scope and deletes it afterwards.
template <class H>
class Selected {
public:
    Selected(HDC dc, H object) : dc_(dc), object_(object), previous_(SelectObject(dc, object)) {}
    ~Selected() {
        SelectObject(dc_, previous_);
        DeleteObject(object_);
    }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    HDC dc_;
    H object_;
    H previous_;
};

inline int channelDistance(COLORREF a, COLORREF b) {
    return std::max({std::abs(GetRValue(a) - GetRValue(b)), std::abs(GetGValue(a) - GetGValue(b)),
                     std::abs(GetBValue(a) - GetBValue(b))});
}

inline std::string tempPath(const std::string& name) { return platform::testing::processTempFile(name); }

}  // namespace gditest
