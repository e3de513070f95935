// Bitmaps and DIB sections over cairo image surfaces, and the calls that create them.
#include "platform/gdi/Bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/DibFormat.h"
#include "platform/gdi/Gdi.h"

namespace platform::gdi {
namespace {

// The largest store we allocate: cairo addresses rows with 32-bit strides and offsets.
constexpr std::uint64_t kMaxStoreBytes = 0x7FFFFFFFull;

// A DIB's height comes in 64 bits: the most negative one has no positive counterpart in 32.
bool sizeInRange(int width, std::int64_t height) {
    // The side limit alone is not enough: 32767 x 32767 pixels would need about 4.29 billion
    // bytes, so the area is checked too. A 23170 x 23170 bitmap passes with 2,147,395,600 bytes;
    // 23171 x 23171 does not. Non-positive sides are refused before the casts to unsigned.
    if (width <= 0 || height <= 0 || width > Bitmap::kMaxSide || height > Bitmap::kMaxSide) return false;
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4 <= kMaxStoreBytes;
}

// Null when the memory cannot be had.
std::uint8_t* zeroedBytes(std::size_t size) {
    // calloc may return null for a zero size, which callers would take for a failed allocation, so
    // at least one byte is requested.
    return static_cast<std::uint8_t*>(std::calloc(size == 0 ? 1 : size, 1));
}

}  // namespace

Bitmap::~Bitmap() {
    // The surface only borrows the pixel memory. It goes here, before the members that own that
    // memory are freed, and is null if creation stopped before making it.
    if (surface_) cairo_surface_destroy(surface_);
}

bool Bitmap::allocateStore(int width, int height) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    memory_.reset(zeroedBytes(rowBytes * static_cast<std::size_t>(height)));
    if (!memory_) return false;
    width_ = width;
    height_ = height;
    // Rows start out top-down and unpadded; createDibSection redirects top_ and stride_ afterwards
    // for bottom-up sections.
    top_ = memory_.get();
    stride_ = static_cast<std::ptrdiff_t>(rowBytes);
    return true;
}

std::shared_ptr<Bitmap> Bitmap::create(int width, int height, bool monochrome) {
    if (!sizeInRange(width, height)) return nullptr;
    std::shared_ptr<Bitmap> bitmap(new Bitmap);
    if (!bitmap->allocateStore(width, height)) return nullptr;
    bitmap->monochrome_ = monochrome;
    bitmap->bitsPerPixel_ = monochrome ? 1 : 32;
    // Opaque black, so that only pixels given alpha on purpose (DIB transfers, copies from DIB
    // sections, AlphaBlend) carry any.
    std::fill_n(reinterpret_cast<std::uint32_t*>(bitmap->top_),
                static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kOpaque);
    bitmap->surface_ = cairo_image_surface_create_for_data(bitmap->top_, CAIRO_FORMAT_ARGB32, width, height,
                                                           static_cast<int>(bitmap->stride_));
    // On failure cairo hands back an error surface rather than null, so the status has to be
    // asked. The destructor releases that surface as well.
    if (cairo_surface_status(bitmap->surface_) != CAIRO_STATUS_SUCCESS) return nullptr;
    return bitmap;
}

