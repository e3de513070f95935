// Rotation: the image drawn turned by whole degrees about the centre of its destination
// rectangle, stretched to that rectangle's size and optionally mirrored. GDI+ draws it when
// enabled; otherwise (or when GDI+ fails) the picture is turned by hand into a square working
// image, large enough for any angle, which Render then draws centred on the rectangle. The alpha
// image control calls RotateAtCenterPoint for its picture, shadow and buffer.
//
// The hand rotation maps the centre of every working pixel back into the source (inverse
// mapping), so each working pixel is written once; positions move by constant steps along a
// row. Sampling at pixel centres, with exact steps for quarter turns, lands quarter and half
// turns on whole pixels.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/PixelBudget.h"
#include "imaging/cAlphaDIB.h"
#include "imaging/cGDIPlus.h"

namespace lantrix {

namespace {

// Whole degrees (halves to the even neighbour), reduced modulo 360 keeping the sign.
std::int32_t WholeDegrees(float angle) {
    const double rounded = std::nearbyint(static_cast<double>(angle));
    return static_cast<std::int32_t>(std::fmod(rounded, 360.0));
}

// cos and sin of the turn (theta = -degrees, as memory rows run upward). Quarter turns take the
// exact values: the library's sin and cos of a multiple of pi/2 are off by a few units in the
// last place, enough to move whole rows and columns of a quarter-turned picture.
void TurnOf(std::int32_t degrees, double& cosine, double& sine) {
    switch (((degrees % 360) + 360) % 360) {
    case 90: cosine = 0.0, sine = -1.0; return;
    case 180: cosine = -1.0, sine = 0.0; return;
    case 270: cosine = 0.0, sine = 1.0; return;
    default: break;
    }
    const double theta = -degrees * (4.0 * std::atan(1.0)) / 180.0;
    cosine = std::cos(theta);
    sine = std::sin(theta);
}

// The source rectangle in memory rows: columns left..right - 1, rows bottom..top - 1.
struct SourceRect {
    PixelView view;
    std::int32_t left, right, bottom, top;
};

void SamplePoint(const SourceRect& s, double xs, double ys, std::uint8_t* out) {
    const auto x = static_cast<std::int32_t>(std::floor(xs));
    const auto y = static_cast<std::int32_t>(std::floor(ys));
    std::memcpy(out, s.view.pixel(x, y), kBytesPerPixel);
}

// Bilinear over the two pixels whose centres are nearest on each axis, inside the rectangle,
// weighted (1 - h, h) and (1 - f, f); each byte sum is truncated.
void SampleBilinear(const SourceRect& s, double xs, double ys, std::uint8_t* out) {
    const double px = std::max(xs - 0.5, static_cast<double>(s.left));
    const double py = std::max(ys - 0.5, static_cast<double>(s.bottom));
    const auto x0 = static_cast<std::int32_t>(std::floor(px));
    const auto y0 = static_cast<std::int32_t>(std::floor(py));
    const double h = x0 + 1 < s.right ? px - x0 : 0.0;
    const double f = y0 + 1 < s.top ? py - y0 : 0.0;
    const double rowWeights[2] = {1.0 - f, f};
    const double columnWeights[2] = {1.0 - h, h};
    double sums[4] = {0, 0, 0, 0};
    for (int j = 0; j < 2; ++j) {
        if (rowWeights[j] == 0.0) continue;
        for (int k = 0; k < 2; ++k) {
            if (columnWeights[k] == 0.0) continue;
            const double weight = rowWeights[j] * columnWeights[k];
            const std::uint8_t* p = s.view.pixel(x0 + k, y0 + j);
            for (int b = 0; b < 4; ++b) sums[b] += p[b] * weight;
        }
    }
    for (int b = 0; b < 4; ++b) out[b] = static_cast<std::uint8_t>(std::min(sums[b], 255.0));
}

}  // namespace

bool cAlphaDIB::RotateAtCenterPoint(HDC hdc, float Angle, std::int32_t CenterPointX, std::int32_t CenterPointY,
                                    std::int32_t destWidth, std::int32_t destHeight, std::int32_t SrcX,
                                    std::int32_t SrcY, std::int32_t srcWidth, std::int32_t srcHeight,
                                    std::int32_t Opacity, cAlphaDIB* destHostDIB, std::int32_t grayScale) {
    if (destWidth == 0) destWidth = width_;
    if (destHeight == 0) destHeight = height_;
    return RotateAtTopLeft(hdc, Angle, CenterPointX - destWidth / 2, CenterPointY - destHeight / 2, destWidth,
                           destHeight, SrcX, SrcY, srcWidth, srcHeight, Opacity, destHostDIB, grayScale);
}

bool cAlphaDIB::RotateAtTopLeft(HDC hdc, float Angle, std::int32_t TopX, std::int32_t TopY, std::int32_t destWidth,
                                std::int32_t destHeight, std::int32_t SrcX, std::int32_t SrcY, std::int32_t srcWidth,
                                std::int32_t srcHeight, std::int32_t Opacity, cAlphaDIB* destHostDIB,
                                std::int32_t grayScale) {
    const std::int32_t degrees = WholeDegrees(Angle);
    if (degrees == 0)
        return Render(hdc, TopX, TopY, destWidth, destHeight, SrcX, SrcY, srcWidth, srcHeight, Opacity, true,
                      destHostDIB == nullptr, destHostDIB, grayScale);

    if (!handle_ || !hdc || SrcX < 0 || SrcY < 0) return false;
    if (destWidth == INT32_MIN || destHeight == INT32_MIN) return false;  // no size to mirror
    if (srcWidth < 1) srcWidth = width_;
    if (srcHeight < 1) srcHeight = height_;
    if (SrcX + static_cast<std::int64_t>(srcWidth) > width_) srcWidth = width_ - SrcX;
    if (SrcY + static_cast<std::int64_t>(srcHeight) > height_) srcHeight = height_ - SrcY;
    if (destWidth == 0) destWidth = width_;
    if (destHeight == 0) destHeight = height_;
    if (Opacity == 0) return true;
    if (srcWidth < 1 || srcHeight < 1) return false;  // a source that starts beyond the image

    if (isGDIplusEnabled()) {
        std::int32_t gdiOpacity = std::abs(Opacity) % 100;
        if (gdiOpacity == 0) gdiOpacity = 100;
        if (cGDIPlus().RenderImage(*this, hdc, Angle, gdiOpacity, TopX, TopY, destWidth, destHeight, SrcX, SrcY,
                                   srcWidth, srcHeight, highQualityInterpolation_, grayScale, gdiToken_))
            return true;
    }

    // A negative size makes the rectangle reach left of (above) the corner.
    if (destWidth < 0) TopX += destWidth;
    if (destHeight < 0) TopY += destHeight;
    ByteArray2D mirrored;
    MirrorForRender(SrcX, SrcY, srcWidth, srcHeight, destWidth, destHeight, mirrored, nullptr);
    const PixelView source = mirrored.isDimensioned() ? mirrored.view() : Pixels();

    const double sx = static_cast<double>(destWidth) / srcWidth;
    const double sy = static_cast<double>(destHeight) / srcHeight;
    double cosine = 1.0, sine = 0.0;
    TurnOf(degrees, cosine, sine);
    const double cosX = cosine / sx, sinX = sine / sx;
    const double cosY = cosine / sy, sinY = sine / sy;

    // The working square: the diagonal of the destination, so no angle cuts the picture. Only
    // the part of it that the destination shows is turned.
    const std::int64_t diagonalSquared = static_cast<std::int64_t>(destWidth) * destWidth +
                                         static_cast<std::int64_t>(destHeight) * destHeight;
    const auto side = static_cast<std::int64_t>(std::nearbyint(std::sqrt(static_cast<double>(diagonalSquared))));
    const std::int64_t squareLeft = destWidth / 2 + static_cast<std::int64_t>(TopX) - side / 2;
    const std::int64_t squareTop = destHeight / 2 + static_cast<std::int64_t>(TopY) - side / 2;
    const RECT drawn = DrawnArea(hdc, destHostDIB);
    const std::int64_t left = std::max<std::int64_t>(squareLeft, drawn.left);
    const std::int64_t right = std::min<std::int64_t>(squareLeft + side, drawn.right);
    const std::int64_t top = std::max<std::int64_t>(squareTop, drawn.top);
    const std::int64_t bottom = std::min<std::int64_t>(squareTop + side, drawn.bottom);
    if (left >= right || top >= bottom) return true;  // none of it shows
    const auto partWidth = static_cast<std::int32_t>(right - left), partHeight = static_cast<std::int32_t>(bottom - top);
    if (!WithinPixelBudget(partWidth, partHeight)) return false;
    cAlphaDIB working;
    working.gdiToken(gdiToken_);
    working.isGDIplusEnabled(isGDIplusEnabled());
    working.HighQualityInterpolation(highQualityInterpolation_);
    if (!working.InitializeDIB(partWidth, partHeight)) return false;
    // The part's first column and first memory row in the square (memory rows run upward).
    const double skipColumns = static_cast<double>(left - squareLeft);
    const double skipRows = static_cast<double>(squareTop + side - bottom);

    SourceRect rect{source, SrcX, SrcX + srcWidth, source.rows() - srcHeight - SrcY, 0};
    rect.top = rect.bottom + srcHeight;
    // Pixels are sampled at their centres. The working square's point that lands on the
    // destination rectangle's centre (where Render puts it) maps to the source rectangle's
    // centre, wherever the rectangle lies; memory rows run upward.
    const double squareSide = static_cast<double>(side);
    const double centreX = destWidth / 2.0 - destWidth / 2 + std::floor(squareSide / 2);
    const double centreY = squareSide - (destHeight / 2.0 - destHeight / 2 + std::floor(squareSide / 2));
    const double sourceX = SrcX + srcWidth / 2.0, sourceY = rect.bottom + srcHeight / 2.0;
    const PixelView out = working.Pixels();
    for (std::int32_t Y = 0; Y < partHeight; ++Y) {
        // Positions are those of the whole square's row and column, whatever part is made.
        const double u0 = 0.5 - centreX;
        const double w = (skipRows + Y) + 0.5 - centreY;
        const double xs0 = sourceX + u0 * cosX + w * sinX;
        const double ys0 = sourceY + w * cosY - u0 * sinY;
        std::uint8_t* row = out.row(Y);
        for (std::int32_t X = 0; X < partWidth; ++X) {
            // Each position from the row's start, so no rounding error builds up along the row.
            const double column = skipColumns + X;
            const double xs = xs0 + column * cosX, ys = ys0 - column * sinY;
            if (xs < rect.left || xs >= rect.right || ys < rect.bottom || ys >= rect.top) continue;
            if (highQualityInterpolation_)
                SampleBilinear(rect, xs, ys, row + X * kBytesPerPixel);
            else
                SamplePoint(rect, xs, ys, row + X * kBytesPerPixel);
        }
    }
    mirrored.Erase();

    return working.Render(hdc, static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), 0, 0, 0, 0, 0, 0,
                          Opacity, true, destHostDIB == nullptr, destHostDIB, grayScale);
}

}  // namespace lantrix
