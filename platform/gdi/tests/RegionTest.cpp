// Regions, clipping, and contexts that paint into a window's back buffer at an offset.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/PngDump.h"
#include "platform/gdi/tests/GdiTestSupport.h"

using namespace gditest;
using platform::gdi::Region;

namespace {

// Region data holding the given rectangles.
std::vector<std::uint8_t> regionData(const std::vector<RECT>& rects) {
    // The header and the rectangles lie one after the other in a single byte buffer. They are
    // copied in with memcpy, so the vector can stay one of plain bytes.
    std::vector<std::uint8_t> data(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    RGNDATAHEADER header;
    header.dwSize = sizeof header;
    header.iType = RDH_RECTANGLES;
    header.nCount = static_cast<DWORD>(rects.size());
    header.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
    std::memcpy(data.data(), &header, sizeof header);
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!rects.empty()) std::memcpy(data.data() + sizeof header, rects.data(), rects.size() * sizeof(RECT));
    return data;
}

// A window back buffer of 40 x 30 and a context of a child window at (10, 5) of 20 x 10, of
// which the part right of x = 25 (of the buffer) is covered by a sibling.
struct CoveredChild {
    // Must stay declared before dc: members are initialised in this order and dc is made from the
    // buffer. If the buffer is null, dc becomes null too, and the tests assert on that. The struct
    // has no destructor that frees the context, so each test deletes it.
    std::shared_ptr<platform::gdi::Bitmap> buffer = platform::gdi::Bitmap::create(40, 30, false);
    HDC dc = buffer ? platform::gdi::createSurfaceDC(buffer, POINT{10, 5}, SIZE{20, 10}, &kVisible) : nullptr;
    // Given in buffer coordinates. Less the origin (10, 5), this leaves columns 0 to 14 and rows 0
    // to 9 of the child.
    static inline const Region kVisible{RECT{10, 5, 25, 15}};
};

}  // namespace

TEST(Regions, CombineModes) {
    struct Case {
        const char* name;
        int mode;
        int complexity;
        RECT box;
        int area;
    };
    // a = (0,0)-(10,10), b = (5,5)-(15,15)
    const Case cases[] = {
        {"and", RGN_AND, SIMPLEREGION, {5, 5, 10, 10}, 25},
        {"or", RGN_OR, COMPLEXREGION, {0, 0, 15, 15}, 175},
        {"xor", RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}, 150},
        {"diff", RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}, 75},
        {"copy", RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}, 100},
    };
    // The squares have 100 pixels each and share 25, so or gives 100 + 100 - 25 = 175, xor 150 and
    // diff 75.
    for (const Case& c : cases) {
        HRGN a = CreateRectRgn(0, 0, 10, 10);
        HRGN b = CreateRectRgn(5, 5, 15, 15);
        // CombineRgn writes into a region that already exists, so an empty one is made first.
        HRGN result = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(CombineRgn(result, a, b, c.mode), c.complexity) << c.name;
        RECT box;
        EXPECT_EQ(GetRgnBox(result, &box), c.complexity) << c.name;
        EXPECT_EQ(box, c.box) << c.name;
        int area = 0;
        // Counts the points inside, from one pixel before the largest box to the first one past
        // it, so a region that is too large changes the sum as well.
        for (int y = -1; y < 16; ++y) {
            for (int x = -1; x < 16; ++x) area += PtInRegion(result, x, y);
        }
        EXPECT_EQ(area, c.area) << c.name;
        for (HRGN r : {a, b, result}) DeleteObject(r);
    }
}

