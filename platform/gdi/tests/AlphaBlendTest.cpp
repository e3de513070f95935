// AlphaBlend against the source-over formula and against cairo's OVER operator.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>

#include "platform/gdi/tests/GdiTestSupport.h"

using namespace gditest;

namespace {

// A memory context over a 32-bit top-down DIB section whose pixels the test sets directly.
class DibCanvas {
public:
    // The section owns the memory that bits_ points into, so pixel() is usable only while this
    // object lives. The zeroed header leaves biCompression at BI_RGB.
    DibCanvas(int width, int height) : width_(width) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A negative height makes memory row 0 the top row, so pixel(x, y) uses the same
        // coordinates as the drawing calls.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        bits_ = static_cast<std::uint32_t*>(bits);
        dc_ = CreateCompatibleDC(nullptr);
        previous_ = SelectObject(dc_, bitmap_);
    }
    ~DibCanvas() {
        // The bitmap has to leave the context first, because DeleteObject refuses one that is
        // still selected.
        SelectObject(dc_, previous_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    // Rows of 32-bit pixels need no padding, so a row is exactly width_ elements: in a canvas 1
    // wide, (0, 1) is element 1. Coordinates are not checked against the size.
    std::uint32_t& pixel(int x, int y) { return bits_[y * width_ + x]; }

private:
    int width_;
    HBITMAP bitmap_;
    std::uint32_t* bits_;
    HDC dc_;
    HBITMAP previous_;
};

// In a DIB pixel the shifts are 24 for alpha, 16 for red, 8 for green and 0 for blue. A COLORREF
// keeps red in its low byte, so results are rebuilt with RGB() and not copied.
std::uint8_t channel(std::uint32_t p, int shift) {
    return static_cast<std::uint8_t>((p >> shift) & 0xFF);
}

// dest = src * k + dest * (1 - srcAlpha * k), in exact arithmetic.
COLORREF formula(std::uint32_t src, COLORREF dest, int k) {
    const double f = k / 255.0;
    const double keep = 1.0 - channel(src, 24) / 255.0 * f;
    // The source colour is scaled by k alone because it is already premultiplied. For 0x80800000
    // over white at k = 127, keep is about 0.75: red gives 64 + 191 = 255, green 0 + 191 = 191.
    auto mix = [&](int s, int d) { return static_cast<int>(std::lround(s * f + d * keep)); };
    return RGB(mix(channel(src, 16), GetRValue(dest)), mix(channel(src, 8), GetGValue(dest)),
               mix(channel(src, 0), GetBValue(dest)));
}

// The same composition done directly with cairo.
COLORREF cairoOver(std::uint32_t src, COLORREF dest, int k) {
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_surface_t* source = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    // Writing pixels behind cairo's back needs a flush before and mark_dirty after, or cairo may
    // work from stale contents.
    cairo_surface_flush(source);
    *reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(source)) = src;
    cairo_surface_mark_dirty(source);
    cairo_t* cr = cairo_create(target);
    // An opaque backdrop keeps the target's alpha at 255, so the premultiplied colours read back
    // at the end are the plain ones.
    cairo_set_source_rgb(cr, GetRValue(dest) / 255.0, GetGValue(dest) / 255.0, GetBValue(dest) / 255.0);
    cairo_paint(cr);
    cairo_set_source_surface(cr, source, 0, 0);
    // The default operator is OVER, and the extra alpha scales the source's colours and its alpha
    // alike, as k does in formula().
    cairo_paint_with_alpha(cr, k / 255.0);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    const std::uint32_t p = *reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(target));
    cairo_surface_destroy(source);
    cairo_surface_destroy(target);
    return RGB(channel(p, 16), channel(p, 8), channel(p, 0));
}

}  // namespace

TEST(AlphaBlend, MatchesSourceOverWithinOne) {
    // Each colour channel stays at or below its pixel's alpha, as premultiplied data requires;
    // otherwise a sum could pass 255.
    const std::uint32_t sources[] = {
        0xFFFF0000,  // opaque red
        0x80000080,  // half-transparent blue, premultiplied
        0x40102030,
        0x00000000,  // fully transparent
        0xC0C08040,
    };
    const COLORREF dests[] = {kWhite, kBlack, RGB(12, 200, 99)};
    for (std::uint32_t src : sources) {
        for (COLORREF dest : dests) {
            for (int k : {255, 200, 127, 1}) {
                DibCanvas from(1, 1);
                from.pixel(0, 0) = src;
                // Both canvases are made anew for each combination, since a blend changes the
                // destination the next one would start from.
                Canvas to(1, 1, dest);
                ASSERT_TRUE(AlphaBlend(to.dc(), 0, 0, 1, 1, from.dc(), 0, 0, 1, 1,
                                       BLENDFUNCTION{AC_SRC_OVER, 0, static_cast<BYTE>(k), AC_SRC_ALPHA}));
                const COLORREF got = to.at(0, 0);
                // One step of difference per channel is allowed, as the ways of computing the
                // blend may round differently.
                EXPECT_LE(channelDistance(got, formula(src, dest, k)), 1)
                    << std::hex << src << " over " << dest << " at " << std::dec << k;
                EXPECT_LE(channelDistance(got, cairoOver(src, dest, k)), 1)
                    << std::hex << src << " over " << dest << " at " << std::dec << k;
            }
        }
    }
}

