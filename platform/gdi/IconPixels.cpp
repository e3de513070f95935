// Pixels of bitmaps and icons (see IconPixels.h).
#include "platform/gdi/IconPixels.h"

#include <algorithm>
#include <cstring>

namespace platform::gdi {

// Alpha of its own: not every pixel has one alpha of 0 or 255.
bool carriesAlpha(const std::vector<std::uint32_t>& pixels) {
    // Two flags are enough to tell uniform alpha from mixed: pixels that share an alpha of 0, or
    // of 255, set one flag and end in false, while a 0 next to a 255 sets both.
    bool clear = false, opaque = false;
    for (const std::uint32_t p : pixels) {
        const std::uint32_t a = p >> 24;
        if (a != 0 && a != 255) return true;
        (a == 0 ? clear : opaque) = true;
        if (clear && opaque) return true;
    }
    return false;
}

// A bitmap's pixels as 32-bit top-down rows.
std::optional<Picture> readBitmap(HBITMAP bitmap) {
    BITMAP description{};
    // GetObject gives 0 for a handle it cannot describe, so that case ends here together with a
    // null handle.
    if (bitmap == nullptr || GetObject(bitmap, sizeof description, &description) == 0) return std::nullopt;
    if (description.bmWidth <= 0 || description.bmHeight <= 0) return std::nullopt;
    Picture picture;
    picture.width = description.bmWidth;
    picture.height = description.bmHeight;
    // The width is widened before the multiplication, so the product is not formed in int.
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = picture.width;
    // A negative height asks GetDIBits for top-down rows, the order that Picture::at indexes by.
    info.bmiHeader.biHeight = -picture.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = CreateCompatibleDC(nullptr);
    const int lines = GetDIBits(dc, bitmap, 0, static_cast<UINT>(picture.height), picture.pixels.data(), &info,
                                DIB_RGB_COLORS);
    // The context goes before the line count is checked, so the failure path below has nothing
    // left to release.
    DeleteDC(dc);
    if (lines != picture.height) return std::nullopt;
    // No pixel starts out transparent; callers that have a mask or a key colour set the flags
    // afterwards.
    picture.transparent.assign(picture.pixels.size(), 0);
    picture.alpha = carriesAlpha(picture.pixels);
    // Without alpha of its own a bitmap may hold 0 in the top byte of its pixels, which would
    // blend as invisible. Setting it to 255 makes the picture opaque.
    if (!picture.alpha)
        for (std::uint32_t& p : picture.pixels) p |= 0xFF000000u;
    return picture;
}

// The icon's pictures: its colours (or the XOR half of a colourless mask) and its mask.
std::optional<Picture> readIcon(HICON icon) {
    ICONINFO info{};
    if (icon == nullptr || !GetIconInfo(icon, &info)) return std::nullopt;
    std::optional<Picture> mask = readBitmap(info.hbmMask);
    std::optional<Picture> colors = info.hbmColor ? readBitmap(info.hbmColor) : std::nullopt;
    // GetIconInfo hands out copies that belong to the caller, so both are deleted here, before the
    // first return that could skip them.
    if (info.hbmMask) DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (!mask) return std::nullopt;
    if (!colors) {
        // Without colours the mask is twice as high: the AND mask above, the XOR picture below.
        const int height = mask->height / 2;
        // cell() supplies a picture of the right size, and the copy below replaces its pixels with
        // the lower half. For a 32 x 64 mask the height is 32, and pixels 1024 to 2047 are taken.
        colors = cell(*mask, 0, mask->width, height);
        std::copy(mask->pixels.begin() + static_cast<std::ptrdiff_t>(mask->width) * height,
                  mask->pixels.begin() + static_cast<std::ptrdiff_t>(mask->width) * height * 2, colors->pixels.begin());
        colors->alpha = false;
    }
    colors->hotspotX = static_cast<int>(info.xHotspot);
    colors->hotspotY = static_cast<int>(info.yHotspot);
    // Flags that came with the colours are dropped, so the mask alone decides. Pixels beyond the
    // mask's extent stay opaque.
    colors->transparent.assign(colors->pixels.size(), 0);
    // Taking the smaller height keeps the loop in the upper, AND half when the mask is twice as
    // high. The top byte is cut off before the test because readBitmap sets it to 255, which would
    // make black mask pixels count as set.
    for (int y = 0; y < std::min(colors->height, mask->height); ++y)
        for (int x = 0; x < std::min(colors->width, mask->width); ++x)
            colors->clearAt(x, y) = (mask->at(x, y) & 0xFFFFFF) != 0;
    return colors;
}

// The cell of `source` starting at column `left`, cut or padded to w x h.
Picture cell(const Picture& source, int left, int w, int h) {
    Picture image;
    image.width = w;
    image.height = h;
    image.alpha = source.alpha;
    image.pixels.assign(static_cast<std::size_t>(w) * h, 0);
    // Each pixel starts as transparent padding, and the loop then overwrites those that the source
    // covers. With a source 40 wide, left 32 and w 16, columns 32 to 39 are copied and the other 8
    // stay padding.
    image.transparent.assign(image.pixels.size(), 1);
    for (int y = 0; y < std::min(h, source.height); ++y)
        for (int x = 0; x < w && left + x < source.width; ++x) {
            const std::size_t from = static_cast<std::size_t>(y) * source.width + left + x;
            image.at(x, y) = source.pixels[from];
            image.clearAt(x, y) = source.transparent[from];
        }
    return image;
}

// `source` resized to w x h by nearest neighbours.
Picture scaled(const Picture& source, int w, int h) {
    if (source.width == w && source.height == h) return source;
    Picture image;
    image.width = w;
    image.height = h;
    image.alpha = source.alpha;
    image.pixels.resize(static_cast<std::size_t>(w) * h);
    image.transparent.resize(image.pixels.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The source pixels this one covers (at least one): their average when shrinking,
            // the nearest one when growing.
            const int x0 = x * source.width / w, x1 = std::max(x0 + 1, (x + 1) * source.width / w);
            // Halving 32 rows to 16, row 3 covers source rows 6 and 7. Doubling 16 rows to 32, row
            // 5 gives y0 = 2 and y1 = 3, a single row; the max keeps the range from being empty.
            const int y0 = y * source.height / h, y1 = std::max(y0 + 1, (y + 1) * source.height / h);
            // Slot 0 adds up alpha; slots 1 to 3 add up red, green and blue, weighted by that
            // alpha.
            std::uint64_t sum[4] = {0, 0, 0, 0};
            int covered = 0, clear = 0;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const std::size_t at = static_cast<std::size_t>(sy) * source.width + sx;
                    ++covered;
                    // Masked pixels are counted but kept out of the sums, so the colour stored
                    // beneath the mask does not bleed into the edges.
                    if (!source.alpha && source.transparent[at]) {
                        ++clear;
                        continue;
                    }
                    const std::uint32_t p = source.pixels[at];
                    const std::uint32_t a = source.alpha ? p >> 24 : 255;
                    sum[0] += a;
                    for (int c = 0; c < 3; ++c) sum[c + 1] += ((p >> (16 - 8 * c)) & 0xFF) * a;
                }
            // A strict majority is needed: of 4 covered pixels, 3 clear ones make the result
            // clear, 2 do not.
            image.clearAt(x, y) = clear * 2 > covered;
            const std::uint64_t weight = sum[0];
            // Nothing visible was covered. Leaving here also keeps both divisions below from
            // dividing by zero, since a nonzero weight means at least one pixel was not skipped.
            if (weight == 0) {
                image.at(x, y) = 0;
                continue;
            }
            const std::uint32_t a = static_cast<std::uint32_t>(sum[0] / static_cast<std::uint64_t>(covered - clear));
            std::uint32_t p = (source.alpha ? a : 255u) << 24;
            // Dividing by the summed alpha keeps invisible pixels from darkening the colour: red
            // 255 at alpha 255 beside red 0 at alpha 0 gives 65025 / 255 = 255, with an average
            // alpha of 127.
            for (int c = 0; c < 3; ++c) p |= static_cast<std::uint32_t>(sum[c + 1] / weight) << (16 - 8 * c);
            image.at(x, y) = p;
        }
    return image;
}

