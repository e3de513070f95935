// Painting a button's model off screen for the drawing tests: the six layers of one redraw on a
// memory context of the given size, read back pixel by pixel, with every failure report the
// painter made (there should be none).
#pragma once

#include <string>
#include <vector>

#include "buttoncontrol/ButtonPainter.h"
#include "platform/gdi/Gdi.h"

namespace plexor::testing {

struct Painted {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;
    std::vector<std::string> reports;
    COLORREF at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// A memory context with a bitmap of width x height selected, released with the object.
class MemorySurface {
public:
    MemorySurface(int width, int height)
        : dc_(CreateCompatibleDC(nullptr)), bitmap_(CreateCompatibleBitmap(nullptr, width, height)) {
        previous_ = SelectObject(dc_, bitmap_);
    }
    ~MemorySurface() {
        SelectObject(dc_, previous_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    MemorySurface(const MemorySurface&) = delete;
    MemorySurface& operator=(const MemorySurface&) = delete;
    HDC dc() const { return dc_; }

private:
    HDC dc_;
    HBITMAP bitmap_;
    HBITMAP previous_ = nullptr;
};

// Paints `model` at its own size; the layers change only the copy's matrix and rectangles.
inline Painted paint(ButtonModel model, HDC into = nullptr, int atX = 0, int atY = 0) {
    Painted result;
    result.width = model.state.m_Width;
    result.height = model.state.m_Height;
    MemorySurface surface(result.width, result.height);
    ButtonPainter painter(surface.dc(), model, [&](const std::string& text) { result.reports.push_back(text); });
    painter.drawLayers();
    result.pixels.reserve(static_cast<std::size_t>(result.width * result.height));
    for (int y = 0; y < result.height; ++y)
        for (int x = 0; x < result.width; ++x) result.pixels.push_back(GetPixel(surface.dc(), x, y));
    if (into != nullptr) BitBlt(into, atX, atY, result.width, result.height, surface.dc(), 0, 0, SRCCOPY);
    return result;
}

}  // namespace plexor::testing