TEST(AlphaBlend, HalfTransparentRedOverWhite) {
    // At k = 255 white keeps 127/255 of itself, so green and blue become 127. At 127 they come to
    // about 191.25, which the tolerance of one accepts beside 192.
    for (auto [k, expected] : {std::pair{255, RGB(255, 127, 127)}, std::pair{127, RGB(255, 192, 192)}}) {
        DibCanvas from(1, 1);
        from.pixel(0, 0) = 0x80800000;  // blue 0, green 0, red 128, alpha 128
        Canvas to(1, 1);
        AlphaBlend(to.dc(), 0, 0, 1, 1, from.dc(), 0, 0, 1, 1,
                   BLENDFUNCTION{AC_SRC_OVER, 0, static_cast<BYTE>(k), AC_SRC_ALPHA});
        EXPECT_LE(channelDistance(to.at(0, 0), expected), 1) << k;
    }
}

TEST(AlphaBlend, WithoutPerPixelAlphaTheSourceCountsAsOpaque) {
    DibCanvas from(1, 1);
    from.pixel(0, 0) = 0x00204060;  // alpha 0, but its colours are what is drawn
    Canvas to(1, 1);
    AlphaBlend(to.dc(), 0, 0, 1, 1, from.dc(), 0, 0, 1, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 255, 0});
    EXPECT_EQ(to.at(0, 0), RGB(0x20, 0x40, 0x60));
    AlphaBlend(to.dc(), 0, 0, 1, 1, from.dc(), 0, 0, 1, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 0, 0});
    EXPECT_EQ(to.at(0, 0), RGB(0x20, 0x40, 0x60));  // constant alpha 0 draws nothing
}

TEST(AlphaBlend, BlendsAlphaIntoATransparentImage) {
    DibCanvas from(1, 1);
    from.pixel(0, 0) = 0x80800000;
    DibCanvas to(1, 1);  // all zero: transparent
    AlphaBlend(to.dc(), 0, 0, 1, 1, from.dc(), 0, 0, 1, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
    // Over a zero destination the source arrives unchanged, alpha included. The raw pixel is
    // compared because a COLORREF carries no alpha.
    EXPECT_EQ(to.pixel(0, 0), 0x80800000u);
}

TEST(AlphaBlend, StretchesByTheNearestPixel) {
    DibCanvas from(1, 2);
    from.pixel(0, 0) = 0xFFFF0000;
    from.pixel(0, 1) = 0xFF0000FF;
    Canvas to(2, 4);
    // Each source pixel covers a 2 x 2 block: rows 0 and 1 are red, rows 2 and 3 blue. Checking
    // rows 1 and 2 shows that no mixed colour appears at the border.
    AlphaBlend(to.dc(), 0, 0, 2, 4, from.dc(), 0, 0, 1, 2, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
    EXPECT_EQ(to.at(1, 1), kRed);
    EXPECT_EQ(to.at(0, 2), kBlue);
    EXPECT_EQ(to.at(1, 3), kBlue);
}

TEST(AlphaBlend, RefusesWhatThePlatformRefuses) {
    DibCanvas from(2, 2);
    Canvas to(4, 4);
    const BLENDFUNCTION over{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    struct Case {
        const char* name;
        int x, y, w, h, xs, ys, ws, hs;
        BLENDFUNCTION blend;
    };
    // Each case breaks one rule and keeps the rest valid. In the first, the source spans columns 1
    // to 3 of an image 2 wide.
    const Case cases[] = {
        {"source past the right edge", 0, 0, 2, 2, 1, 0, 2, 2, over},
        {"source above the top", 0, 0, 2, 2, 0, -1, 2, 2, over},
        {"negative width", 0, 0, -2, 2, 0, 0, 2, 2, over},
        {"negative source height", 0, 0, 2, 2, 0, 0, 2, -2, over},
        {"unknown operation", 0, 0, 2, 2, 0, 0, 2, 2, BLENDFUNCTION{1, 0, 255, 0}},
        {"unknown alpha format", 0, 0, 2, 2, 0, 0, 2, 2, BLENDFUNCTION{0, 0, 255, 2}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(AlphaBlend(to.dc(), c.x, c.y, c.w, c.h, from.dc(), c.xs, c.ys, c.ws, c.hs, c.blend))
            << c.name;
    }
    // The 1 x 1 rectangle fits the bitmap a new context starts with, so the refusal comes from its
    // format and not from its size.
    HDC mono = CreateCompatibleDC(nullptr);  // shows a monochrome bitmap
    EXPECT_FALSE(AlphaBlend(mono, 0, 0, 1, 1, from.dc(), 0, 0, 1, 1, over));
    DeleteDC(mono);
}
