// Device-independent bitmaps and region data from untrusted bytes: the icon and bitmap readers
// hand headers, colour tables and pixel rows taken from files to SetDIBits, CreateDIBitmap and
// SetDIBitsToDevice, and rectangle lists to ExtCreateRegion.
//
// Input: one selector byte; then either a 40-byte header, 1024 bytes for the colour table or masks
// and the pixel rows, or region data. The calls' contract is that the buffers hold what the
// header says; the target passes exact-size copies so that any read past them is caught.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/Gdi.h"

namespace {

constexpr std::size_t kMaxPixels = 1 << 20;
constexpr std::size_t kColourTableBytes = 256 * 4;
constexpr std::int64_t kMaxSide = 32767;  // a bitmap's longest side

void fuzzDib(const std::uint8_t* data, std::size_t size) {
    if (size < sizeof(BITMAPINFOHEADER)) return;
    BITMAPINFOHEADER header;
    std::memcpy(static_cast<void*>(&header), data, sizeof header);
    const std::int64_t width = header.biWidth;
    const std::int64_t height =
        header.biHeight < 0 ? -static_cast<std::int64_t>(header.biHeight) : header.biHeight;
    if (width > kMaxSide || height > kMaxSide) {
        // Beyond the longest side (the most negative height among them): refused before anything
        // is allocated, or a zero side's one pixel, so the call is made with such sides too.
        if (HBITMAP refused = CreateDIBitmap(nullptr, &header, 0, nullptr, nullptr, DIB_RGB_COLORS))
            DeleteObject(refused);
        return;
    }
    if (width <= 0 || height <= 0 || static_cast<std::uint64_t>(width * height) > kMaxPixels) return;
    // The information block: the header as given (its size field too) and room for a full
    // colour table or the masks behind it.
    const std::size_t infoBytes = std::min<std::size_t>(size, sizeof header + kColourTableBytes);
    std::vector<std::uint8_t> info(sizeof header + kColourTableBytes + 128, 0);
    std::memcpy(info.data(), data, infoBytes);
    const std::size_t stride = ((static_cast<std::size_t>(width) * header.biBitCount + 31) / 32) * 4;
    const std::size_t bitsBytes = stride * static_cast<std::size_t>(height);
    if (header.biBitCount > 32 || size < infoBytes + bitsBytes) return;
    const std::vector<std::uint8_t> bits(data + infoBytes, data + infoBytes + bitsBytes);
    const auto* bmi = reinterpret_cast<const BITMAPINFO*>(info.data());

    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBitmap(nullptr, &header, CBM_INIT, bits.data(), bmi, DIB_RGB_COLORS);
    if (bitmap) {
        HBITMAP old = SelectObject(dc, bitmap);
        SetDIBitsToDevice(dc, -1, 2, static_cast<DWORD>(width), static_cast<DWORD>(height), 1, 0, 0,
                          static_cast<UINT>(height), bits.data(), bmi, DIB_RGB_COLORS);
        std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(height));
        BITMAPINFO query{};
        query.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER),
                                           static_cast<LONG>(width),
                                           static_cast<LONG>(height),
                                           1,
                                           32,
                                           BI_RGB,
                                           0,
                                           0,
                                           0,
                                           0,
                                           0};
        GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), out.data(), &query, DIB_RGB_COLORS);
        SelectObject(dc, old);
        DeleteObject(bitmap);
    }
    DeleteDC(dc);
}

void fuzzRegion(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> copy(data, data + size);
    HRGN region = ExtCreateRegion(nullptr, static_cast<DWORD>(copy.size()),
                                  reinterpret_cast<const RGNDATA*>(copy.data()));
    if (!region) return;
    const DWORD needed = GetRegionData(region, 0, nullptr);
    std::vector<std::uint8_t> out(needed);
    GetRegionData(region, needed, reinterpret_cast<RGNDATA*>(out.data()));
    RECT box;
    GetRgnBox(region, &box);
    PtInRegion(region, box.left, box.top);
    DeleteObject(region);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    if (data[0] & 1) {
        fuzzRegion(data + 1, size - 1);
    } else {
        fuzzDib(data + 1, size - 1);
    }
    return 0;
}
