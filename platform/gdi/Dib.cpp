// DIB transfers: GetDIBits, SetDIBits, SetDIBitsToDevice and CreateDIBitmap.
//
// A DIB's scan lines are numbered from its bottom row when it is stored bottom-up (a positive
// height) and from its top row when top-down; `start` names the first scan line that the
// caller's buffer holds. Scan line s of a bottom-up DIB is row (bitmap height - 1 - s) of the
// bitmap. Rows of the buffer are padded to 32 bits. Results count the scan lines copied.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/DibFormat.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Raster.h"

using namespace platform::gdi;

namespace {

bool contextOk(HDC hdc) {
    return !hdc || findDC(hdc);
}

// The bitmap row that scan line `line` of a DIB of this layout stands for, or -1.
int bitmapRow(const DibLayout& layout, const Bitmap& bitmap, std::int64_t line) {
    const std::int64_t row = layout.topDown ? line : bitmap.height() - 1 - line;
    return row >= 0 && row < bitmap.height() ? static_cast<int>(row) : -1;
}

void describeBitmap(const Bitmap& bitmap, BITMAPINFOHEADER& h) {
    h.biWidth = bitmap.width();
    h.biHeight = bitmap.height();
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bitmap.bitsPerPixel());
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(dibStride(bitmap.width(), bitmap.bitsPerPixel()) *
                                       static_cast<std::size_t>(bitmap.height()));
    h.biXPelsPerMeter = 0;
    h.biYPelsPerMeter = 0;
    h.biClrUsed = 0;
    h.biClrImportant = 0;
}

}  // namespace

int GetDIBits(HDC hdc, HBITMAP handle, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
    std::shared_ptr<Bitmap> bitmap = findBitmap(handle);
    if (!bitmap || !info || !contextOk(hdc)) return 0;
    BITMAPINFOHEADER& header = info->bmiHeader;
    if (!bits) {
        // A query: the bitmap's own format, or the size of the one asked for.
        if (header.biSize < sizeof(BITMAPINFOHEADER)) return 0;
        if (header.biBitCount == 0) {
            describeBitmap(*bitmap, header);
        } else {
            header.biSizeImage = static_cast<DWORD>(dibStride(header.biWidth, header.biBitCount) *
                                                    static_cast<std::size_t>(dibRows(header.biHeight)));
        }
        return bitmap->height();
    }
    const std::optional<DibLayout> layout = parseDib(info, usage, true);
    if (!layout) return 0;
    if (layout->bitCount == 1) writeMonoPalette(info);

    PixelAccess access(*bitmap, false);
    const int columns = std::min(layout->width, bitmap->width());
    auto* out = static_cast<std::uint8_t*>(bits);
    int copied = 0;
    const std::int64_t end = std::min<std::int64_t>(static_cast<std::int64_t>(start) + lines, layout->height);
    for (std::int64_t line = start; line < end; ++line) {
        std::uint8_t* row = out + layout->stride * static_cast<std::size_t>(line - start);
        std::memset(row, 0, layout->stride);
        const int y = bitmapRow(*layout, *bitmap, line);
        if (y < 0) continue;
        writeDibRow(*layout, bitmap->row(y), 0, columns, row);
        ++copied;
    }
    return copied;
}

int SetDIBits(HDC hdc, HBITMAP handle, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage) {
    std::shared_ptr<Bitmap> bitmap = findBitmap(handle);
    if (!bitmap || !bits || !contextOk(hdc) || bitmap->isReadOnly()) return 0;
    const std::optional<DibLayout> layout = parseDib(info, usage, false);
    if (!layout) return 0;

    PixelAccess access(*bitmap, true);
    const int columns = std::min(layout->width, bitmap->width());
    const auto* in = static_cast<const std::uint8_t*>(bits);
    int copied = 0;
    const std::int64_t end = std::min<std::int64_t>(static_cast<std::int64_t>(start) + lines, layout->height);
    for (std::int64_t line = start; line < end; ++line) {
        const int y = bitmapRow(*layout, *bitmap, line);
        if (y < 0) continue;
        std::uint32_t* row = bitmap->row(y);
        readDibRow(*layout, in + layout->stride * static_cast<std::size_t>(line - start), 0, columns, row);
        if (bitmap->isMonochrome()) {
            for (int x = 0; x < columns; ++x) row[x] = monoPixel(isBright(colorFromPixel(row[x])));
        }
        ++copied;
    }
    return copied;
}

int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    if (!dc || !bits) return 0;
    const std::optional<DibLayout> layout = parseDib(info, usage, false);
    if (!layout) return 0;
    Raster out(*dc);
    if (!out.drawable()) return static_cast<int>(lines);

    const RECT box = out.clipBounds();
    const std::int64_t w = std::min<std::int64_t>(width, Bitmap::kMaxSide);
    const std::int64_t h = std::min<std::int64_t>(height, Bitmap::kMaxSide);
    const auto* in = static_cast<const std::uint8_t*>(bits);
    // Columns of the image that exist in the DIB.
    const std::int64_t i0 = std::max<std::int64_t>(0, -static_cast<std::int64_t>(xSrc));
    const std::int64_t i1 = std::min<std::int64_t>(w, static_cast<std::int64_t>(layout->width) - xSrc);
    if (i1 <= i0) return static_cast<int>(lines);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(i1 - i0));

    for (std::int64_t j = 0; j < h; ++j) {
        const std::int64_t deviceY = out.toDeviceY(yDest) + j;
        if (deviceY < box.top) continue;
        if (deviceY >= box.bottom) break;
        // Scan line of the DIB shown on destination row j: the source rectangle's top row is
        // its highest scan line in a bottom-up DIB.
        const std::int64_t line = layout->topDown ? ySrc + j : ySrc + h - 1 - j;
        if (line < 0 || line >= layout->height || line < startScan ||
            line >= static_cast<std::int64_t>(startScan) + lines) {
            continue;
        }
        const std::uint8_t* row = in + layout->stride * static_cast<std::size_t>(line - startScan);
        readDibRow(*layout, row, static_cast<int>(xSrc + i0), static_cast<int>(i1 - i0), pixels.data());
        if (out.monochrome()) {
            for (std::uint32_t& p : pixels) p = monoPixel(isBright(colorFromPixel(p)));
        }
        const int left = out.toDeviceX(xDest) + static_cast<int>(i0);
        const RECT span{left, static_cast<int>(deviceY), left + static_cast<int>(i1 - i0),
                        static_cast<int>(deviceY) + 1};
        out.forEachClipped(span, [&](const RECT& r) {
            std::memcpy(out.row(r.top) + r.left, pixels.data() + (r.left - left),
                        static_cast<std::size_t>(r.right - r.left) * 4);
        });
    }
    return static_cast<int>(lines);
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
    if (!header || !contextOk(hdc)) return nullptr;
    // Refused here whatever the width (CreateCompatibleBitmap gives no width the empty bitmap at
    // any height); the most negative height is too tall like any other beyond the longest side.
    const std::int64_t rows = dibRows(header->biHeight);
    if (rows > Bitmap::kMaxSide) return nullptr;
    const int height = static_cast<int>(rows);
    HBITMAP bitmap = CreateCompatibleBitmap(hdc, header->biWidth, height);
    if (!bitmap) return nullptr;
    if ((init & CBM_INIT) && bits && info)
        SetDIBits(hdc, bitmap, 0, static_cast<UINT>(height), bits, info, usage);
    return bitmap;
}