std::shared_ptr<Bitmap> Bitmap::createDibSection(const BITMAPINFOHEADER& header, void** bits) {
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biCompression != BI_RGB) return nullptr;
    if (header.biBitCount != 24 && header.biBitCount != 32) return nullptr;
    const int width = header.biWidth;
    const std::int64_t rows = dibRows(header.biHeight);
    if (!sizeInRange(width, rows)) return nullptr;
    // Narrowing is safe only after sizeInRange has accepted the 64-bit row count.
    const int height = static_cast<int>(rows);

    std::shared_ptr<Bitmap> bitmap(new Bitmap);
    bitmap->dibSection_ = true;
    bitmap->bitsPerPixel_ = header.biBitCount;
    bitmap->dibHeader_ = header;
    // Only the plain header is kept, even if the caller's biSize announced a longer one, so the
    // stored size must match what was copied.
    bitmap->dibHeader_.biSize = sizeof(BITMAPINFOHEADER);
    bitmap->dibStride_ = dibStride(width, header.biBitCount);
    bitmap->dibHeader_.biSizeImage =
        static_cast<DWORD>(bitmap->dibStride_ * static_cast<std::size_t>(height));
    const bool topDown = header.biHeight < 0;

    if (header.biBitCount == 32) {
        if (!bitmap->allocateStore(width, height)) return nullptr;
        if (!topDown) {  // the first row in memory is the bottom row: view it upside down
            // With 3 rows of 2 pixels the stride is 8: top_ becomes memory + 16 and the stride -8,
            // so row(0) is the last row in memory and row(2) the first.
            bitmap->top_ = bitmap->memory_.get() + bitmap->stride_ * (height - 1);
            bitmap->stride_ = -bitmap->stride_;
        }
    } else {
        // Pixels of 24 bits cannot serve as the store, so the caller's bits and the 32-bit store
        // are separate buffers.
        bitmap->dibMemory_.reset(zeroedBytes(bitmap->dibStride_ * static_cast<std::size_t>(height)));
        if (!bitmap->dibMemory_ || !bitmap->allocateStore(width, height)) return nullptr;
        bitmap->loadFromDibBits();
    }
    bitmap->surface_ = cairo_image_surface_create_for_data(bitmap->top_, CAIRO_FORMAT_ARGB32, width, height,
                                                           static_cast<int>(bitmap->stride_));
    if (cairo_surface_status(bitmap->surface_) != CAIRO_STATUS_SUCCESS) return nullptr;
    // The caller gets the lowest address of its bits, not top_, which points at the last row in
    // memory for a bottom-up 32-bit section. The bitmap keeps ownership, so the pointer is valid
    // only while the bitmap lives.
    if (bits) *bits = bitmap->dibMemory_ ? bitmap->dibMemory_.get() : bitmap->memory_.get();
    return bitmap;
}

void Bitmap::loadFromDibBits() {
    BITMAPINFO info{};
    info.bmiHeader = dibHeader_;
    std::optional<DibLayout> layout = parseDib(&info, DIB_RGB_COLORS, true);
    for (int y = 0; y < height_; ++y) {
        // The store is top-down, so a bottom-up section of 3 rows fills store row 0 from memory
        // row 2.
        const int memoryRow = layout->topDown ? y : height_ - 1 - y;
        readDibRow(*layout, dibMemory_.get() + dibStride_ * static_cast<std::size_t>(memoryRow), 0, width_,
                   row(y));
    }
}

void Bitmap::storeToDibBits() {
    BITMAPINFO info{};
    info.bmiHeader = dibHeader_;
    std::optional<DibLayout> layout = parseDib(&info, DIB_RGB_COLORS, true);
    for (int y = 0; y < height_; ++y) {
        // The row mapping must mirror loadFromDibBits; otherwise a load followed by a store would
        // flip the picture.
        const int memoryRow = layout->topDown ? y : height_ - 1 - y;
        writeDibRow(*layout, row(y), 0, width_,
                    dibMemory_.get() + dibStride_ * static_cast<std::size_t>(memoryRow));
    }
}

void Bitmap::beginAccess() {
    // Only the outermost access loads. Reloading in a nested one would overwrite pixels already
    // drawn in the store but not yet written back to the 24-bit bits.
    if (accessDepth_++ > 0) return;
    if (dibMemory_) loadFromDibBits();  // the caller may have written the bits since
    cairo_surface_mark_dirty(surface_);
}

void Bitmap::endAccess(bool modified) {
    // Only the outermost end acts, and on its own flag, so an outer access must be opened for
    // writing if anything nested in it writes.
    if (--accessDepth_ > 0) return;
    if (!modified) return;
    cairo_surface_mark_dirty(surface_);
    if (dibMemory_) storeToDibBits();
}

std::shared_ptr<Bitmap> Bitmap::clone() const {
    std::shared_ptr<Bitmap> copy;
    if (dibSection_) {
        BITMAPINFOHEADER header = dibHeader_;
        copy = createDibSection(header, nullptr);
        // The 24-bit bits must be copied along with the store: the copy's first beginAccess
        // reloads the store from them and would otherwise replace the picture with zeros.
        if (copy && dibMemory_) {
            std::memcpy(copy->dibMemory_.get(), dibMemory_.get(),
                        dibStride_ * static_cast<std::size_t>(height_));
        }
    } else {
        copy = create(width_, height_, monochrome_);
    }
    if (!copy) return nullptr;
    // Going through row() handles negative strides. The read-only mark and the selection are not
    // carried over to the copy.
    for (int y = 0; y < height_; ++y) std::memcpy(copy->row(y), row(y), static_cast<std::size_t>(width_) * 4);
    return copy;
}

