// Icons: masked and alpha drawing, scaling, and ownership of the bitmaps.
#include <gtest/gtest.h>

#include "platform/gdi/tests/GdiTestSupport.h"

using namespace gditest;

namespace {

// A 4 x 4 icon: red on the left half; the mask makes the right half transparent.
HICON makeMaskedIcon() { return maskedIcon(kRed, 4, {0, 0, 2, 4}); }

}  // namespace

TEST(Icons, MaskedIconsLeaveTheirTransparentPart) {
    HICON icon = makeMaskedIcon();
    ASSERT_NE(icon, nullptr);
    Canvas canvas(8, 8, kBlue);
    SetTextColor(canvas.dc(), kGreen);  // the context's colours do not colour the mask
    SetBkColor(canvas.dc(), kRed);
    ASSERT_TRUE(DrawIconEx(canvas.dc(), 1, 1, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(canvas.at(1, 1), kRed);
    EXPECT_EQ(canvas.at(2, 4), kRed);
    EXPECT_EQ(canvas.at(3, 1), kBlue);
    EXPECT_EQ(canvas.at(4, 4), kBlue);
    EXPECT_EQ(GetTextColor(canvas.dc()), kGreen);

    Canvas scaled(8, 8, kBlue);
    DrawIconEx(scaled.dc(), 0, 0, icon, 8, 8, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(scaled.at(3, 7), kRed);
    EXPECT_EQ(scaled.at(4, 0), kBlue);
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_FALSE(DestroyIcon(icon));
}

TEST(Icons, StraightAlphaColoursBlend) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = -1;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP color = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* pixels = static_cast<std::uint32_t*>(bits);
    pixels[0] = 0x80FF0000;  // red at half alpha, not premultiplied
    pixels[1] = 0x00000000;
    HBITMAP mask = CreateBitmap(2, 1, 1, 1, nullptr);
    ICONINFO icon{TRUE, 0, 0, mask, color};
    HICON handle = CreateIconIndirect(&icon);
    Canvas canvas(2, 1, kWhite);
    DrawIconEx(canvas.dc(), 0, 0, handle, 0, 0, 0, nullptr, DI_NORMAL);
    EXPECT_LE(channelDistance(canvas.at(0, 0), RGB(255, 127, 127)), 1);
    EXPECT_EQ(canvas.at(1, 0), kWhite);
    DestroyIcon(handle);
    DeleteObject(color);
    DeleteObject(mask);
}

TEST(Icons, InfoHandsOutCopiesAndMonochromeIconsUseBothHalves) {
    // No colour bitmap: the mask is 2 x 4, the upper half ANDs, the lower half XORs.
    HBITMAP mask = CreateBitmap(2, 4, 1, 1, nullptr);
    paintBitmap(mask, [](HDC dc) {
        SetPixelV(dc, 1, 0, kWhite);  // AND: pixel 1 of row 0 keeps the target
        SetPixelV(dc, 0, 2, kWhite);  // XOR: pixel 0 of row 0 becomes white
    });
    ICONINFO info{TRUE, 3, 4, mask, nullptr};
    HICON icon = CreateIconIndirect(&info);
    ASSERT_NE(icon, nullptr);
    Canvas canvas(2, 2, kBlue);
    DrawIconEx(canvas.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(canvas.at(0, 0), kWhite);
    EXPECT_EQ(canvas.at(1, 0), kBlue);
    EXPECT_EQ(canvas.at(0, 1), kBlack);

    ICONINFO back;
    ASSERT_TRUE(GetIconInfo(icon, &back));
    EXPECT_EQ(back.xHotspot, 3u);
    EXPECT_EQ(back.hbmColor, nullptr);
    EXPECT_NE(back.hbmMask, mask);
    EXPECT_TRUE(DeleteObject(back.hbmMask));
    EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(icon)));  // icons go with DestroyIcon
    DestroyIcon(icon);
    DeleteObject(mask);
}
