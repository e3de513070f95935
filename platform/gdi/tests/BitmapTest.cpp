// Bitmaps, DIB sections, selection into contexts and the DIB transfers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gdi/tests/GdiTestSupport.h"
#include "platform/runtime/tests/MemoryPeak.h"

using namespace gditest;

namespace {

// A BITMAPINFO with room for a 256-entry colour table.
struct DibInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];

    DibInfo(int width, int height, int bitCount) {
        header.biSize = sizeof(BITMAPINFOHEADER);
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = static_cast<WORD>(bitCount);
        header.biCompression = BI_RGB;
    }
    BITMAPINFO* get() { return reinterpret_cast<BITMAPINFO*>(this); }
};

BITMAP describe(HBITMAP bitmap) {
    BITMAP bm;
    EXPECT_EQ(GetObject(bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
    return bm;
}

std::uint32_t bgra(COLORREF c, std::uint8_t alpha = 0xFF) {
    return (static_cast<std::uint32_t>(alpha) << 24) | (GetRValue(c) << 16) | (GetGValue(c) << 8) |
           GetBValue(c);
}

}  // namespace

TEST(Bitmaps, CompatibleBitmapsFollowTheContext) {
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP fromFreshContext = CreateCompatibleBitmap(memory, 8, 8);  // shows the 1x1 mono bitmap
    HBITMAP fromScreen = CreateCompatibleBitmap(nullptr, 8, 8);
    HBITMAP empty = CreateCompatibleBitmap(nullptr, 0, 5);
    EXPECT_EQ(describe(fromFreshContext).bmBitsPixel, 1);
    EXPECT_EQ(describe(fromFreshContext).bmWidthBytes, 2);  // rows padded to 16 bits
    EXPECT_EQ(describe(fromScreen).bmBitsPixel, 32);
    EXPECT_EQ(describe(fromScreen).bmWidthBytes, 32);
    EXPECT_EQ(describe(fromScreen).bmBits, nullptr);
    const BITMAP one = describe(empty);
    EXPECT_EQ(one.bmWidth, 1);
    EXPECT_EQ(one.bmHeight, 1);
    EXPECT_EQ(one.bmBitsPixel, 1);
    for (HBITMAP b : {fromFreshContext, fromScreen, empty}) EXPECT_TRUE(DeleteObject(b));
    DeleteDC(memory);
}

TEST(Bitmaps, SelectionRestoresAndGuardsTheBitmap) {
    HDC a = CreateCompatibleDC(nullptr);
    HDC b = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 4, 4);
    HBITMAP original = SelectObject(a, bitmap);
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(GetCurrentObject(a, OBJ_BITMAP), reinterpret_cast<HGDIOBJ>(bitmap));
    EXPECT_EQ(SelectObject(b, bitmap), nullptr);  // one context at a time
    EXPECT_FALSE(DeleteObject(bitmap));           // not while selected
    EXPECT_EQ(SelectObject(a, original), bitmap);
    EXPECT_NE(SelectObject(b, bitmap), nullptr);  // free again
    DeleteDC(b);                                  // deleting the context lets it go
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_EQ(SelectObject(a, bitmap), nullptr);  // stale handle
    EXPECT_EQ(GetObject(bitmap, sizeof(BITMAP), nullptr), 0);
    DeleteDC(a);
    EXPECT_FALSE(DeleteDC(a));
}

TEST(Bitmaps, ObjectDescriptions) {
    HPEN pen = CreatePen(PS_INSIDEFRAME, 3, kRed);
    LOGPEN lp;
    ASSERT_EQ(GetObject(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
    EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_INSIDEFRAME));
    EXPECT_EQ(lp.lopnWidth.x, 3);
    EXPECT_EQ(lp.lopnColor, kRed);
    HBRUSH brush = CreateSolidBrush(kBlue);
    LOGBRUSH lb;
    ASSERT_EQ(GetObject(brush, sizeof lb, &lb), static_cast<int>(sizeof lb));
    EXPECT_EQ(lb.lbColor, kBlue);
    EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(pen)), OBJ_PEN);
    EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(brush)), OBJ_BRUSH);
    DeleteObject(pen);
    DeleteObject(brush);
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));  // stock objects stay
    EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), OBJ_BRUSH);
}