// The transparent flags count only when the picture has no alpha of its own.
std::vector<std::uint32_t> straightArgb(const Picture& picture) {
    std::vector<std::uint32_t> argb(picture.pixels.size());
    for (std::size_t i = 0; i < argb.size(); ++i)
        argb[i] = picture.alpha ? picture.pixels[i] : picture.transparent[i] ? 0u : (picture.pixels[i] | 0xFF000000u);
    return argb;
}

// A 32-bit top-down DIB section holding `pixels` as they are.
HBITMAP sectionOf(int w, int h, const std::uint32_t* pixels) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // Rows of 32-bit pixels need no padding, so one copy fills the section. The bits belong to the
    // section, which the caller has to delete.
    if (section != nullptr) std::memcpy(bits, pixels, static_cast<std::size_t>(w) * h * 4);
    return section;
}

// The shown size serves as both source and target size, so nothing is stretched; it must not
// exceed w x h.
BOOL blendOnto(HDC hdc, int x, int y, int w, int h, const std::uint32_t* pixels, int shownW, int shownH) {
    HBITMAP section = sectionOf(w, h, pixels);
    if (section == nullptr) return FALSE;
    HDC source = CreateCompatibleDC(hdc);
    HBITMAP previous = SelectObject(source, section);
    const BOOL drawn =
        AlphaBlend(hdc, x, y, shownW, shownH, source, 0, 0, shownW, shownH, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
    // The section has to leave the context before it is deleted, as a selected bitmap cannot be.
    SelectObject(source, previous);
    DeleteDC(source);
    DeleteObject(section);
    return drawn;
}

}  // namespace platform::gdi
