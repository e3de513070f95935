// BitBlt and StretchBlt: raster operations, monochrome conversions, masked copies, stretching.
#include <gtest/gtest.h>

#include <functional>

#include "platform/gdi/tests/GdiTestSupport.h"

using namespace gditest;

namespace {

// These tests set known pixels in small memory contexts, run a blit between them and compare the
// result pixel by pixel. Canvas supplies colour bitmaps and MonoCanvas one-bit ones; both keep
// their bitmap selected for their whole lifetime. When a blit crosses between the two depths, the
// text and background colours set beforehand on the colour context decide the conversion, so the
// order of those calls matters. Every test builds its own contexts, and the alpha test reads raw
// bitmap memory instead.
void fill(HDC dc, const RECT& r, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// A memory context over a monochrome bitmap.
class MonoCanvas {
public:
    MonoCanvas(int width, int height) {
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateBitmap(width, height, 1, 1, nullptr);
        previous_ = SelectObject(dc_, bitmap_);
    }
    ~MonoCanvas() {
        // The bitmap must be deselected before it is deleted, because GDI does not delete a bitmap
        // that is still selected into a context.
        SelectObject(dc_, previous_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    bool white(int x, int y) const { return GetPixel(dc_, x, y) == kWhite; }

private:
    HDC dc_;
    HBITMAP bitmap_;
    HBITMAP previous_;
};

}  // namespace

TEST(Blit, EveryRasterOperationOnATwoByTwoTable) {
    const COLORREF source[4] = {RGB(0xF0, 0x0F, 0x33), RGB(0x55, 0xAA, 0xFF), kBlack, kWhite};
    const COLORREF dest[4] = {RGB(0xCC, 0x33, 0x0F), RGB(0xFF, 0x00, 0x80), RGB(0x12, 0x34, 0x56),
                              RGB(0x81, 0x42, 0x24)};
    const COLORREF pattern = RGB(0x3C, 0xC3, 0x5A);
    using Formula = std::function<COLORREF(COLORREF p, COLORREF s, COLORREF d)>;
    // The formulas work on whole COLORREF values, which is valid because these operations are
    // bitwise and channels cannot affect each other. For DSna on pixel 0, d = (CC, 33, 0F) and ~s
    // = (0F, F0, CC) give (0C, 30, 0C).
    struct Case {
        const char* name;
        DWORD rop;
        Formula expected;
    };
    const Case cases[] = {
        {"SRCCOPY", SRCCOPY, [](COLORREF, COLORREF s, COLORREF) { return s; }},
        {"SRCPAINT", SRCPAINT, [](COLORREF, COLORREF s, COLORREF d) { return s | d; }},
        {"SRCAND", SRCAND, [](COLORREF, COLORREF s, COLORREF d) { return s & d; }},
        {"SRCINVERT", SRCINVERT, [](COLORREF, COLORREF s, COLORREF d) { return s ^ d; }},
        {"DSna", DSna, [](COLORREF, COLORREF s, COLORREF d) { return d & ~s; }},
        {"SRCERASE", SRCERASE, [](COLORREF, COLORREF s, COLORREF d) { return s & ~d; }},
        {"NOTSRCCOPY", NOTSRCCOPY, [](COLORREF, COLORREF s, COLORREF) { return ~s; }},
        {"NOTSRCERASE", NOTSRCERASE, [](COLORREF, COLORREF s, COLORREF d) { return ~(s | d); }},
        {"MERGECOPY", MERGECOPY, [](COLORREF p, COLORREF s, COLORREF) { return p & s; }},
        {"MERGEPAINT", MERGEPAINT, [](COLORREF, COLORREF s, COLORREF d) { return ~s | d; }},
        {"PATCOPY", PATCOPY, [](COLORREF p, COLORREF, COLORREF) { return p; }},
        {"PATPAINT", PATPAINT, [](COLORREF p, COLORREF s, COLORREF d) { return p | ~s | d; }},
        {"PATINVERT", PATINVERT, [](COLORREF p, COLORREF, COLORREF d) { return p ^ d; }},
        {"DSTINVERT", DSTINVERT, [](COLORREF, COLORREF, COLORREF d) { return ~d; }},
        {"BLACKNESS", BLACKNESS, [](COLORREF, COLORREF, COLORREF) { return COLORREF{0}; }},
        {"WHITENESS", WHITENESS, [](COLORREF, COLORREF, COLORREF) { return COLORREF{0xFFFFFF}; }},
    };
    for (const Case& c : cases) {
        // Fresh canvases for each operation, since a blit overwrites the destination its formula
        // takes as input.
        Canvas src(2, 2);
        Canvas dst(2, 2);
        for (int i = 0; i < 4; ++i) {
            SetPixelV(src.dc(), i % 2, i / 2, source[i]);
            SetPixelV(dst.dc(), i % 2, i / 2, dest[i]);
        }
        // Declared after dst, so it is destroyed first and deselects its brush while the context
        // still exists.
        Selected brush(dst.dc(), CreateSolidBrush(pattern));
        ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 2, 2, src.dc(), 0, 0, c.rop)) << c.name;
        for (int i = 0; i < 4; ++i) {
            // Complementing a COLORREF also sets its unused top byte: ~kBlack is 0xFFFFFFFF, but a
            // white pixel reads back as 0xFFFFFF. The mask removes that byte.
            EXPECT_EQ(dst.at(i % 2, i / 2), c.expected(pattern, source[i], dest[i]) & 0xFFFFFF)
                << c.name << " pixel " << i;
        }
    }
}

TEST(Blit, MaskFromAColourSourceByItsBackgroundColour) {
    Canvas picture(4, 2, RGB(255, 0, 255));
    SetPixelV(picture.dc(), 1, 0, kRed);
    SetPixelV(picture.dc(), 3, 1, RGB(254, 0, 255));  // close to the key is not the key
    MonoCanvas mask(4, 2);
    // Going from colour to monochrome, pixels equal to the source context's background colour turn
    // white and the others black, so this must be set on picture before the blit.
    SetBkColor(picture.dc(), RGB(255, 0, 255));
    BitBlt(mask.dc(), 0, 0, 4, 2, picture.dc(), 0, 0, SRCCOPY);
    EXPECT_TRUE(mask.white(0, 0));
    EXPECT_FALSE(mask.white(1, 0));
    EXPECT_TRUE(mask.white(2, 1));
    EXPECT_FALSE(mask.white(3, 1));
}

TEST(Blit, MonochromeSourceTakesTheDestinationColours) {
    MonoCanvas mask(2, 1);
    SetPixelV(mask.dc(), 1, 0, kWhite);
    Canvas target(2, 1);
    // Going from monochrome to colour, black mask pixels take the destination's text colour and
    // white ones its background colour.
    SetTextColor(target.dc(), kBlue);
    SetBkColor(target.dc(), kGreen);
    BitBlt(target.dc(), 0, 0, 2, 1, mask.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(target.at(0, 0), kBlue);
    EXPECT_EQ(target.at(1, 0), kGreen);
}

TEST(Blit, MaskedCopyLeavesTheMaskColourTransparent) {
    // The button's transparent copy: background copy, source copy, mask, DSna, SRCAND, SRCPAINT.
    const COLORREF key = RGB(255, 0, 255);
    Canvas surface(6, 4, RGB(10, 200, 30));
    // One odd pixel shows that the real background survives, not just a uniform fill.
    SetPixelV(surface.dc(), 0, 0, RGB(1, 2, 3));
    Canvas picture(6, 4, key);
    // Right and bottom are exclusive, so red covers columns 2 to 4 and rows 1 to 2.
    fill(picture.dc(), RECT{2, 1, 5, 3}, kRed);

    Canvas background(6, 4);
    BitBlt(background.dc(), 0, 0, 6, 4, surface.dc(), 0, 0, SRCCOPY);
    // DSna later alters the picture's pixels, so the steps work on a copy.
    Canvas source(6, 4);
    BitBlt(source.dc(), 0, 0, 6, 4, picture.dc(), 0, 0, SRCCOPY);
    MonoCanvas mask(6, 4);
    SetBkColor(source.dc(), key);
    BitBlt(mask.dc(), 0, 0, 6, 4, source.dc(), 0, 0, SRCCOPY);
    // The key colour had to stay the background until the mask was made. From here the mask must
    // expand to pure black and white, or DSna would combine the source with tinted values.
    SetTextColor(source.dc(), kBlack);
    SetBkColor(source.dc(), kWhite);
    // Blackens the key pixels, where the mask is white, and leaves red ones unchanged.
    BitBlt(source.dc(), 0, 0, 6, 4, mask.dc(), 0, 0, DSna);
    // The opposite cut: the background survives where the mask is white and turns black under the
    // picture.
    BitBlt(background.dc(), 0, 0, 6, 4, mask.dc(), 0, 0, SRCAND);
    // At every pixel one side is now black, so OR merges them without mixing: (2, 1) is 0 | red,
    // and (0, 0) is RGB(1, 2, 3) | 0.
    BitBlt(background.dc(), 0, 0, 6, 4, source.dc(), 0, 0, SRCPAINT);
    BitBlt(surface.dc(), 0, 0, 6, 4, background.dc(), 0, 0, SRCCOPY);

    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool inPicture = x >= 2 && x < 5 && y >= 1 && y < 3;
            const COLORREF expected = inPicture ? kRed : (x == 0 && y == 0) ? RGB(1, 2, 3) : RGB(10, 200, 30);
            EXPECT_EQ(surface.at(x, y), expected) << x << "," << y;
        }
    }
}

