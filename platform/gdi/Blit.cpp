// BitBlt and StretchBlt: copying pixels between device contexts through a raster operation.
//
// Rules (the platform's):
// - Colour to monochrome: a source pixel equal to the source context's background colour gives
//   white (1), every other pixel black (0). This is how a mask is made from a picture.
// - Monochrome to colour: 0 gives the destination context's text colour, 1 its background colour.
// - The pattern is the destination context's brush.
// - SRCCOPY between colour bitmaps copies the whole pixel, alpha included; every other operation
//   gives opaque pixels.
// - StretchBlt samples the nearest source pixel (every stretch mode); when the signs of the
//   destination and source widths (or heights) differ, the copy is mirrored. A negative width w
//   at x covers x + w + 1 .. x, so mirroring into x..x+n-1 is written (x + n - 1, -n).
// - Destination pixels whose source pixel lies outside the source bitmap are left alone.
// - Overlapping copies within one bitmap read the source as it was before the call.
#include <cstring>
#include <optional>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Raster.h"
#include "platform/gdi/RasterOp.h"

using namespace platform::gdi;

namespace {

// An edge pair (start, length) normalised: the covered range [first, first + count).
struct Span {
    int first;
    int count;
    bool reversed;
};

Span spanOf(int start, int length) {
    if (length >= 0) return {start, length, false};
    return {start + length + 1, -length, true};
}

// For the destination indexes [from, to) of a span of `count`, the source index each samples
// (nearest), or -1 when that source pixel lies outside [0, limit).
std::vector<int> sampleMap(int count, int from, int to, const Span& source, bool mirrored, int limit) {
    std::vector<int> map;
    map.reserve(static_cast<std::size_t>(to > from ? to - from : 0));
    for (std::int64_t i = from; i < to; ++i) {
        const std::int64_t k = ((2 * i + 1) * source.count) / (2 * static_cast<std::int64_t>(count));
        const std::int64_t index =
            static_cast<std::int64_t>(source.first) + (mirrored ? source.count - 1 - k : k);
        map.push_back(index >= 0 && index < limit ? static_cast<int>(index) : -1);
    }
    return map;
}

enum class Conversion { None, ColorToMono, MonoToColor };

struct SourcePixels {
    Conversion conversion = Conversion::None;
    std::uint32_t monoKey = 0;     // colour → mono: the source background colour (RGB bits)
    std::uint32_t foreground = 0;  // mono → colour: pixel for 0
    std::uint32_t background = 0;  // mono → colour: pixel for 1