TEST(Regions, EdgesAreRightAndBottomExclusive) {
    HRGN r = CreateRectRgn(2, 3, 6, 8);
    EXPECT_TRUE(PtInRegion(r, 2, 3));
    EXPECT_TRUE(PtInRegion(r, 5, 7));
    EXPECT_FALSE(PtInRegion(r, 6, 7));
    EXPECT_FALSE(PtInRegion(r, 5, 8));
    // Moves (2, 3)-(6, 8) to (12, 0)-(16, 5).
    EXPECT_EQ(OffsetRgn(r, 10, -3), SIMPLEREGION);
    EXPECT_TRUE(PtInRegion(r, 12, 0));
    const RECT probe{0, 0, 12, 1};
    // The probe ends before column 12, where the region begins. Touching edges share no pixel.
    EXPECT_FALSE(RectInRegion(r, &probe));
    // Left equals right, so the region is empty in spite of its height.
    HRGN empty = CreateRectRgn(5, 5, 5, 9);
    // Filled with ones beforehand, so the zeros compared below must have been written by
    // GetRgnBox.
    RECT box{1, 1, 1, 1};
    EXPECT_EQ(GetRgnBox(empty, &box), NULLREGION);
    EXPECT_EQ(box, RECT{});
    DeleteObject(r);
    DeleteObject(empty);
}

TEST(Regions, RegionDataRoundTripsAndIsBoundsChecked) {
    // Row 0 has a gap at columns 2 and 3, and row 1 closes it. That makes (3, 0) lie outside and
    // (3, 1) inside.
    const std::vector<RECT> rects = {{0, 0, 2, 1}, {4, 0, 6, 1}, {0, 1, 6, 2}};
    std::vector<std::uint8_t> data = regionData(rects);
    HRGN r = ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()),
                             reinterpret_cast<const RGNDATA*>(data.data()));
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(PtInRegion(r, 5, 0));
    EXPECT_FALSE(PtInRegion(r, 3, 0));
    EXPECT_TRUE(PtInRegion(r, 3, 1));

    // Without a buffer the call only returns the number of bytes it needs; the second call fills a
    // buffer of that size.
    const DWORD needed = GetRegionData(r, 0, nullptr);
    std::vector<std::uint8_t> out(needed);
    ASSERT_EQ(GetRegionData(r, needed, reinterpret_cast<RGNDATA*>(out.data())), needed);
    HRGN copy = ExtCreateRegion(nullptr, needed, reinterpret_cast<const RGNDATA*>(out.data()));
    // The regions are compared, not the bytes, because the same area can be cut into rectangles in
    // more than one way.
    EXPECT_TRUE(EqualRgn(r, copy));

    // A count larger than the data given is refused, not read past.
    EXPECT_EQ(ExtCreateRegion(nullptr, static_cast<DWORD>(data.size() - 1),
                              reinterpret_cast<const RGNDATA*>(data.data())),
              nullptr);
    // dwSize takes the first four bytes, so byte 4 is the lowest byte of iType on a little-endian
    // machine.
    data[4] = 2;  // not RDH_RECTANGLES
    EXPECT_EQ(ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()),
                              reinterpret_cast<const RGNDATA*>(data.data())),
              nullptr);
    DeleteObject(r);
    DeleteObject(copy);
}

