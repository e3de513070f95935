// Fuzz target for a packed DIB on the clipboard (CF_DIB), as the program reads one into a picture
// and into the bitmap a CF_BITMAP read gives: a picture it gives is within the picture limits,
// has a pixel for each of its width times height, and reads back the same from the packed DIB
// the program makes of it; the bitmap has the picture's size.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/com/PictureFile.h"
#include "platform/gdi/Gdi.h"
#include "platform/shell/Clipboard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size copy, so that a read past the block is caught.
    const std::vector<std::uint8_t> dib(data, data + size);
    const std::optional<platform::IconImage> image = platform::imageOfPackedDib(dib);
    HBITMAP bitmap = platform::bitmapOfPackedDib(dib);
    if (!image) {
        if (bitmap) __builtin_trap();
        return 0;
    }
    if (image->width <= 0 || image->height <= 0 || image->width > platform::picturefile::kMaxPictureSide ||
        image->height > platform::picturefile::kMaxPictureSide ||
        static_cast<std::uint64_t>(image->width) * static_cast<std::uint64_t>(image->height) >
            platform::picturefile::kMaxPicturePixels ||
        image->pixels.size() != static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height))
        __builtin_trap();
    const std::optional<platform::IconImage> again = platform::imageOfPackedDib(platform::packedDibOf(*image));
    if (!again || again->width != image->width || again->height != image->height || again->pixels != image->pixels)
        __builtin_trap();
    BITMAP info{};
    if (!bitmap || GetObject(bitmap, sizeof info, &info) == 0 || info.bmWidth != image->width ||
        info.bmHeight != image->height)
        __builtin_trap();
    DeleteObject(bitmap);
    return 0;
}
