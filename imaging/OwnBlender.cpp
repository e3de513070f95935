// The image's own drawing, without AlphaBlend and without GDI+: BlendToDC composes premultiplied
// pixels over a device context (through a 24-bit copy of the destination area that is blended
// and written back) or over another image's pixels (all four channels, in place), with a
// constant alpha and an optional gray formula; MirrorForRender copies a rectangle mirrored.
// Render's own path is BlendToDC's caller; CopyImageTo, Resize and MirrorImage mirror.
#include <algorithm>
#include <cstring>

#include "imaging/PixelBudget.h"
#include "imaging/cAlphaDIB.h"
#include "imaging/modAlphaImages.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/Painting.h"

namespace lantrix {

namespace {

// One row of source pixels over destination pixels of `Channels` bytes (3 on the work surface,
// 4 in an image), with the constant alpha k (`FullK`: 255) and, with `Gray`, the gray weights.
// The combination is chosen once per row; per pixel only the alpha is tested. A fully
// transparent source pixel leaves the destination as it is, in colour too. A result above 255
// (a colour above its alpha: not premultiplied data) keeps the old byte.
template <int Channels, bool Gray, bool FullK>
void BlendRow(std::uint8_t* d, const std::uint8_t* s, std::int32_t count, unsigned k,
              const modAlphaImages::GrayWeights& weights) {
    for (std::int32_t x = 0; x < count; ++x, d += Channels, s += kBytesPerPixel) {
        const unsigned a = s[kAlpha];
        if (a == 0) continue;
        if (FullK && a == 255) {
            if constexpr (Gray) {
                d[kBlue] = d[kGreen] = d[kRed] = modAlphaImages::GrayValue(s, weights);
                if constexpr (Channels == 4) d[kAlpha] = 255;
            } else {
                std::memcpy(d, s, Channels);
            }
            continue;
        }
        if constexpr (FullK) {
            const unsigned keep = 255 - a;
            for (int b = 0; b < Channels; ++b) {
                const unsigned v = d[b] * keep / 255 + s[b];
                if (v <= 255) d[b] = static_cast<std::uint8_t>(v);
            }
        } else {
            const unsigned keep = 255 - (a * k / 255);
            for (int b = 0; b < Channels; ++b) {
                const unsigned v = (d[b] * keep + s[b] * k) / 255;
                if (v <= 255) d[b] = static_cast<std::uint8_t>(v);
            }
        }
        if constexpr (Gray) d[kBlue] = d[kGreen] = d[kRed] = modAlphaImages::GrayValue(d, weights);
    }
}

using RowBlender = void (*)(std::uint8_t*, const std::uint8_t*, std::int32_t, unsigned,
                            const modAlphaImages::GrayWeights&);

template <int Channels>
RowBlender ChooseRowBlender(bool gray, bool fullK) {
    if (gray) return fullK ? BlendRow<Channels, true, true> : BlendRow<Channels, true, false>;
    return fullK ? BlendRow<Channels, false, true> : BlendRow<Channels, false, false>;
}

}  // namespace

bool cAlphaDIB::BlendToDC(HDC destDC, const ByteArray2D& prepared, std::int32_t srcX, std::int32_t srcY,
                          std::int32_t destX, std::int32_t destY, std::int32_t destWidth, std::int32_t destHeight,
                          std::int32_t constantAlpha, cAlphaDIB* destHostDIB, std::int32_t grayFormula) const {
    // The source: the prepared array (read from its top-left) or the image's own pixels.
    const PixelView source =
        prepared.isDimensioned() ? const_cast<ByteArray2D&>(prepared).view() : Pixels();
    if (source.empty()) return false;
    if (prepared.isDimensioned()) srcX = srcY = 0;

    // A destination left of or above the origin cuts the source (in 64 bits: any position).
    std::int64_t sx = srcX, sy = srcY, dx = destX, dy = destY, w = destWidth, h = destHeight;
    if (dx < 0) {
        sx -= dx;
        w += dx;
        dx = 0;
    }
    if (dy < 0) {
        sy -= dy;
        h += dy;
        dy = 0;
    }
    if (sx < 0 || sy < 0) return false;
    w = std::min<std::int64_t>(w, source.width() - sx);
    h = std::min<std::int64_t>(h, source.rows() - sy);
    if (destHostDIB) {
        // Pixels beyond the destination image's right edge or bottom are never written.
        w = std::min<std::int64_t>(w, destHostDIB->Width() - dx);
        h = std::min<std::int64_t>(h, destHostDIB->Height() - dy);
    }
    if (w <= 0 || h <= 0) return false;
    // Everything now lies inside the source (and the destination image): back to 32 bits.
    srcX = static_cast<std::int32_t>(sx);
    srcY = static_cast<std::int32_t>(sy);
    destX = static_cast<std::int32_t>(dx);
    destY = static_cast<std::int32_t>(dy);
    destWidth = static_cast<std::int32_t>(w);
    destHeight = static_cast<std::int32_t>(h);

    const unsigned k = static_cast<unsigned>(std::clamp(constantAlpha, 0, 255));
    const modAlphaImages::GrayWeights weights = modAlphaImages::GrayScaleWeights(grayFormula);
    const bool gray = grayFormula != -1;
    auto sourceRow = [&](std::int32_t y) { return source.row(source.rows() - 1 - (srcY + y)) + srcX * kBytesPerPixel; };

    if (destHostDIB) {
        if (!destHostDIB->Handle()) return false;
        const PixelView dest = destHostDIB->Pixels();
        const RowBlender blendRow = ChooseRowBlender<4>(gray, k == 255);
        for (std::int32_t y = 0; y < destHeight; ++y)
            blendRow(dest.row(dest.rows() - 1 - (destY + y)) + destX * kBytesPerPixel, sourceRow(y), destWidth, k,
                     weights);
        return true;
    }

    // The work surface: a 24-bit bottom-up copy of the destination area.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = destWidth;
    info.bmiHeader.biHeight = destHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    HDC work = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP surface = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!work || !surface || !bits) {
        if (surface) DeleteObject(surface);
        if (work) DeleteDC(work);
        return false;
    }
    HGDIOBJ previous = SelectObject(work, reinterpret_cast<HGDIOBJ>(surface));
    BitBlt(work, 0, 0, destWidth, destHeight, destDC, destX, destY, SRCCOPY);
    SelectObject(work, previous);
    DeleteDC(work);

