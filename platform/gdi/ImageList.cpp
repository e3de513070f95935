// Image lists (see ImageList.h).
#include "platform/gdi/ImageList.h"

#include "platform/gdi/IconPixels.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <map>
#include <utility>
#include <vector>

namespace {

using platform::gdi::Picture;
using platform::gdi::readBitmap;
using platform::gdi::readIcon;
using platform::gdi::scaled;
using platform::gdi::cell;
using platform::gdi::sectionOf;

// One list: the size its images share, its creation flags and the images in index order. addCells
// cuts and ReplaceIcon scales to cx x cy before storing, so drawing can rely on that size.
struct ImageListData {
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
    std::vector<Picture> images;

    bool masked() const { return (flags & ILC_MASK) != 0; }
};

// Handles are small numbers, as the platform's other handles are, so that a handle passed on as
// a 32-bit number (a command bar's image list) names the same list.
std::mutex listsLock;
// The map owns the lists, keyed by the number that the handle carries; listsLock guards it and
// nextHandle.
std::map<std::uintptr_t, std::unique_ptr<ImageListData>> liveLists;
// Numbering starts above zero, so a null handle names no list.
std::uintptr_t nextHandle = 0x1000;

// The lock covers the search alone. The pointer it gives stays owned by the map and ends with
// ImageList_Destroy, so a list must not be destroyed while a call is using it.
ImageListData* lookUp(HIMAGELIST handle) {
    std::lock_guard lock(listsLock);
    const auto it = liveLists.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == liveLists.end() ? nullptr : it->second.get();
}

// The sign is tested before the cast, which would turn -1 into a huge index.
bool validIndex(const ImageListData& list, int i) { return i >= 0 && static_cast<std::size_t>(i) < list.images.size(); }

int addCells(ImageListData& list, const Picture& strip) {
    // A strip 70 wide with cx 16 gives 4 images and drops the last 6 columns. A strip narrower
    // than cx still gives one, padded by cell().
    const int count = std::max(1, strip.width / list.cx);
    const int first = static_cast<int>(list.images.size());
    for (int i = 0; i < count; ++i) {
        Picture image = cell(strip, i * list.cx, list.cx, list.cy);
        // This also clears the flags that cell() sets on its padding.
        if (!list.masked()) std::fill(image.transparent.begin(), image.transparent.end(), 0);
        list.images.push_back(std::move(image));
    }
    return first;
}

// The weights add up to 256, so the shift by 8 restores the range: 200 and 100 with a weight of 64
// give (200 * 192 + 100 * 64) >> 8 = 175.
std::uint32_t blendChannel(std::uint32_t a, std::uint32_t b, std::uint32_t weightOfB) {
    return (a * (256 - weightOfB) + b * weightOfB) >> 8;
}

// The image as premultiplied pixels ready to blend onto a target.
std::vector<std::uint32_t> composed(const Picture& image, COLORREF bk, COLORREF fg, UINT style) {
    // CLR_NONE and CLR_DEFAULT name no colour to paint behind the image, so they act like
    // ILD_TRANSPARENT.
    const bool transparentStyle = (style & ILD_TRANSPARENT) != 0 || bk == CLR_NONE || bk == CLR_DEFAULT;
    // The weight of the blend colour out of 256; ILD_BLEND50 wins when both flags are set.
    const std::uint32_t blend = (style & ILD_BLEND50) ? 128 : (style & ILD_BLEND25) ? 64 : 0;
    const COLORREF blendColor = fg == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : fg;
    std::vector<std::uint32_t> out(image.pixels.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        std::uint32_t p = image.pixels[i];
        if (!image.alpha && image.transparent[i]) {
            if (transparentStyle) {
                out[i] = 0;
                continue;
            }
            // The background stands in as an opaque pixel and passes through the blending below
            // like the image's own. COLORREF keeps red in its lowest byte, hence the reordering.
            p = 0xFF000000u | (GetRValue(bk) << 16) | (GetGValue(bk) << 8) | GetBValue(bk);
        }
        std::uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if (blend != 0 && fg == CLR_NONE) {
            // Mixing with the target means lowering the alpha and leaving the colour: at 50
            // percent 255 becomes 127, and the blend onto the target supplies the rest.
            a = blendChannel(a, 0, blend);
        } else if (blend != 0) {
            r = blendChannel(r, GetRValue(blendColor), blend);
            g = blendChannel(g, GetGValue(blendColor), blend);
            b = blendChannel(b, GetBValue(blendColor), blend);
        }
        // Uses the alpha after blending and rounds to nearest: 200 at alpha 128 gives (25600 +
        // 127) / 255 = 100. The result cannot exceed the alpha, as premultiplied pixels require.
        const auto premultiply = [a](std::uint32_t c) { return (c * a + 127) / 255; };
        out[i] = (a << 24) | (premultiply(r) << 16) | (premultiply(g) << 8) | premultiply(b);
    }
    return out;
}

}  // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int /*grow*/) {
    if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096) return nullptr;
    auto data = std::make_unique<ImageListData>();
    data->cx = cx;
    data->cy = cy;
    data->flags = flags;
    // The hint is clamped, so a negative or huge value neither fails nor takes much memory; the
    // list can still grow past it.
    data->images.reserve(static_cast<std::size_t>(std::clamp(initial, 0, 1024)));
    std::lock_guard lock(listsLock);
    const std::uintptr_t handle = nextHandle;
    nextHandle += 4;
    liveLists.emplace(handle, std::move(data));
    return reinterpret_cast<HIMAGELIST>(handle);
}