TEST(Clipping, ClipRegionLimitsDrawingAndIsCopied) {
    Canvas canvas(10, 10);
    HRGN clip = CreateRectRgn(2, 2, 5, 5);
    EXPECT_EQ(SelectClipRgn(canvas.dc(), clip), SIMPLEREGION);
    DeleteObject(clip);  // the context keeps its own copy
    // Reaches only the 3 x 3 square of the clip. The rest stays white, as paintedBox confirms once
    // the clip is gone.
    canvas.clear(kRed);
    EXPECT_EQ(GetPixel(canvas.dc(), 0, 0), CLR_INVALID);  // reading is clipped too
    RECT box;
    EXPECT_EQ(GetClipBox(canvas.dc(), &box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{2, 2, 5, 5}));
    // Taking out the middle pixel leaves a ring, which is no longer a single rectangle.
    EXPECT_EQ(ExcludeClipRect(canvas.dc(), 3, 3, 4, 4), COMPLEXREGION);
    // Blue covers the ring, while (3, 3) keeps the red from before and so proves the hole.
    canvas.clear(kBlue);

    HRGN current = CreateRectRgn(0, 0, 0, 0);
    // Returns 1 when a clip region is set and copies it into the region passed; 0 means that none
    // is set.
    EXPECT_EQ(GetClipRgn(canvas.dc(), current), 1);
    EXPECT_FALSE(PtInRegion(current, 3, 3));
    EXPECT_EQ(SelectClipRgn(canvas.dc(), nullptr), SIMPLEREGION);
    EXPECT_EQ(GetClipRgn(canvas.dc(), current), 0);
    EXPECT_EQ(canvas.at(3, 3), kRed);
    EXPECT_EQ(canvas.at(2, 2), kBlue);
    EXPECT_EQ(canvas.paintedBox(), (RECT{2, 2, 5, 5}));
    DeleteObject(current);
    // With no clip region set, the rectangle is cut against the whole 10 x 10 surface, which
    // leaves (8, 8)-(10, 10).
    EXPECT_EQ(IntersectClipRect(canvas.dc(), 8, 8, 20, 20), SIMPLEREGION);
    canvas.clear(kGreen);
    EXPECT_EQ(canvas.at(9, 9), kGreen);
    EXPECT_EQ(canvas.at(7, 9), CLR_INVALID);
    SelectClipRgn(canvas.dc(), nullptr);
    // The same pixel read as CLR_INVALID a moment ago. With the clip gone it shows the white that
    // no fill reached.
    EXPECT_EQ(canvas.at(7, 9), kWhite);
}

TEST(Clipping, ComplexClipCutsLinesAndBlits) {
    Canvas canvas(12, 4);
    std::vector<std::uint8_t> data = regionData({{0, 0, 3, 4}, {6, 0, 9, 4}});
    HRGN clip = ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()),
                                reinterpret_cast<const RGNDATA*>(data.data()));
    SelectClipRgn(canvas.dc(), clip);
    DeleteObject(clip);
    MoveToEx(canvas.dc(), 0, 1, nullptr);
    LineTo(canvas.dc(), 12, 1);
    // Under the clip, the columns outside the two strips, 3 to 5 and 9 to 11, read as CLR_INVALID
    // whatever was drawn.
    for (int x = 0; x < 12; ++x) EXPECT_EQ(canvas.at(x, 1) == CLR_INVALID, (x >= 3 && x < 6) || x >= 9) << x;
    // BLACKNESS uses no source pixels, so the source context may be null.
    BitBlt(canvas.dc(), 0, 2, 12, 1, nullptr, 0, 0, BLACKNESS);
    SelectClipRgn(canvas.dc(), nullptr);
    // Only now, without the clip, do the pixels show what the line really painted: columns 0 to 2
    // and 6 to 8.
    for (int x = 0; x < 12; ++x) EXPECT_EQ(canvas.at(x, 1) == kBlack, x < 3 || (x >= 6 && x < 9)) << x;
    EXPECT_EQ(canvas.at(4, 2), kWhite);
    EXPECT_EQ(canvas.at(7, 2), kBlack);
}