    std::uint32_t convert(std::uint32_t p) const {
        switch (conversion) {
            case Conversion::ColorToMono:
                return monoPixel((p & 0x00FFFFFF) == monoKey);
            case Conversion::MonoToColor:
                return isBright(colorFromPixel(p)) ? background : foreground;
            default:
                return p;
        }
    }
};

// The source rows, or a snapshot of them when source and destination share a bitmap.
class SourceRows {
public:
    SourceRows(const Bitmap& bitmap, bool snapshot) : bitmap_(bitmap) {
        if (!snapshot) return;
        width_ = static_cast<std::size_t>(bitmap.width());
        copy_.resize(width_ * static_cast<std::size_t>(bitmap.height()));
        for (int y = 0; y < bitmap.height(); ++y) {
            std::memcpy(&copy_[width_ * static_cast<std::size_t>(y)], bitmap.row(y), width_ * 4);
        }
    }
    const std::uint32_t* row(int y) const {
        return copy_.empty() ? bitmap_.row(y) : &copy_[width_ * static_cast<std::size_t>(y)];
    }

private:
    const Bitmap& bitmap_;
    std::size_t width_ = 0;
    std::vector<std::uint32_t> copy_;
};

struct BlitJob {
    Raster* out;
    RECT dest;  // device coordinates, cut to the clip box
    // An unscaled, unmirrored copy reads source pixel (x + shiftX, y + shiftY); otherwise the
    // maps give the source column and row of each destination column and row of `dest`.
    bool oneToOne = false;
    int shiftX = 0;
    int shiftY = 0;
    std::vector<int> columns;
    std::vector<int> rows;
    const SourceRows* source;  // null when the operation does not read a source
    SourcePixels pixels;
    std::uint32_t pattern;
};

template <class Combine>
void runBlit(const BlitJob& job, Combine combine) {
    if (job.oneToOne) {
        job.out->forEachClipped(job.dest, [&](const RECT& r) {
            for (int y = r.top; y < r.bottom; ++y) {
                const std::uint32_t* in = job.source->row(y + job.shiftY);
                std::uint32_t* out = job.out->row(y);
                for (int x = r.left; x < r.right; ++x)
                    out[x] = combine(job.pixels.convert(in[x + job.shiftX]), out[x]);
            }
        });
        return;
    }
    job.out->forEachClipped(job.dest, [&](const RECT& r) {
        for (int y = r.top; y < r.bottom; ++y) {
            const int sy = job.source ? job.rows[static_cast<std::size_t>(y - job.dest.top)] : 0;
            if (sy < 0) continue;
            const std::uint32_t* in = job.source ? job.source->row(sy) : nullptr;
            std::uint32_t* out = job.out->row(y);
            for (int x = r.left; x < r.right; ++x) {
                std::uint32_t s = 0;
                if (in) {
                    const int sx = job.columns[static_cast<std::size_t>(x - job.dest.left)];
                    if (sx < 0) continue;
                    s = job.pixels.convert(in[sx]);
                }
                out[x] = combine(s, out[x]);
            }
        }
    });
}

void dispatch(const BlitJob& job, std::uint8_t code, bool copyAlpha) {
    const std::uint32_t p = job.pattern;
    switch (code) {
        case ropCode(SRCCOPY):
            if (copyAlpha && job.oneToOne) {
                job.out->forEachClipped(job.dest, [&](const RECT& r) {
                    for (int y = r.top; y < r.bottom; ++y) {
                        std::memcpy(job.out->row(y) + r.left,
                                    job.source->row(y + job.shiftY) + (r.left + job.shiftX),
                                    static_cast<std::size_t>(r.right - r.left) * 4);
                    }
                });
            } else if (copyAlpha) {
                runBlit(job, [](std::uint32_t s, std::uint32_t) { return s; });
            } else {
                runBlit(job, [](std::uint32_t s, std::uint32_t) { return s | kOpaque; });
            }
            break;
        case ropCode(SRCAND):
            runBlit(job, [](std::uint32_t s, std::uint32_t d) { return (s & d) | kOpaque; });
            break;
        case ropCode(SRCPAINT):
            runBlit(job, [](std::uint32_t s, std::uint32_t d) { return (s | d) | kOpaque; });
            break;
        case ropCode(SRCINVERT):
            runBlit(job, [](std::uint32_t s, std::uint32_t d) { return ((s ^ d) & 0x00FFFFFF) | kOpaque; });
            break;
        case ropCode(DSna):
            runBlit(job, [](std::uint32_t s, std::uint32_t d) { return (d & ~s & 0x00FFFFFF) | kOpaque; });
            break;
        default:
            runBlit(job, [code, p](std::uint32_t s, std::uint32_t d) {
                return (applyRop(code, p, s, d) & 0x00FFFFFF) | kOpaque;
            });
            break;
    }
}

BOOL blit(HDC hdcDest, int x, int y, int width, int height, HDC hdcSrc, int xSrc, int ySrc, int srcWidth,
          int srcHeight, DWORD rop) {
    std::shared_ptr<DeviceContext> dst = findDC(hdcDest);
    if (!dst) return FALSE;
    const std::uint8_t code = ropCode(rop);
    const bool usesSource = ropUsesSource(code);
    std::shared_ptr<DeviceContext> src = usesSource ? findDC(hdcSrc) : nullptr;
    if (usesSource && !src) return FALSE;
    if (width == 0 || height == 0 || (usesSource && (srcWidth == 0 || srcHeight == 0))) return TRUE;

    Raster out(*dst);
    if (!out.drawable()) return TRUE;
    const Span dx = spanOf(x, width);
    const Span dy = spanOf(y, height);
    BlitJob job;
    job.out = &out;
    const RECT whole = out.toDevice(RECT{dx.first, dy.first, dx.first + dx.count, dy.first + dy.count});
    job.dest = intersection(whole, out.clipBounds());
    if (isEmpty(job.dest)) return TRUE;
    job.pattern = dst->brush().isHollow() ? 0 : out.pixelOf(dst->brush().color());
    job.source = nullptr;
    if (!usesSource) {
        dispatch(job, code, false);
        return TRUE;
    }

    Bitmap& sourceBitmap = *src->bitmap();
    const bool sameBitmap = &sourceBitmap == &out.bitmap();
    std::optional<PixelAccess> sourceAccess;
    if (!sameBitmap) sourceAccess.emplace(sourceBitmap, false);
    Span sx = spanOf(xSrc, srcWidth);
    Span sy = spanOf(ySrc, srcHeight);
    sx.first += src->origin().x;
    sy.first += src->origin().y;
    job.oneToOne = dx.count == sx.count && dy.count == sy.count && dx.reversed == sx.reversed &&
                   dy.reversed == sy.reversed;
    if (job.oneToOne) {
        // Only where the source exists.
        job.shiftX = sx.first - whole.left;
        job.shiftY = sy.first - whole.top;
        job.dest = intersection(job.dest, RECT{-job.shiftX, -job.shiftY, sourceBitmap.width() - job.shiftX,
                                               sourceBitmap.height() - job.shiftY});
        if (isEmpty(job.dest)) return TRUE;
    } else {
        job.columns = sampleMap(dx.count, job.dest.left - whole.left, job.dest.right - whole.left, sx,
                                dx.reversed != sx.reversed, sourceBitmap.width());
        job.rows = sampleMap(dy.count, job.dest.top - whole.top, job.dest.bottom - whole.top, sy,
                             dy.reversed != sy.reversed, sourceBitmap.height());
    }
    const SourceRows rows(sourceBitmap, sameBitmap);
    job.source = &rows;

    const bool monoSource = sourceBitmap.isMonochrome();
    const bool monoDest = out.monochrome();
    if (!monoSource && monoDest) {
        job.pixels.conversion = Conversion::ColorToMono;
        job.pixels.monoKey = pixelFromColor(src->bkColor) & 0x00FFFFFF;
    } else if (monoSource && !monoDest) {
        job.pixels.conversion = Conversion::MonoToColor;
        job.pixels.foreground = pixelFromColor(dst->textColor);
        job.pixels.background = pixelFromColor(dst->bkColor);
    }
    dispatch(job, code, job.pixels.conversion == Conversion::None && !monoDest);
    return TRUE;
}

}  // namespace

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
    if (width < 0 || height < 0) return TRUE;
    return blit(dest, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                int srcHeight, DWORD rop) {
    return blit(dest, x, y, width, height, src, xSrc, ySrc, srcWidth, srcHeight, rop);
}