    const std::int32_t stride = modAlphaImages::ByteAlignOnDword(24, destWidth);
    auto* surfaceBits = static_cast<std::uint8_t*>(bits);
    const RowBlender blendRow = ChooseRowBlender<3>(gray, k == 255);
    for (std::int32_t y = 0; y < destHeight; ++y)
        blendRow(surfaceBits + static_cast<std::size_t>(destHeight - 1 - y) * static_cast<std::size_t>(stride),
                 sourceRow(y), destWidth, k, weights);
    SetDIBitsToDevice(destDC, destX, destY, static_cast<DWORD>(destWidth), static_cast<DWORD>(destHeight), 0, 0, 0,
                      static_cast<UINT>(destHeight), bits, &info, DIB_RGB_COLORS);
    DeleteObject(surface);
    return true;
}

void cAlphaDIB::MirrorForRender(std::int32_t& srcX, std::int32_t& srcY, std::int32_t srcWidth,
                                std::int32_t srcHeight, std::int32_t& destWidth, std::int32_t& destHeight,
                                ByteArray2D& outBytes, cAlphaDIB* destImage) const {
    if (destWidth > 0 && destHeight > 0) return;  // nothing asked
    const bool leftRight = destWidth <= 0 || destHeight >= 0;
    const bool topBottom = destHeight < 0;

    PixelView dest;
    std::int32_t areaWidth = srcWidth, areaHeight = srcHeight;
    if (destImage) {
        dest = destImage->Pixels();
        areaWidth = std::min(areaWidth, dest.width());
        areaHeight = std::min(areaHeight, dest.rows());
    } else if (srcWidth > 0 && srcHeight > 0 && WithinPixelBudget(srcWidth, srcHeight) &&
               outBytes.Dimension(srcWidth * kBytesPerPixel, srcHeight)) {
        dest = outBytes.view();
    }

    const PixelView source = Pixels();
    if (!dest.empty() && !source.empty()) {
        const std::int32_t sourceW = width_, sourceH = height_;
        for (std::int32_t y = 0; y < areaHeight; ++y) {
            // Source row in picture coordinates, read in the mirrored picture.
            const std::int64_t sy = topBottom ? static_cast<std::int64_t>(sourceH) - 1 - srcY - y
                                              : static_cast<std::int64_t>(srcY) + y;
            if (sy < 0 || sy >= sourceH) continue;
            const std::uint8_t* from = source.row(sourceH - 1 - static_cast<std::int32_t>(sy));
            std::uint8_t* to = dest.row(dest.rows() - 1 - y);
            for (std::int32_t x = 0; x < areaWidth; ++x) {
                const std::int64_t sx = leftRight ? static_cast<std::int64_t>(sourceW) - 1 - srcX - x
                                                  : static_cast<std::int64_t>(srcX) + x;
                if (sx < 0 || sx >= sourceW) continue;
                std::memcpy(to + x * kBytesPerPixel, from + sx * kBytesPerPixel, kBytesPerPixel);
            }
        }
    }
    srcX = 0;
    srcY = 0;
    destWidth = destWidth == INT32_MIN ? INT32_MAX : std::abs(destWidth);
    destHeight = destHeight == INT32_MIN ? INT32_MAX : std::abs(destHeight);
}

}  // namespace lantrix
