// Two-dimensional byte views and arrays: how the image library reaches pixels.
//
// The library's pixels are 32 bits each, bytes blue, green, red, alpha, colours premultiplied
// by alpha, rows of width x 4 bytes without padding, stored bottom-up (memory row 0 is the
// bottom row of the picture). Readers, writers and transforms see such memory as a grid of
// (byte within the row, memory row):
// - PixelView lays that grid over memory someone else owns (an image's pixels) for one call;
//   it never owns or outlives the memory.
// - ByteArray2D owns such a grid: the work arrays of the scaler and the mirror, and the arrays
//   that pixel access hands out (GetDIBbits). A one-dimensional array is a grid of one row
//   with `dimensions` 1.
// Both keep their bounds: row(r) checks r, and every loop in the library runs inside
// rowBytes() x rows().
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace lantrix {

constexpr std::int32_t kBytesPerPixel = 4;
// Byte positions within a pixel.
constexpr int kBlue = 0;
constexpr int kGreen = 1;
constexpr int kRed = 2;
constexpr int kAlpha = 3;

class PixelView {
public:
    PixelView() = default;
    PixelView(std::uint8_t* base, std::int32_t rowBytes, std::int32_t rows)
        : base_(base), rowBytes_(base ? rowBytes : 0), rows_(base ? rows : 0) {}

    bool empty() const { return base_ == nullptr || rowBytes_ <= 0 || rows_ <= 0; }
    std::int32_t rowBytes() const { return rowBytes_; }
    std::int32_t rows() const { return rows_; }
    // Pixels per row when the grid holds 32-bit pixels.
    std::int32_t width() const { return rowBytes_ / kBytesPerPixel; }
    std::size_t sizeBytes() const { return static_cast<std::size_t>(rowBytes_) * static_cast<std::size_t>(rows_); }

    std::uint8_t* data() const { return base_; }
    std::uint8_t* row(std::int32_t r) const {
        assert(r >= 0 && r < rows_);
        return base_ + static_cast<std::size_t>(r) * static_cast<std::size_t>(rowBytes_);
    }
    std::uint8_t* pixel(std::int32_t x, std::int32_t r) const {
        assert(x >= 0 && x < width());
        return row(r) + static_cast<std::size_t>(x) * kBytesPerPixel;
    }
    std::span<std::uint8_t> rowSpan(std::int32_t r) const { return {row(r), static_cast<std::size_t>(rowBytes_)}; }

private:
    std::uint8_t* base_ = nullptr;
    std::int32_t rowBytes_ = 0;
    std::int32_t rows_ = 0;
};

// A dynamic byte array with one or two dimensions, bounds (0 to rowBytes - 1, 0 to rows - 1).
// Empty (not dimensioned) until Dimension; Erase releases it again.
struct ByteArray2D {
    std::vector<std::uint8_t> bytes;
    std::int32_t rowBytes = 0;
    std::int32_t rows = 0;
    int dimensions = 0;  // 0 not dimensioned, 1 or 2

    bool isDimensioned() const { return dimensions != 0; }
    // Zero-filled storage of rowBytes x rows bytes; two dimensions unless `oneDimensional`
    // (then one row of rowBytes x rows bytes). False, leaving the array erased, when a size is
    // not positive. Callers check the pixel budget before asking for image-sized arrays.
    bool Dimension(std::int32_t newRowBytes, std::int32_t newRows, bool oneDimensional = false) {
        Erase();
        if (newRowBytes <= 0 || newRows <= 0) return false;
        const std::size_t total = static_cast<std::size_t>(newRowBytes) * static_cast<std::size_t>(newRows);
        bytes.assign(total, 0);
        if (oneDimensional) {
            if (total > static_cast<std::size_t>(INT32_MAX)) {
                Erase();
                return false;
            }
            rowBytes = static_cast<std::int32_t>(total);
            rows = 1;
            dimensions = 1;
        } else {
            rowBytes = newRowBytes;
            rows = newRows;
            dimensions = 2;
        }
        return true;
    }
    void Erase() {
        bytes.clear();
        bytes.shrink_to_fit();
        rowBytes = 0;
        rows = 0;
        dimensions = 0;
    }
    // The array seen as rows of `viewRowBytes` bytes (its own rows by default); rows that do
    // not fit whole are left out.
    PixelView view(std::int32_t viewRowBytes = 0) {
        if (!isDimensioned()) return {};
        if (viewRowBytes <= 0) viewRowBytes = rowBytes;
        const std::size_t rowCount = bytes.size() / static_cast<std::size_t>(viewRowBytes);
        return PixelView(bytes.data(), viewRowBytes, static_cast<std::int32_t>(rowCount));
    }
};

// One 32-bit pixel read and written as a word (blue in the low byte), without alignment needs.
inline std::uint32_t LoadPixel(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void StorePixel(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

}  // namespace lantrix