int Bitmap::describe(void* buffer, int size, bool) const {
    BITMAP bm;
    bm.bmType = 0;
    bm.bmWidth = width_;
    bm.bmHeight = height_;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = static_cast<WORD>(bitsPerPixel_);
    if (dibSection_) {
        bm.bmWidthBytes = static_cast<LONG>(dibStride_);
        bm.bmBits = dibMemory_ ? dibMemory_.get() : memory_.get();
    } else {
        // Device bitmaps report rows padded to 16 bits, as the platform does.
        bm.bmWidthBytes =
            static_cast<LONG>(((static_cast<std::size_t>(width_) * bitsPerPixel_ + 15) / 16) * 2);
    }
    // A section reports the longer DIBSECTION only when the size allows it; with less room it
    // falls through to the plain BITMAP. A null buffer just asks for the byte count.
    if (dibSection_ && size >= static_cast<int>(sizeof(DIBSECTION))) {
        if (buffer) {
            DIBSECTION ds;
            ds.dsBm = bm;
            ds.dsBmih = dibHeader_;
            std::memcpy(buffer, &ds, sizeof ds);
        }
        return sizeof(DIBSECTION);
    }
    if (!buffer) return sizeof(BITMAP);
    if (size < static_cast<int>(sizeof(BITMAP))) return 0;
    std::memcpy(buffer, &bm, sizeof bm);
    return sizeof(BITMAP);
}

std::shared_ptr<Bitmap> findBitmap(HBITMAP handle) {
    return find<Bitmap>(handle);
}

HBITMAP defaultBitmap() {
    // Built once, on the first call; every later call returns the same handle.
    static HBITMAP handle = [] {
        std::shared_ptr<Bitmap> bitmap = Bitmap::create(1, 1, true);
        bitmap->markReadOnly();
        return registerAs<HBITMAP>(bitmap, true);
    }();
    return handle;
}

}  // namespace platform::gdi

using namespace platform::gdi;

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32)) return nullptr;
    std::shared_ptr<Bitmap> bitmap = Bitmap::create(width, height, bitsPerPixel == 1);
    if (!bitmap) return nullptr;
    if (bits) {
        // Device bitmap rows are padded to 16 bits.
        const auto* src = static_cast<const std::uint8_t*>(bits);
        // A 17-pixel monochrome row takes (17 + 15) / 16 * 2 = 4 bytes; a 3-pixel 32-bit row takes
        // 12, with no padding.
        const std::size_t rowBytes = ((static_cast<std::size_t>(width) * bitsPerPixel + 15) / 16) * 2;
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* in = src + rowBytes * static_cast<std::size_t>(y);
            std::uint32_t* out = bitmap->row(y);
            if (bitsPerPixel == 32) {
                std::memcpy(out, in, static_cast<std::size_t>(width) * 4);
            } else {
                // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1, shifted
                // right by 5.
                for (int x = 0; x < width; ++x) out[x] = monoPixel((in[x / 8] >> (7 - x % 8)) & 1);
            }
        }
        // The rows were written without cairo's knowledge, so it must be told before it uses the
        // surface.
        cairo_surface_mark_dirty(bitmap->surface());
    }
    return registerAs<HBITMAP>(bitmap);
}

HBITMAP CreateBitmapIndirect(const BITMAP* bm) {
    if (!bm) return nullptr;
    // bmWidthBytes is not consulted: the rows must have the 16-bit padding that CreateBitmap
    // computes from the width.
    return CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    bool monochrome = false;
    if (hdc) {
        std::shared_ptr<DeviceContext> dc = findDC(hdc);
        if (!dc) return nullptr;
        // The kind follows the bitmap now selected, not the device. A memory context still showing
        // the default 1 x 1 bitmap therefore yields a monochrome one.
        monochrome = dc->bitmap()->isMonochrome();
    }
    // A zero side gives a 1 x 1 monochrome bitmap instead of a failure, even for a colour context.
    if (width == 0 || height == 0) return CreateBitmap(1, 1, 1, 1, nullptr);
    return registerAs<HBITMAP>(Bitmap::create(width, height, monochrome));
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset) {
    // Cleared first, so that each refusal below leaves the caller with null rather than a stale
    // pointer.
    if (bits) *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS || section || offset != 0) return nullptr;
    // The context is only checked for validity; the section's format comes entirely from the
    // header.
    if (hdc && !findDC(hdc)) return nullptr;
    std::shared_ptr<Bitmap> bitmap = Bitmap::createDibSection(info->bmiHeader, bits);
    if (!bitmap) return nullptr;
    return registerAs<HBITMAP>(bitmap);
}