TEST(Blit, StretchSamplesTheNearestPixelAndMirrors) {
    Canvas src(2, 2);
    SetPixelV(src.dc(), 0, 0, kRed);
    SetPixelV(src.dc(), 1, 0, kGreen);
    SetPixelV(src.dc(), 0, 1, kBlue);
    SetPixelV(src.dc(), 1, 1, kBlack);
    Canvas big(4, 4);
    // Each source pixel covers a 2 x 2 block, so the checks at 1 and 2 sit on both sides of the
    // block edge.
    StretchBlt(big.dc(), 0, 0, 4, 4, src.dc(), 0, 0, 2, 2, SRCCOPY);
    EXPECT_EQ(big.at(1, 1), kRed);
    EXPECT_EQ(big.at(2, 1), kGreen);
    EXPECT_EQ(big.at(1, 2), kBlue);
    EXPECT_EQ(big.at(3, 3), kBlack);

    Canvas mirrored(4, 4);
    // A negative width runs leftwards from x = 3, so column 0 shows source column 1.
    StretchBlt(mirrored.dc(), 3, 0, -4, 4, src.dc(), 0, 0, 2, 2, SRCCOPY);  // into x = 0..3
    EXPECT_EQ(mirrored.at(0, 0), kGreen);
    EXPECT_EQ(mirrored.at(3, 0), kRed);
    EXPECT_EQ(mirrored.at(0, 3), kBlack);

    Canvas small(1, 1);
    StretchBlt(small.dc(), 0, 0, 1, 1, big.dc(), 0, 0, 4, 4, SRCCOPY);  // samples (2, 2)
    EXPECT_EQ(small.at(0, 0), kBlack);
}

