// Render: the one drawing entry point of the image library. It checks and normalises its
// arguments and hands the drawing to exactly one path: the system's AlphaBlend when the image
// allows it and nothing is asked that it cannot do (gray, mirroring, high-quality stretching),
// else GDI+ when enabled (its answer is final), else the own blender with the mirroring and
// scaling steps before it. Callers: the alpha image control (painting, its buffer), CopyImageTo
// and Resize, rotation's fall-back and the drop shadow.
#include <cstdint>
#include <cstdlib>

#include "imaging/cAlphaDIB.h"
#include "imaging/cGDIPlus.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/Painting.h"

namespace lantrix {

namespace {

constexpr int kHalftone = 4;  // the stretch mode AlphaBlend smooths with

}  // namespace

RECT cAlphaDIB::DrawnArea(HDC dc, const cAlphaDIB* host) {
    if (host) return RECT{0, 0, host->Width(), host->Height()};
    RECT box{};
    if (GetClipBox(dc, &box) == ERROR) return RECT{0, 0, INT32_MAX, INT32_MAX};
    return box;
}

bool cAlphaDIB::Render(HDC destinationDC, std::int32_t destX, std::int32_t destY, std::int32_t destWidth,
                       std::int32_t destHeight, std::int32_t SrcX, std::int32_t SrcY, std::int32_t srcWidth,
                       std::int32_t srcHeight, std::int32_t Opacity, bool Blend, bool SetHalfTone,
                       cAlphaDIB* destHostDIB, std::int32_t grayScale) {
    if (!handle_ || !destinationDC || srcWidth < 0 || srcHeight < 0) return false;
    if (destWidth == INT32_MIN || destHeight == INT32_MIN) return false;  // no size to mirror
    if (Opacity == 0) return true;
    Opacity = std::abs(Opacity) % 100;
    if (Opacity == 0) Opacity = 100;
    if (srcWidth == 0) srcWidth = width_;
    if (srcHeight == 0) srcHeight = height_;
    if (SrcX < 0) SrcX = 0;
    if (SrcY < 0) SrcY = 0;
    if (static_cast<std::int64_t>(SrcX) + srcWidth > width_) srcWidth = width_ - SrcX;
    if (static_cast<std::int64_t>(SrcY) + srcHeight > height_) srcHeight = height_ - SrcY;
    if (destWidth == 0) destWidth = width_;  // the image's size, even for a partial source
    if (destHeight == 0) destHeight = height_;
    const bool mirror = destWidth < 0 || destHeight < 0;
    const bool stretch = std::abs(destWidth) != srcWidth || std::abs(destHeight) != srcHeight;
    const std::int32_t constantAlpha = Opacity * 255 / 100;

    if (isAlphaBlendFriendly() && !mirror && grayScale == -1 && (!stretch || !highQualityInterpolation_)) {
        // AlphaBlend from the image's own memory DC, selected for this call when it was not.
        const bool wasSelected = isSelectedInOwnDC();
        HDC source = LoadDIBinDC(true);
        if (!source) return false;
        int previousMode = 0;
        if (SetHalfTone) previousMode = SetStretchBltMode(destinationDC, kHalftone);
        BLENDFUNCTION blend;
        blend.BlendOp = AC_SRC_OVER;
        blend.BlendFlags = 0;
        blend.SourceConstantAlpha = static_cast<BYTE>(constantAlpha);
        blend.AlphaFormat = alpha_ && Blend ? AC_SRC_ALPHA : 0;
        const bool drawn = AlphaBlend(destinationDC, destX, destY, destWidth, destHeight, source, SrcX, SrcY,
                                      srcWidth, srcHeight, blend) != FALSE;
        if (SetHalfTone && previousMode) SetStretchBltMode(destinationDC, previousMode);
        if (!wasSelected) LoadDIBinDC(false);
        return drawn;
    }

    if (isGDIplusEnabled()) {
        return cGDIPlus().RenderImage(*this, destinationDC, 0.0f, Opacity, destX, destY, destWidth, destHeight, SrcX,
                                      SrcY, srcWidth, srcHeight, highQualityInterpolation_, grayScale, gdiToken_);
    }

    // The own path: mirror, then scale, then blend. A source rectangle clamped to nothing draws
    // nothing.
    if (srcWidth <= 0 || srcHeight <= 0) return false;
    ByteArray2D mirrored;
    ByteArray2D scaled;
    if (mirror) MirrorForRender(SrcX, SrcY, srcWidth, srcHeight, destWidth, destHeight, mirrored, nullptr);
    if (stretch) {
        // Only what the destination shows of the stretched picture is scaled: the rest would be
        // clipped away after costing its memory and time.
        if (!ScaleForRender(scaled, mirrored, nullptr, SrcX, SrcY, srcWidth, srcHeight, destX, destY, destWidth,
                            destHeight, DrawnArea(destinationDC, destHostDIB)))
            return false;
    }
    const ByteArray2D& prepared = stretch ? scaled : mirrored;
    return BlendToDC(destinationDC, prepared, SrcX, SrcY, destX, destY, destWidth, destHeight, constantAlpha,
                     destHostDIB, grayScale);
}

}  // namespace lantrix
