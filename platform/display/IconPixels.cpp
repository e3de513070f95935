#include "platform/display/IconPixels.h"

#include "platform/gdi/Gdi.h"

namespace platform::display {
namespace {

// A bitmap's pixels as 32-bit top-down BGRA rows (monochrome: 0xFF000000 black, 0xFFFFFFFF white).
std::vector<std::uint32_t> pixelsOf(HBITMAP bitmap, int width, int height) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    HDC hdc = CreateCompatibleDC(nullptr);
    const int lines = GetDIBits(hdc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
    DeleteDC(hdc);
    if (lines != height) pixels.clear();
    return pixels;
}

}  // namespace

std::optional<IconPixels> iconPixels(HICON icon) {
    ICONINFO info;
    if (!icon || !GetIconInfo(icon, &info)) return std::nullopt;
    BITMAP mask{};
    GetObjectW(info.hbmMask, sizeof mask, &mask);
    IconPixels out;
    out.width = mask.bmWidth;
    out.height = info.hbmColor ? mask.bmHeight : mask.bmHeight / 2;
    out.hotspotX = static_cast<int>(info.xHotspot);
    out.hotspotY = static_cast<int>(info.yHotspot);
    const auto maskPixels = pixelsOf(info.hbmMask, mask.bmWidth, mask.bmHeight);
    std::vector<std::uint32_t> colors;
    if (info.hbmColor) {
        colors = pixelsOf(info.hbmColor, out.width, out.height);
    } else if (!maskPixels.empty()) {
        // Without colours the lower half of the mask is the picture.
        colors.assign(maskPixels.begin() + static_cast<std::ptrdiff_t>(out.width) * out.height, maskPixels.end());
    }
    if (info.hbmColor) DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    const std::size_t count = static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height);
    if (out.width <= 0 || out.height <= 0 || colors.size() < count || maskPixels.size() < count) return std::nullopt;
    bool ownAlpha = false;
    for (std::size_t i = 0; i < count && !ownAlpha; ++i) ownAlpha = (colors[i] >> 24) != 0 && (colors[i] >> 24) != 0xFF;
    out.argb.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t rgb = colors[i] & 0x00FFFFFFu;
        if (ownAlpha) {
            out.argb[i] = colors[i];
        } else {
            const bool transparent = (maskPixels[i] & 0x00FFFFFFu) != 0;
            out.argb[i] = transparent ? 0u : (0xFF000000u | rgb);
        }
    }
    return out;
}

}  // namespace platform::display
