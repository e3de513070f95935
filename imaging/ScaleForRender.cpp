// The image's own resampler: point sampling or bilinear interpolation of a rectangle of 32-bit
// premultiplied pixels, used where neither AlphaBlend nor GDI+ stretches (Render's own path,
// CopyImageTo and Resize).
//
// Everything happens in memory rows (row 0 is the bottom of the picture). A destination column i
// reads source column (i + skip) x horizontal ratio + source x; a destination memory row y reads
// source row (y + row offset) x vertical ratio + the memory row of the rectangle's bottom. The
// bilinear mode weights the two nearest columns and the two nearest rows of that position inside
// the rectangle; as the colours are premultiplied the four bytes are interpolated alike.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "imaging/PixelBudget.h"
#include "imaging/cAlphaDIB.h"

namespace lantrix {

namespace {

// The rectangle of source pixels that may be read, in memory rows.
struct SourceWindow {
    PixelView view;
    std::int32_t firstColumn, lastColumn;  // inclusive
    std::int32_t firstRow, lastRow;        // memory rows, inclusive
};

std::int32_t Clamp(std::int64_t value, std::int32_t low, std::int32_t high) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, low, high));
}

void PointSample(const SourceWindow& src, const PixelView& dst, std::int32_t columnSkip, std::int32_t rowOffset,
                 double xRatio, double yRatio, std::int32_t srcX, std::int32_t rowOrigin) {
    std::vector<std::int32_t> columns(static_cast<std::size_t>(dst.width()));
    for (std::int32_t i = 0; i < dst.width(); ++i) {
        const double sx = std::floor(static_cast<double>(i + columnSkip) * xRatio + srcX);
        columns[static_cast<std::size_t>(i)] =
            Clamp(static_cast<std::int64_t>(sx), src.firstColumn, src.lastColumn) * kBytesPerPixel;
    }
    for (std::int32_t y = dst.rows() - 1; y >= 0; --y) {
        const double sy = std::floor(static_cast<double>(y + rowOffset) * yRatio) + rowOrigin;
        const std::uint8_t* from = src.view.row(Clamp(static_cast<std::int64_t>(sy), src.firstRow, src.lastRow));
        std::uint8_t* to = dst.row(y);
        for (std::int32_t i = 0; i < dst.width(); ++i)
            std::memcpy(to + i * kBytesPerPixel, from + columns[static_cast<std::size_t>(i)], kBytesPerPixel);
    }
}

void Bilinear(const SourceWindow& src, const PixelView& dst, std::int32_t columnSkip, std::int32_t rowOffset,
              double xRatio, double yRatio, std::int32_t srcX, std::int32_t rowOrigin) {
    struct Column {
        std::int32_t x0;
        double h;  // weight of column x0 + 1; 0 when there is none
    };
    std::vector<Column> columns(static_cast<std::size_t>(dst.width()));
    for (std::int32_t i = 0; i < dst.width(); ++i) {
        const double px = static_cast<double>(i + columnSkip) * xRatio + srcX;
        const std::int32_t x0 = Clamp(static_cast<std::int64_t>(std::floor(px)), src.firstColumn, src.lastColumn);
        const bool partner = x0 < src.lastColumn;
        columns[static_cast<std::size_t>(i)] = {x0, partner ? std::clamp(px - x0, 0.0, 1.0) : 0.0};
    }
    for (std::int32_t y = dst.rows() - 1; y >= 0; --y) {
        const double py = static_cast<double>(y + rowOffset) * yRatio + rowOrigin;
        const std::int32_t y0 = Clamp(static_cast<std::int64_t>(std::floor(py)), src.firstRow, src.lastRow);
        // Rows y0 and y0 + 1 carry (1 - f, f).
        const double f = y0 < src.lastRow ? std::clamp(py - y0, 0.0, 1.0) : 0.0;
        const std::uint8_t* rows[2] = {src.view.row(y0), f > 0.0 ? src.view.row(y0 + 1) : nullptr};
        const double rowWeights[2] = {1.0 - f, f};
        std::uint8_t* to = dst.row(y);
        for (std::int32_t i = 0; i < dst.width(); ++i) {
            const Column& c = columns[static_cast<std::size_t>(i)];
            const double columnWeights[2] = {1.0 - c.h, c.h};
            double sums[4] = {0, 0, 0, 0};
            for (int j = 0; j < 2; ++j) {
                if (rowWeights[j] == 0.0) continue;  // a zero term reads nothing
                for (int k = 0; k < 2; ++k) {
                    if (columnWeights[k] == 0.0) continue;
                    const double weight = rowWeights[j] * columnWeights[k];
                    const std::uint8_t* p = rows[j] + (c.x0 + k) * kBytesPerPixel;
                    for (int b = 0; b < 4; ++b) sums[b] += p[b] * weight;
                }
            }
            for (int b = 0; b < 4; ++b) to[i * kBytesPerPixel + b] = static_cast<std::uint8_t>(std::min(sums[b], 255.0));
        }
    }
}

}  // namespace

