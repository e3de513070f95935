// DrawState for icons (see DrawState.h).
#include "platform/gdi/DrawState.h"

#include <vector>

#include "platform/gdi/IconPixels.h"

namespace {

using platform::gdi::Picture;

// The pixels of a disabled icon: where the icon has ink (opaque and not near white), the shadow
// colour, over the highlight colour one pixel down and to the right; elsewhere nothing.
std::vector<std::uint32_t> embossed(const Picture& icon) {
    // A position outside the icon counts as having no ink, so the loop below can ask for (x - 1, y
    // - 1) in the first row and column without a check of its own.
    const auto ink = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= icon.width || y >= icon.height) return false;
        const std::size_t at = static_cast<std::size_t>(y) * icon.width + x;
        const std::uint32_t p = icon.pixels[at];
        // An icon with alpha needs at least half opacity (128 of 255) to count; one without goes
        // by its mask, where 0 means opaque.
        const bool opaque = icon.alpha ? (p >> 24) >= 128 : icon.transparent[at] == 0;
        const std::uint32_t light = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
        // The three channels are summed, so the limit is 672: grey 0xDFDFDF (669) is ink, grey
        // 0xE0E0E0 (672) is not.
        return opaque && light < 3 * 224;
    };
    const auto pixel = [](COLORREF c) {
        return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    };
    const std::uint32_t shadow = pixel(GetSysColor(COLOR_3DSHADOW));
    const std::uint32_t highlight = pixel(GetSysColor(COLOR_3DHILIGHT));
    std::vector<std::uint32_t> out(static_cast<std::size_t>(icon.width) * icon.height, 0);
    for (int y = 0; y < icon.height; ++y)
        for (int x = 0; x < icon.width; ++x) {
            std::uint32_t& p = out[static_cast<std::size_t>(y) * icon.width + x];
            // Shadow is tested first and wins where the two copies overlap. A lone ink pixel at
            // (4, 4) gives shadow there and highlight at (5, 5).
            if (ink(x, y))
                p = shadow;
            else if (ink(x - 1, y - 1))
                p = highlight;
        }
    return out;
}

}  // namespace

BOOL DrawStateA(HDC hdc, HBRUSH, DRAWSTATEPROC, LPARAM data, WPARAM, int x, int y, int cx, int cy, UINT flags) {
    if ((flags & 0x000F) != DST_ICON) return FALSE;
    HICON icon = reinterpret_cast<HICON>(data);
    if ((flags & DSS_DISABLED) == 0) return DrawIconEx(hdc, x, y, icon, cx, cy, 0, nullptr, DI_NORMAL);
    std::optional<Picture> picture = platform::gdi::readIcon(icon);
    if (!picture) return FALSE;
    // Scaling comes before embossing, so the highlight stays one drawn pixel away whatever size is
    // asked for.
    const Picture shown = platform::gdi::scaled(*picture, cx > 0 ? cx : picture->width, cy > 0 ? cy : picture->height);
    const std::vector<std::uint32_t> pixels = embossed(shown);

    return platform::gdi::blendOnto(hdc, x, y, shown.width, shown.height, pixels.data(), shown.width, shown.height);
}