TEST(DibSections, BottomUpRowZeroIsTheLastRowOfTheImage) {
    DibInfo info(3, 4, 32);
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    ASSERT_NE(bits, nullptr);
    auto* pixels = static_cast<std::uint32_t*>(bits);
    pixels[0] = bgra(kRed);           // memory row 0, column 0
    pixels[3 * 3 + 2] = bgra(kBlue);  // memory row 3 (the top row), column 2

    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP old = SelectObject(dc, dib);
    EXPECT_EQ(GetPixel(dc, 0, 3), kRed);
    EXPECT_EQ(GetPixel(dc, 2, 0), kBlue);
    // Drawing reaches the same memory: the top-left pixel is in the last memory row.
    SetPixelV(dc, 0, 0, kGreen);
    EXPECT_EQ(pixels[3 * 3] & 0x00FFFFFF, bgra(kGreen) & 0x00FFFFFF);
    const RECT bottomRows{1, 2, 3, 4};
    FillRect(dc, &bottomRows, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(pixels[1], 0xFFFFFFFFu);      // memory row 0 is image row 3
    EXPECT_EQ(pixels[3 + 2], 0xFFFFFFFFu);  // memory row 1 is image row 2
    EXPECT_EQ(pixels[6 + 1], 0u);           // image row 1 untouched

    DIBSECTION ds;
    ASSERT_EQ(GetObject(dib, sizeof ds, &ds), static_cast<int>(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmBits, bits);
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 12);
    EXPECT_EQ(ds.dsBmih.biHeight, 4);
    EXPECT_EQ(ds.dsBmih.biSizeImage, 48u);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(dib);
}

TEST(DibSections, TopDownRowZeroIsTheFirstRow) {
    DibInfo info(2, -2, 32);
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    static_cast<std::uint32_t*>(bits)[1] = bgra(kRed);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP old = SelectObject(dc, dib);
    EXPECT_EQ(GetPixel(dc, 1, 0), kRed);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(dib);
}

TEST(DibSections, TwentyFourBitSectionsSeeBothWays) {
    DibInfo info(5, 2, 24);  // rows of 15 bytes padded to 16
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    auto* bytes = static_cast<std::uint8_t*>(bits);
    bytes[16 + 4 * 3 + 2] = 200;  // memory row 1 (top), column 4, red
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP old = SelectObject(dc, dib);
    EXPECT_EQ(GetPixel(dc, 4, 0), RGB(200, 0, 0));
    const RECT r{0, 1, 1, 2};
    FillRect(dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(bytes[0], 255);  // memory row 0 (bottom), column 0, blue
    EXPECT_EQ(bytes[2], 255);
    EXPECT_EQ(bytes[15], 0);  // padding untouched
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(dib);
}

TEST(DibSections, RefusedLayouts) {
    struct Case {
        const char* name;
        int width, height, bitCount;
        DWORD compression;
        DWORD headerSize;
    };
    const Case cases[] = {
        {"8 bits", 4, 4, 8, BI_RGB, 40},       {"zero width", 0, 4, 32, BI_RGB, 40},
        {"zero height", 4, 0, 32, BI_RGB, 40}, {"too wide", 40000, 1, 32, BI_RGB, 40},
        {"compressed", 4, 4, 32, 1, 40},       {"old header", 4, 4, 32, BI_RGB, 12},
    };
    for (const Case& c : cases) {
        DibInfo info(c.width, c.height, c.bitCount);
        info.header.biCompression = c.compression;
        info.header.biSize = c.headerSize;
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr)
            << c.name;
        EXPECT_EQ(bits, nullptr) << c.name;
    }
}

TEST(DibTransfers, QueryThenReadRowsInEitherOrder) {
    Canvas canvas(3, 2);
    SetPixelV(canvas.dc(), 0, 0, kRed);   // top row
    SetPixelV(canvas.dc(), 2, 1, kBlue);  // bottom row
    DibInfo info(0, 0, 0);
    ASSERT_NE(GetDIBits(canvas.dc(), canvas.bitmap(), 0, 0, nullptr, info.get(), DIB_RGB_COLORS), 0);
    EXPECT_EQ(info.header.biWidth, 3);
    EXPECT_EQ(info.header.biHeight, 2);
    EXPECT_EQ(info.header.biBitCount, 32);
    EXPECT_EQ(info.header.biSizeImage, 24u);

    std::vector<std::uint32_t> pixels(6);
    EXPECT_EQ(GetDIBits(canvas.dc(), canvas.bitmap(), 0, 2, pixels.data(), info.get(), DIB_RGB_COLORS), 2);
    EXPECT_EQ(pixels[2] & 0x00FFFFFF, bgra(kBlue) & 0x00FFFFFF);  // bottom row first
    EXPECT_EQ(pixels[3] & 0x00FFFFFF, bgra(kRed) & 0x00FFFFFF);
    info.header.biHeight = -2;
    EXPECT_EQ(GetDIBits(canvas.dc(), canvas.bitmap(), 0, 2, pixels.data(), info.get(), DIB_RGB_COLORS), 2);
    EXPECT_EQ(pixels[0] & 0x00FFFFFF, bgra(kRed) & 0x00FFFFFF);  // top row first

    DibInfo rgb(3, 2, 24);
    std::vector<std::uint8_t> bytes(2 * 12, 0xEE);
    EXPECT_EQ(GetDIBits(canvas.dc(), canvas.bitmap(), 0, 2, bytes.data(), rgb.get(), DIB_RGB_COLORS), 2);
    EXPECT_EQ(bytes[6], 255);  // bottom row, column 2: blue
    EXPECT_EQ(bytes[8], 0);
    EXPECT_EQ(bytes[9], 0);         // padding written as zero
    EXPECT_EQ(bytes[12 + 2], 255);  // top row, column 0: red
}

TEST(DibTransfers, MonochromeMaskReadsAsOneBitRows) {
    HBITMAP mask = CreateBitmap(10, 2, 1, 1, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP old = SelectObject(dc, mask);
    SetPixelV(dc, 0, 1, kWhite);  // bottom row, first pixel
    SetPixelV(dc, 9, 1, kWhite);
    DibInfo info(10, 2, 1);
    std::vector<std::uint8_t> rows(8, 0xAA);
    EXPECT_EQ(GetDIBits(dc, mask, 0, 2, rows.data(), info.get(), DIB_RGB_COLORS), 2);
    EXPECT_EQ(rows[0], 0x80);
    EXPECT_EQ(rows[1], 0x40);
    EXPECT_EQ(rows[4], 0x00);
    EXPECT_EQ(info.colors[1].rgbRed, 255);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(mask);
}

TEST(DibTransfers, WritesFromEveryDepth) {
    struct Case {
        const char* name;
        int bitCount;
        std::vector<std::uint8_t> row;  // one bottom-up row of 4 pixels, padded
        COLORREF expected[4];
    };
    const Case cases[] = {
        {"1 bit through the table", 1, {0xA0, 0, 0, 0}, {kRed, kBlue, kRed, kBlue}},
        {"4 bits through the table", 4, {0x10, 0x23, 0, 0}, {kRed, kBlue, kGreen, kBlack}},
        {"8 bits through the table", 8, {1, 0, 2, 3}, {kRed, kBlue, kGreen, kBlack}},
        {"16 bits 5-5-5",
         16,
         {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F},
         {kRed, kGreen, kBlue, kWhite}},
        {"24 bits", 24, {0, 0, 255, 0, 255, 0, 255, 0, 0, 1, 2, 3}, {kRed, kGreen, kBlue, RGB(3, 2, 1)}},
    };
    for (const Case& c : cases) {
        Canvas canvas(4, 1);
        DibInfo info(4, 1, c.bitCount);
        info.colors[0] = RGBQUAD{255, 0, 0, 0};  // blue
        info.colors[1] = RGBQUAD{0, 0, 255, 0};  // red
        info.colors[2] = RGBQUAD{0, 255, 0, 0};  // green
        info.colors[3] = RGBQUAD{0, 0, 0, 0};    // black
        if (c.bitCount == 1) info.colors[0] = RGBQUAD{255, 0, 0, 0};
        EXPECT_EQ(SetDIBits(canvas.dc(), canvas.bitmap(), 0, 1, c.row.data(), info.get(), DIB_RGB_COLORS), 1)
            << c.name;
        for (int x = 0; x < 4; ++x) EXPECT_EQ(canvas.at(x, 0), c.expected[x]) << c.name << " pixel " << x;
    }
}

TEST(DibTransfers, SetDIBitsToDeviceTakesTheSourceRectangleFromTheBottom) {
    // A bottom-up 2 x 3 DIB: memory rows are (bottom) red, green, blue (top).
    const std::uint32_t bits[6] = {bgra(kRed),   bgra(kRed),  bgra(kGreen),
                                   bgra(kGreen), bgra(kBlue), bgra(kBlue)};
    DibInfo info(2, 3, 32);
    Canvas canvas(6, 6);
    EXPECT_EQ(SetDIBitsToDevice(canvas.dc(), 1, 1, 2, 3, 0, 0, 0, 3, bits, info.get(), DIB_RGB_COLORS), 3);
    EXPECT_EQ(canvas.at(1, 1), kBlue);
    EXPECT_EQ(canvas.at(2, 2), kGreen);
    EXPECT_EQ(canvas.at(1, 3), kRed);
    EXPECT_EQ(canvas.at(1, 4), kWhite);
    // The lower two scan lines (ySrc 0, height 2) at (4, 0).
    SetDIBitsToDevice(canvas.dc(), 4, 0, 1, 2, 0, 0, 0, 3, bits, info.get(), DIB_RGB_COLORS);
    EXPECT_EQ(canvas.at(4, 0), kGreen);
    EXPECT_EQ(canvas.at(4, 1), kRed);
}

TEST(DibTransfers, CreateDIBitmapFillsFromTheDib) {
    const std::uint8_t rows[8] = {0, 0, 255, 0, 0, 0, 0, 0};  // 1 x 2, 24 bits: bottom red, top black
    DibInfo info(1, 2, 24);
    HBITMAP bitmap = CreateDIBitmap(nullptr, &info.header, CBM_INIT, rows, info.get(), DIB_RGB_COLORS);
    ASSERT_NE(bitmap, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP old = SelectObject(dc, bitmap);
    EXPECT_EQ(GetPixel(dc, 0, 1), kRed);
    EXPECT_EQ(GetPixel(dc, 0, 0), kBlack);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

// Heights from a file's header at and beyond the longest side, the most negative one among them
// (whose negation does not fit 32 bits): a bitmap is made only within the side, and a query of
// such a format answers with the bitmap's own height.
TEST(DibTransfers, HeightsBeyondTheLongestSideAreRefused) {
    const struct {
        LONG height;
        bool made;
    } cases[] = {
        {INT32_MIN, false}, {-32768, false}, {32768, false}, {INT32_MAX, false}, {-32767, true}, {32767, true},
    };
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP small = CreateCompatibleBitmap(dc, 2, 3);
    for (const auto& c : cases) {
        DibInfo info(1, c.height, 32);
        HBITMAP made = CreateDIBitmap(nullptr, &info.header, 0, nullptr, nullptr, DIB_RGB_COLORS);
        EXPECT_EQ(made != nullptr, c.made) << "CreateDIBitmap, height " << c.height;
        if (made) {
            EXPECT_EQ(describe(made).bmHeight, 32767);
            DeleteObject(made);
        }
        void* bits = nullptr;
        HBITMAP section = CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
        EXPECT_EQ(section != nullptr, c.made) << "CreateDIBSection, height " << c.height;
        EXPECT_EQ(bits != nullptr, c.made) << c.height;
        if (section) DeleteObject(section);
        EXPECT_EQ(GetDIBits(dc, small, 0, 0, nullptr, info.get(), DIB_RGB_COLORS), 3) << c.height;

        // Without a width CreateDIBitmap makes the empty bitmap, as CreateCompatibleBitmap does,
        // but not for a height beyond the side.
        info.header.biWidth = 0;
        made = CreateDIBitmap(nullptr, &info.header, 0, nullptr, nullptr, DIB_RGB_COLORS);
        EXPECT_EQ(made != nullptr, c.made) << "CreateDIBitmap without a width, height " << c.height;
        if (made) {
            EXPECT_EQ(describe(made).bmWidth, 1);
            DeleteObject(made);
        }
    }
    DeleteObject(small);
    DeleteDC(dc);
}

namespace {

// Every call that makes a bitmap, for 1000 columns of `height` rows (bottom-up and top-down DIBs
// of 24 and 32 bits).
std::vector<HBITMAP> bitmapsOfEveryKind(LONG height) {
    std::vector<HBITMAP> made = {CreateCompatibleBitmap(nullptr, 1000, static_cast<int>(height))};
    for (const LONG rows : {height, -height}) {
        for (const int bitCount : {24, 32}) {
            DibInfo info(1000, rows, bitCount);
            made.push_back(CreateDIBitmap(nullptr, &info.header, 0, nullptr, nullptr, DIB_RGB_COLORS));
            void* bits = nullptr;
            made.push_back(CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0));
        }
    }
    return made;
}

// Whether every call refuses a bitmap one row taller than the longest side within `bound` bytes
// of memory; problems are written to the standard error.
bool tooTallRefusedWithin(std::uint64_t bound) {
    // The warm-up: the same calls within the side, on a few rows.
    for (HBITMAP bitmap : bitmapsOfEveryKind(4)) DeleteObject(bitmap);
    std::vector<HBITMAP> made;
    const std::uint64_t growth = platform::testing::peakGrowthOf([&] { made = bitmapsOfEveryKind(32768); });
    bool refused = true;
    for (std::size_t i = 0; i < made.size(); ++i) {
        if (made[i] == nullptr) continue;
        std::fprintf(stderr, "call %zu made a bitmap\n", i);
        refused = false;
    }
    if (growth > bound)
        std::fprintf(stderr, "%llu bytes asked for\n", static_cast<unsigned long long>(growth));
    return refused && growth <= bound;
}

}  // namespace

// A bitmap one row taller than the longest side is refused before its pixels are allocated (the
// drawing library refuses it too, but only once it has been given the memory), whichever call
// makes it: 1000 columns of 32768 rows would take 131 MB.
TEST(DibTransfersDeathTest, SizesJustPastTheLongestSideAreRefusedBeforeTheirPixelsAreAllocated) {
    // A fresh process, whose peak address space only the test itself has raised.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(tooTallRefusedWithin(32u << 20) ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(Contexts, DeviceCapsOfTheScreen) {
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
    EXPECT_EQ(SetBkMode(dc, 3), OPAQUE);  // any mode is kept; all but OPAQUE draw transparently
    EXPECT_EQ(GetBkMode(dc), 3);
    EXPECT_EQ(SetStretchBltMode(dc, HALFTONE), BLACKONWHITE);
    EXPECT_EQ(SetStretchBltMode(dc, 9), 0);
    DeleteDC(dc);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 0);
}

TEST(Contexts, CreatingAndDeletingLeaksNothing) {
    const std::size_t before = platform::gdi::liveObjectCount();
    for (int i = 0; i < 20; ++i) {
        Canvas canvas(16, 16);
        DibInfo info(8, 8, 32);
        void* bits = nullptr;
        HBITMAP dib = CreateDIBSection(canvas.dc(), info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
        DeleteObject(dib);
    }
    EXPECT_EQ(platform::gdi::liveObjectCount(), before);
}
