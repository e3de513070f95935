// A bitmap: the pixel store of memory contexts, DIB sections and window back buffers.
//
// Every bitmap keeps its pixels in a cairo ARGB32 image surface: 32-bit premultiplied BGRA, the
// byte layout of a 32-bit DIB. Three kinds share that store:
// - colour device bitmaps (CreateCompatibleBitmap, CreateBitmap with 32 bits), which start
//   opaque black;
// - monochrome bitmaps, whose pixels are only black (0) and white (1);
// - DIB sections, whose pixels the caller also writes directly. A 32-bit section is the store
//   itself; a bottom-up one is a flipped view of the same memory (negative stride), not a copy.
//   A 24-bit section keeps its bits in the DIB layout and converts them to and from the store
//   around each drawing call (PixelAccess). Sections start all zero (transparent).
// Drawing code reaches the pixels through PixelAccess, which also tells cairo that they changed.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/gdi/GdiObject.h"

namespace platform::gdi {

// Opaque pixels in the store's format.
constexpr std::uint32_t kOpaque = 0xFF000000u;
constexpr std::uint32_t kMonoBlack = 0xFF000000u;
constexpr std::uint32_t kMonoWhite = 0xFFFFFFFFu;

constexpr std::uint32_t pixelFromColor(COLORREF c) {
    return kOpaque | (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
           (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}
constexpr COLORREF colorFromPixel(std::uint32_t p) {
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}
// The monochrome value nearest to a colour: white when brighter than mid-grey.
constexpr bool isBright(COLORREF c) {
    return GetRValue(c) + GetGValue(c) + GetBValue(c) >= 384;
}
constexpr std::uint32_t monoPixel(bool white) {
    return white ? kMonoWhite : kMonoBlack;
}

class Bitmap : public GdiObject {
public:
    static constexpr int kMaxSide = 32767;  // cairo's limit
    static bool accepts(ObjectType type) { return type == ObjectType::Bitmap; }

    // A device bitmap, all black (and opaque). Null when the size is out of range.
    static std::shared_ptr<Bitmap> create(int width, int height, bool monochrome);
    // A DIB section of 24 or 32 bits per pixel, zero-filled; `*bits` receives its memory.
    static std::shared_ptr<Bitmap> createDibSection(const BITMAPINFOHEADER& header, void** bits);
    ~Bitmap() override;

    int width() const { return width_; }
    int height() const { return height_; }
    bool isMonochrome() const { return monochrome_; }
    bool isDibSection() const { return dibSection_; }
    int bitsPerPixel() const { return bitsPerPixel_; }
    // The 1 x 1 bitmap that a new memory context shows; drawing on it changes nothing.
    bool isReadOnly() const { return readOnly_; }

    // The store, top row first (the stride is negative for a bottom-up DIB section).
    cairo_surface_t* surface() const { return surface_; }
    std::uint32_t* row(int y) const {
        return reinterpret_cast<std::uint32_t*>(top_ + static_cast<std::ptrdiff_t>(y) * stride_);
    }
    std::ptrdiff_t stride() const { return stride_; }

    // Brackets direct pixel work; see PixelAccess.
    void beginAccess();
    void endAccess(bool modified);

    // A new device bitmap (or 32-bit DIB section) with the same size, kind and pixels.
    std::shared_ptr<Bitmap> clone() const;

    // A bitmap is selected into at most one memory context at a time.
    const void* selectedInto() const { return selectedInto_; }
    bool isSelected() const { return selectedInto_ != nullptr; }
    void setSelectedInto(const void* dc) { selectedInto_ = dc; }

    void markReadOnly() { readOnly_ = true; }
    int describe(void* buffer, int size, bool wide) const override;

private:
    Bitmap() : GdiObject(ObjectType::Bitmap) {}
    bool allocateStore(int width, int height);
    void loadFromDibBits();  // 24-bit sections: DIB bits -> store
    void storeToDibBits();   // 24-bit sections: store -> DIB bits

    int width_ = 0;
    int height_ = 0;
    int bitsPerPixel_ = 32;
    bool monochrome_ = false;
    bool dibSection_ = false;
    bool readOnly_ = false;
    BITMAPINFOHEADER dibHeader_;
    std::size_t dibStride_ = 0;
    // Zeroed memory from calloc, whose large blocks come from the system already zero, so a
    // new bitmap costs no clearing pass of its own.
    struct FreeMemory {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    using ZeroedMemory = std::unique_ptr<std::uint8_t[], FreeMemory>;
    ZeroedMemory dibMemory_;  // 24-bit sections: the caller's bits
    ZeroedMemory memory_;     // the store's memory
    std::uint8_t* top_ = nullptr;
    std::ptrdiff_t stride_ = 0;
    cairo_surface_t* surface_ = nullptr;
    int accessDepth_ = 0;
    const void* selectedInto_ = nullptr;
};

// Direct access to a bitmap's pixels for the length of one drawing call.
class PixelAccess {
public:
    PixelAccess(Bitmap& bitmap, bool write) : bitmap_(bitmap), write_(write) { bitmap_.beginAccess(); }
    ~PixelAccess() { bitmap_.endAccess(write_); }
    PixelAccess(const PixelAccess&) = delete;
    PixelAccess& operator=(const PixelAccess&) = delete;

private:
    Bitmap& bitmap_;
    bool write_;
};

std::shared_ptr<Bitmap> findBitmap(HBITMAP handle);
// The bitmap that a new memory context shows (stock, read-only).
HBITMAP defaultBitmap();

}  // namespace platform::gdi