BOOL ImageList_Destroy(HIMAGELIST handle) {
    // Locals are destroyed in reverse order, so declaring this before the lock is what delays the
    // freeing until the lock is released.
    std::unique_ptr<ImageListData> list;  // freed outside the lock
    std::lock_guard lock(listsLock);
    const auto it = liveLists.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == liveLists.end()) return FALSE;
    list = std::move(it->second);
    liveLists.erase(it);
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST handle) {
    const ImageListData* list = lookUp(handle);
    return list ? static_cast<int>(list->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST handle, int* cx, int* cy) {
    const ImageListData* list = lookUp(handle);
    if (list == nullptr || cx == nullptr || cy == nullptr) return FALSE;
    *cx = list->cx;
    *cy = list->cy;
    return TRUE;
}

int ImageList_Add(HIMAGELIST handle, HBITMAP image, HBITMAP mask) {
    ImageListData* list = lookUp(handle);
    if (list == nullptr) return -1;
    std::optional<Picture> strip = readBitmap(image);
    if (!strip) return -1;
    // A mask that cannot be read is treated like none. Where the mask is smaller than the image,
    // the uncovered pixels stay opaque.
    if (const std::optional<Picture> bits = mask ? readBitmap(mask) : std::nullopt)
        for (int y = 0; y < std::min(strip->height, bits->height); ++y)
            for (int x = 0; x < std::min(strip->width, bits->width); ++x)
                strip->clearAt(x, y) = (bits->pixels[static_cast<std::size_t>(y) * bits->width + x] & 0xFFFFFF) != 0;
    return addCells(*list, *strip);
}

int ImageList_AddMasked(HIMAGELIST handle, HBITMAP image, COLORREF maskColor) {
    ImageListData* list = lookUp(handle);
    if (list == nullptr) return -1;
    std::optional<Picture> strip = readBitmap(image);
    if (!strip) return -1;
    // The key is put into the pixels' 0xRRGGBB order: RGB(255, 128, 0) is stored as 0x0080FF and
    // becomes 0xFF8000. The comparison below leaves out the alpha byte.
    const std::uint32_t key = (GetRValue(maskColor) << 16) | (GetGValue(maskColor) << 8) | GetBValue(maskColor);
    for (std::size_t i = 0; i < strip->pixels.size(); ++i)
        strip->transparent[i] = (strip->pixels[i] & 0xFFFFFF) == key;
    return addCells(*list, *strip);
}

int ImageList_ReplaceIcon(HIMAGELIST handle, int i, HICON icon) {
    ImageListData* list = lookUp(handle);
    // The value -1 asks for appending, so it has to pass the index check.
    if (list == nullptr || (i != -1 && !validIndex(*list, i))) return -1;
    std::optional<Picture> picture = readIcon(icon);
    if (!picture) return -1;
    // Scaling comes before storing, so the list keeps one image size whatever size the icon has.
    Picture image = scaled(*picture, list->cx, list->cy);
    if (i == -1) {
        list->images.push_back(std::move(image));
        return static_cast<int>(list->images.size()) - 1;
    }
    list->images[static_cast<std::size_t>(i)] = std::move(image);
    return i;
}

BOOL ImageList_Remove(HIMAGELIST handle, int i) {
    ImageListData* list = lookUp(handle);
    if (list == nullptr) return FALSE;
    if (i == -1) {
        list->images.clear();
        return TRUE;
    }
    if (!validIndex(*list, i)) return FALSE;
    // Later images move down by one: after removing image 2, the former image 3 is drawn with
    // index 2.
    list->images.erase(list->images.begin() + i);
    return TRUE;
}

BOOL ImageList_DrawEx(HIMAGELIST handle, int i, HDC hdc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg,
                      UINT style) {
    const ImageListData* list = lookUp(handle);
    if (list == nullptr || !validIndex(*list, i) || hdc == nullptr) return FALSE;
    const Picture& image = list->images[static_cast<std::size_t>(i)];
    const std::vector<std::uint32_t> pixels = composed(image, bk, fg, style);
    // Zero or less means the full width, and larger values are cut to it, so blendOnto is not
    // asked for pixels beyond the image.
    const int w = dx > 0 ? std::min(dx, image.width) : image.width;
    const int h = dy > 0 ? std::min(dy, image.height) : image.height;
    const BOOL drawn = platform::gdi::blendOnto(hdc, x, y, image.width, image.height, pixels.data(), w, h);
    return drawn;
}

BOOL ImageList_Draw(HIMAGELIST handle, int i, HDC hdc, int x, int y, UINT style) {
    // With CLR_DEFAULT as the background, masked pixels leave the target alone even without
    // ILD_TRANSPARENT.
    return ImageList_DrawEx(handle, i, hdc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

HICON ImageList_GetIcon(HIMAGELIST handle, int i, UINT /*flags*/) {
    const ImageListData* list = lookUp(handle);
    if (list == nullptr || !validIndex(*list, i)) return nullptr;
    const Picture& image = list->images[static_cast<std::size_t>(i)];
    // Icons keep straight alpha in their colours; without alpha the mask does the work.
    std::vector<std::uint32_t> colors = image.pixels;
    const int w = image.width, h = image.height;
    // CreateBitmap expects rows padded to 16 bits: a width of 20 gives (35 / 16) * 2 = 4 bytes.
    const std::size_t maskRow = static_cast<std::size_t>((w + 15) / 16) * 2;
    std::vector<std::uint8_t> maskBits(maskRow * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * w + x;
            if (!image.alpha && image.transparent[at]) {
                // The leftmost pixel is the highest bit of its byte: x = 10 sets 0x20 in byte 1.
                maskBits[y * maskRow + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
                colors[at] = 0xFF000000u;  // black under the mask leaves the target as it is
            }
        }
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = sectionOf(w, h, colors.data());
    info.hbmMask = CreateBitmap(w, h, 1, 1, maskBits.data());
    HICON icon = info.hbmColor && info.hbmMask ? CreateIconIndirect(&info) : nullptr;
    // CreateIconIndirect clones both bitmaps, so these are released whether or not the icon was
    // made.
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return icon;
}

BOOL ImageList_Copy(HIMAGELIST targetList, int target, HIMAGELIST sourceList, int source, UINT flags) {
    ImageListData* list = lookUp(targetList);
    // Both handles must name the same list, and both indexes are checked before either image is
    // touched.
    if (list == nullptr || targetList != sourceList || !validIndex(*list, target) || !validIndex(*list, source))
        return FALSE;
    if (flags & ILCF_SWAP)
        std::swap(list->images[static_cast<std::size_t>(target)], list->images[static_cast<std::size_t>(source)]);
    else
        list->images[static_cast<std::size_t>(target)] = list->images[static_cast<std::size_t>(source)];
    return TRUE;
}

namespace platform {

// Keeps the low 32 bits, which hold the whole handle as long as the numbers stay that small.
std::int32_t imageListNumber(HIMAGELIST list) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(list)));
}

// Going through the unsigned type fills the upper half with zeros; a negative number would
// otherwise be sign-extended and name another handle.
HIMAGELIST imageListFromNumber(std::int32_t number) {
    return reinterpret_cast<HIMAGELIST>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(number)));
}

}  // namespace platform