TEST(Clipping, RectVisibleTellsWhetherARectangleMeetsTheClip) {
    // The covered child, clipped further to two rectangles with a gap between.
    const CoveredChild covered;
    const HDC child = covered.dc;
    ASSERT_NE(child, nullptr);
    const RECT corner{0, 0, 1, 1};
    EXPECT_TRUE(RectVisible(child, &corner));  // no clip region: all that shows
    // In the child's coordinates. Together with the visible region this leaves columns 0 to 3 and
    // 8 to 14, although the second rectangle goes on to 19.
    std::vector<std::uint8_t> data = regionData({{0, 0, 4, 10}, {8, 0, 20, 10}});
    HRGN clip = ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), reinterpret_cast<const RGNDATA*>(data.data()));
    SelectClipRgn(child, clip);
    DeleteObject(clip);

    const struct {
        RECT rect;
        BOOL visible;
    } cases[] = {
        {{1, 1, 3, 3}, TRUE},      // inside the first rectangle
        {{5, 1, 7, 9}, FALSE},     // in the gap
        {{3, 1, 9, 2}, TRUE},      // over the gap into both
        {{4, 0, 8, 10}, FALSE},    // the gap exactly: edges are right-exclusive
        {{7, 0, 9, 1}, TRUE},      // one pixel of the second
        {{16, 0, 18, 5}, FALSE},   // clipped in, but under the sibling
        {{0, 10, 20, 12}, FALSE},  // below the window
        {{-5, -5, 0, 0}, FALSE},   // above and left of it
        {{3, 3, 1, 1}, TRUE},      // edges in any order
        {{2, 2, 2, 5}, FALSE},     // empty
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom);
        EXPECT_EQ(RectVisible(child, &c.rect), c.visible);
    }
    EXPECT_FALSE(RectVisible(child, nullptr));
    // Deleted here and not at the end, because the last check needs a handle whose context no
    // longer exists.
    DeleteDC(child);
    EXPECT_FALSE(RectVisible(child, &corner));  // a context that is gone
}

TEST(SurfaceContexts, DrawAtTheirOriginInsideTheirVisibleRegion) {
    const CoveredChild covered;
    const std::shared_ptr<platform::gdi::Bitmap>& buffer = covered.buffer;
    const HDC child = covered.dc;
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(SetPixel(child, 0, 0, kRed), kRed);
    // The child's (0, 0) is column 10 of row 5 in the buffer. Buffer pixels keep red in the third
    // byte, unlike a COLORREF, which has it in the lowest; the AND removes the top byte from the
    // comparison.
    EXPECT_EQ(buffer->row(5)[10] & 0x00FFFFFF, 0x00FF0000u);
    // Column 16 is buffer column 26, and the visible part ends before 25.
    EXPECT_FALSE(SetPixelV(child, 16, 0, kRed));  // under the sibling
    EXPECT_FALSE(SetPixelV(child, -1, 0, kRed));  // outside the child
    RECT box;
    EXPECT_EQ(GetClipBox(child, &box), SIMPLEREGION);
    // The box comes back in the child's coordinates: 10 to 25 in the buffer is 0 to 15 here.
    EXPECT_EQ(box, (RECT{0, 0, 15, 10}));
    HBRUSH green = CreateSolidBrush(kGreen);
    const RECT everything{-100, -100, 100, 100};
    FillRect(child, &everything, green);
    DeleteObject(green);
    // Row 14, column 24 is the last visible pixel. Column 25 and row 4 lie just outside and must
    // still be zero after a fill far larger than the child.
    EXPECT_EQ(buffer->row(14)[24] & 0x00FFFFFF, 0x0000FF00u);
    EXPECT_EQ(buffer->row(14)[25] & 0x00FFFFFF, 0u);
    EXPECT_EQ(buffer->row(4)[10] & 0x00FFFFFF, 0u);
    // The window system moves the sibling away.
    EXPECT_TRUE(platform::gdi::setSurfaceVisibleRegion(child, Region(RECT{10, 5, 30, 15})));
    EXPECT_TRUE(SetPixelV(child, 16, 0, kRed));
    HBITMAP other = CreateCompatibleBitmap(nullptr, 2, 2);
    EXPECT_EQ(SelectObject(child, other), nullptr);  // only memory contexts select bitmaps
    DeleteObject(other);

    const std::string path = tempPath("child.png");
    ASSERT_TRUE(platform::gdi::writePng(child, path));
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    // The picture has the child's size of 20 x 10, not the buffer's 40 x 30.
    EXPECT_EQ(cairo_image_surface_get_width(png), 20);
    EXPECT_EQ(cairo_image_surface_get_height(png), 10);
    cairo_surface_destroy(png);
    std::remove(path.c_str());
    DeleteDC(child);
}