TEST(Blit, OverlappingCopyReadsTheSourceAsItWas) {
    Canvas strip(6, 1);
    for (int x = 0; x < 6; ++x) SetPixelV(strip.dc(), x, 0, RGB(x * 40, 0, 0));
    // Source and destination overlap by four pixels. A plain left-to-right loop would reread
    // pixels it had just written and spread pixel 0 along the strip; the expected reds are 0, 0,
    // 40, 80, 120, 160.
    BitBlt(strip.dc(), 1, 0, 5, 1, strip.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(strip.at(0, 0), RGB(0, 0, 0));
    for (int x = 1; x < 6; ++x) EXPECT_EQ(strip.at(x, 0), RGB((x - 1) * 40, 0, 0)) << x;
}

TEST(Blit, SourceCopyKeepsAlphaAndOtherOperationsMakePixelsOpaque) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 1;
    info.bmiHeader.biHeight = 1;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    // COLORREF carries no alpha, so the test needs direct pointers to the pixels. The memory
    // belongs to the bitmaps and is valid until they are deleted.
    void* srcBits = nullptr;
    void* dstBits = nullptr;
    HBITMAP srcDib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &srcBits, nullptr, 0);
    HBITMAP dstDib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &dstBits, nullptr, 0);
    *static_cast<std::uint32_t*>(srcBits) = 0x80400000;  // half-transparent dark red, premultiplied
    HDC src = CreateCompatibleDC(nullptr);
    HDC dst = CreateCompatibleDC(nullptr);
    HBITMAP oldSrc = SelectObject(src, srcDib);
    HBITMAP oldDst = SelectObject(dst, dstDib);
    BitBlt(dst, 0, 0, 1, 1, src, 0, 0, SRCCOPY);
    EXPECT_EQ(*static_cast<std::uint32_t*>(dstBits), 0x80400000u);
    BitBlt(dst, 0, 0, 1, 1, src, 0, 0, SRCPAINT);
    // ORing the alpha bytes would leave 0x80; the expected 0xFF shows that alpha is forced to
    // opaque while red stays 0x40 | 0x40 = 0x40.
    EXPECT_EQ(*static_cast<std::uint32_t*>(dstBits), 0xFF400000u);
    SelectObject(src, oldSrc);
    SelectObject(dst, oldDst);
    DeleteDC(src);
    DeleteDC(dst);
    DeleteObject(srcDib);
    DeleteObject(dstDib);
}

TEST(Blit, MissingSourceFailsOnlyWhenTheOperationNeedsOne) {
    Canvas canvas(2, 2);
    EXPECT_FALSE(BitBlt(canvas.dc(), 0, 0, 2, 2, nullptr, 0, 0, SRCCOPY));
    EXPECT_TRUE(BitBlt(canvas.dc(), 0, 0, 2, 2, nullptr, 0, 0, BLACKNESS));
    // The canvas starts white, so black proves that the fill really ran without a source.
    EXPECT_EQ(canvas.at(1, 1), kBlack);
}