bool cAlphaDIB::ScaleForRender(ByteArray2D& outBytes, ByteArray2D& srcBytes, cAlphaDIB* destImage, std::int32_t srcX,
                               std::int32_t srcY, std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t& destX,
                               std::int32_t& destY, std::int32_t& destWidth, std::int32_t& destHeight,
                               const RECT& visible) const {
    const PixelView source = srcBytes.isDimensioned() ? srcBytes.view() : Pixels();
    if (source.empty()) return false;
    if (srcWidth == 0) srcWidth = width_;
    if (srcHeight == 0) srcHeight = height_;

    // Target size, ratios (before any cut), column skip and row offset.
    std::int32_t w = 0, h = 0, columnSkip = 0, rowOffset = 0;
    double xRatio = 0, yRatio = 0;
    if (destImage) {
        w = destImage->Width();
        h = destImage->Height();
        if (w < 1 || h < 1) return false;
        xRatio = static_cast<double>(srcWidth) / w;
        yRatio = static_cast<double>(srcHeight) / h;
        columnSkip = destX;
        rowOffset = destY;
    } else {
        if (destWidth == INT32_MIN || destHeight == INT32_MIN) return false;
        const std::int64_t fullWidth = std::abs(destWidth), fullHeight = std::abs(destHeight);
        if (fullWidth < 1 || fullHeight < 1) return false;
        xRatio = static_cast<double>(srcWidth) / static_cast<double>(fullWidth);
        yRatio = static_cast<double>(srcHeight) / static_cast<double>(fullHeight);
        // Only the part of the rectangle that is drawn is made: the same pixels as the whole
        // would have there, at the ratios of the whole.
        const std::int64_t left = std::max<std::int64_t>(destX, visible.left);
        const std::int64_t right = std::min<std::int64_t>(destX + fullWidth, visible.right);
        const std::int64_t top = std::max<std::int64_t>(destY, visible.top);
        const std::int64_t bottom = std::min<std::int64_t>(destY + fullHeight, visible.bottom);
        if (left >= right || top >= bottom) return false;
        columnSkip = static_cast<std::int32_t>(left - destX);
        // Memory rows count from the bottom: the rows cut off below are skipped first.
        rowOffset = static_cast<std::int32_t>(destY + fullHeight - bottom);
        w = static_cast<std::int32_t>(right - left);
        h = static_cast<std::int32_t>(bottom - top);
        destX = static_cast<std::int32_t>(left);
        destY = static_cast<std::int32_t>(top);
    }
    if (w < 1 || h < 1) return false;

    // The rectangle, in memory rows, kept inside the source so no read leaves it.
    const std::int32_t rowOrigin = source.rows() - srcY - srcHeight;
    SourceWindow window{source, Clamp(srcX, 0, source.width() - 1),
                        Clamp(static_cast<std::int64_t>(srcX) + srcWidth - 1, 0, source.width() - 1),
                        Clamp(rowOrigin, 0, source.rows() - 1),
                        Clamp(static_cast<std::int64_t>(rowOrigin) + srcHeight - 1, 0, source.rows() - 1)};
    window.lastColumn = std::max(window.lastColumn, window.firstColumn);
    window.lastRow = std::max(window.lastRow, window.firstRow);

    ByteArray2D produced;
    PixelView target;
    if (destImage) {
        target = destImage->Pixels();
    } else {
        if (!WithinPixelBudget(w, h) || !produced.Dimension(w * kBytesPerPixel, h)) return false;
        target = produced.view();
    }
    if (highQualityInterpolation_)
        Bilinear(window, target, columnSkip, rowOffset, xRatio, yRatio, srcX, rowOrigin);
    else
        PointSample(window, target, columnSkip, rowOffset, xRatio, yRatio, srcX, rowOrigin);

    if (!destImage) {
        outBytes = std::move(produced);
        destWidth = w;
        destHeight = h;
    }
    srcBytes.Erase();
    return true;
}

}  // namespace lantrix
