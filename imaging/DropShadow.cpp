// Drop shadows: the blurred silhouette of an image in one colour. The alpha channel is blurred
// with a square box filter of (2d + 1) x (2d + 1) pixels whose divisor is always the whole
// window, so the shadow fades toward its edges; the colour is filled in premultiplied. The alpha
// image control keeps a shadow from CreateDropShadow or draws one just in time.
#include <algorithm>
#include <vector>

#include "imaging/cAlphaDIB.h"

namespace lantrix {

namespace {

constexpr std::int32_t kMaxBlurDepth = 10;

}  // namespace

std::unique_ptr<cAlphaDIB> cAlphaDIB::CreateDropShadow(std::int32_t blurDepth, std::int32_t Color) const {
    if (!handle_) return nullptr;
    const std::int32_t d = std::clamp(blurDepth, 0, kMaxBlurDepth);
    auto shadow = std::make_unique<cAlphaDIB>();
    if (!shadow->InitializeDIB(width_ + 2 * d, height_ + 2 * d)) return nullptr;

    const std::uint32_t colour = static_cast<std::uint32_t>(Color);
    const std::uint8_t red = colour & 255, green = (colour >> 8) & 255, blue = (colour >> 16) & 255;
    const std::int32_t window = 2 * d + 1;
    const std::int32_t area = window * window;
    const PixelView source = Pixels();
    const PixelView target = shadow->Pixels();
    // Per source column, the sum of its alpha bytes over the rows that feed the current row.
    std::vector<std::int32_t> columnSums(static_cast<std::size_t>(width_));

    for (std::int32_t y = 0; y < target.rows(); ++y) {
        const std::int32_t firstRow = std::max(0, y - 2 * d);
        const std::int32_t lastRow = std::min(y, height_ - 1);
        std::fill(columnSums.begin(), columnSums.end(), 0);
        for (std::int32_t r = firstRow; r <= lastRow; ++r) {
            const std::uint8_t* row = source.row(r);
            for (std::int32_t x = 0; x < width_; ++x) columnSums[static_cast<std::size_t>(x)] += row[x * kBytesPerPixel + kAlpha];
        }
        // The window of shadow column x is source columns x - 2d .. x; S is its running total.
        std::int32_t total = columnSums[0];
        std::uint8_t* out = target.row(y);
        for (std::int32_t x = 0; x < target.width(); ++x) {
            const std::int32_t a = total / area;
            std::uint8_t* p = out + x * kBytesPerPixel;
            if (a >= 255) {
                p[kBlue] = blue;
                p[kGreen] = green;
                p[kRed] = red;
                p[kAlpha] = 255;
            } else if (a > 0) {
                p[kBlue] = static_cast<std::uint8_t>(a * blue / 255);
                p[kGreen] = static_cast<std::uint8_t>(a * green / 255);
                p[kRed] = static_cast<std::uint8_t>(a * red / 255);
                p[kAlpha] = static_cast<std::uint8_t>(a);
            }
            const std::int32_t leaving = x - 2 * d, entering = x + 1;
            if (leaving >= 0 && leaving < width_) total -= columnSums[static_cast<std::size_t>(leaving)];
            if (entering < width_) total += columnSums[static_cast<std::size_t>(entering)];
        }
    }
    shadow->Alpha(true);
    shadow->ImageType(ImageTypes::PremultipliedAlphaBmp);
    shadow->gdiToken(gdiToken_);
    return shadow;
}

bool cAlphaDIB::RenderDropShadow_JIT(HDC hdc, std::int32_t X, std::int32_t Y, std::int32_t blurDepth,
                                     std::int32_t Color, std::int32_t Opacity) const {
    std::unique_ptr<cAlphaDIB> shadow = CreateDropShadow(blurDepth, Color);
    if (!shadow) return false;
    return shadow->Render(hdc, X, Y, 0, 0, 0, 0, 0, 0, Opacity, true, true, nullptr, -1);
}

}  // namespace lantrix
