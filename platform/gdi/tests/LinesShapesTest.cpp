// Lines, shapes, pixels, edges and gradients at the pixel level.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>

#include "platform/gdi/tests/GdiTestSupport.h"

using namespace gditest;
using Points = std::set<std::pair<int, int>>;

namespace {

// Draws lines, shapes, edges and gradients on small canvases and compares the pixels with
// coordinates worked out by hand or by a formula. drawLine returns the set of pixels a black pen
// painted and row builds an expected horizontal run, so a line is checked by comparing two sets,
// which catches stray pixels as well as missing ones. A pen or brush has to be selected before the
// call that uses it, and MoveToEx sets the point from which LineTo starts. The last tests turn to
// the objects themselves: what stays alive after drawing, what a deleted pen still does, and how
// colour values translate.
Points drawLine(int x1, int y1, int x2, int y2, int width = 1) {
    Canvas canvas(24, 24);
    Selected pen(canvas.dc(), CreatePen(PS_SOLID, width, kBlack));
    MoveToEx(canvas.dc(), x1, y1, nullptr);
    LineTo(canvas.dc(), x2, y2);
    return canvas.painted();
}

Points row(int y, int from, int to) {  // x = from..to inclusive, either direction
    Points points;
    for (int x = std::min(from, to); x <= std::max(from, to); ++x) points.insert({x, y});
    return points;
}

}  // namespace

TEST(Lines, OnePixelLinesLeaveOutTheirEndPoint) {
    struct Case {
        const char* name;
        int x1, y1, x2, y2;
        Points expected;
    };
    // In the last case y rises by a quarter per column. At x = 2 the ideal line is at 0.5, which
    // rounds away from the start to 1, so the four pixels lie on rows 0, 0, 1, 1.
    const Case cases[] = {
        {"left to right paints 2..9", 2, 5, 10, 5, row(5, 2, 9)},
        {"right to left paints 10 down to 3", 10, 5, 2, 5, row(5, 3, 10)},
        {"start equal to end paints nothing", 4, 4, 4, 4, {}},
        {"vertical downwards", 3, 1, 3, 4, {{3, 1}, {3, 2}, {3, 3}}},
        {"diagonal", 0, 0, 4, 4, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"diagonal backwards", 4, 4, 0, 0, {{4, 4}, {3, 3}, {2, 2}, {1, 1}}},
        {"shallow slope steps at the half", 0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(drawLine(c.x1, c.y1, c.x2, c.y2), c.expected) << c.name;
    }
}

// Every step of a one-pixel line rounds the minor coordinate of the ideal line to the nearest
// pixel, halves away from the start, for lines in every direction, partly or wholly clipped by
// a rectangle or by one with a hole.
TEST(Lines, OnePixelLinesStepWhereTheIdealLineCrossesAHalfPixel) {
    // Computes a / b rounded to the nearest whole number, halves upwards, in integers only. For a
    // = 2 and b = 4 it gives (4 + 4) / 8 = 1, for a = 1 it gives 6 / 8 = 0. It needs a >= 0 and b
    // > 0, so the caller passes absolute distances and puts the sign back afterwards.
    const auto rounded = [](std::int64_t a, std::int64_t b) { return (2 * a + b) / (2 * b); };
    const RECT box{5, 7, 33, 31}, hole{12, 14, 20, 22};
    // The fixed seed makes the lines the same on every run with the same standard library.
    std::mt19937 random(4);
    // The range goes past the 40 x 40 canvas on every side, so lines enter, leave, cross or miss
    // it.
    std::uniform_int_distribution<int> coordinate(-30, 70);
    for (int trial = 0; trial < 600; ++trial) {
        // Every fifth line is vertical, every seventh horizontal.
        const int x1 = coordinate(random), y1 = coordinate(random);
        // Trials divisible by 35 are both vertical and horizontal: start and end coincide and
        // nothing may be painted.
        const int x2 = trial % 5 == 0 ? x1 : coordinate(random), y2 = trial % 7 == 0 ? y1 : coordinate(random);
        const int clip = trial % 3;  // none, the box, the box with a hole
        Canvas canvas(40, 40);
        if (clip > 0) IntersectClipRect(canvas.dc(), box.left, box.top, box.right, box.bottom);
        if (clip > 1) ExcludeClipRect(canvas.dc(), hole.left, hole.top, hole.right, hole.bottom);
        {
            Selected pen(canvas.dc(), CreatePen(PS_SOLID, 1, kBlack));
            MoveToEx(canvas.dc(), x1, y1, nullptr);
            LineTo(canvas.dc(), x2, y2);
        }
        // Reading is clipped just as drawing is, so the clip has to go before the pixels are
        // collected.
        SelectClipRgn(canvas.dc(), nullptr);
        const auto in = [](const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
        // The same clip expressed as plain comparisons: on the canvas, inside the box from mode 1
        // on, and outside the hole in mode 2.
        const auto visible = [&](int x, int y) {
            return in(RECT{0, 0, 40, 40}, x, y) && (clip == 0 || in(box, x, y)) && (clip < 2 || !in(hole, x, y));
        };

        Points expected;
        const int adx = std::abs(x2 - x1), ady = std::abs(y2 - y1);
        const int sx = x2 < x1 ? -1 : 1, sy = y2 < y1 ? -1 : 1;
        // The longer axis moves one pixel per step, and stopping before the maximum leaves out the
        // end point. Steps count from the unclipped start, since clipping may hide pixels but must
        // not shift the others. The divisor is the longer distance, which is above zero whenever
        // the loop runs.
        for (int i = 0; i < std::max(adx, ady); ++i) {
            const int x = adx >= ady ? x1 + sx * i : x1 + sx * static_cast<int>(rounded(std::int64_t{i} * adx, ady));
            const int y = adx >= ady ? y1 + sy * static_cast<int>(rounded(std::int64_t{i} * ady, adx)) : y1 + sy * i;
            if (visible(x, y)) expected.insert({x, y});
        }
        // Stops at the first line that differs and names its end points and clip mode, which is
        // enough to draw it alone.
        ASSERT_EQ(canvas.painted(), expected)
            << "(" << x1 << ", " << y1 << ") to (" << x2 << ", " << y2 << "), clip " << clip;
    }
}

TEST(Lines, CurrentPositionFollowsTheLine) {
    Canvas canvas(8, 8);
    POINT previous{};
    MoveToEx(canvas.dc(), 1, 1, nullptr);
    LineTo(canvas.dc(), 5, 1);
    // MoveToEx hands out the position it replaces. LineTo has left that at its end point (5, 1),
    // although it does not paint that pixel.
    MoveToEx(canvas.dc(), 0, 0, &previous);
    EXPECT_EQ(previous, (POINT{5, 1}));
}

TEST(Lines, APolylineDrawsWhatItsLinesDrawAndKeepsThePosition) {
    const POINT points[] = {{1, 1}, {12, 3}, {12, 12}, {2, 20}, {22, 20}, {5, 2}};
    for (int width : {1, 3}) {
        Canvas lines(24, 24);
        Selected linesPen(lines.dc(), CreatePen(PS_SOLID, width, kBlack));
        MoveToEx(lines.dc(), points[0].x, points[0].y, nullptr);
        // The first LineTo goes to the point where the position already is, so it must add nothing
        // that the next line does not cover as well.
        for (const POINT& p : points) LineTo(lines.dc(), p.x, p.y);

        Canvas polyline(24, 24);
        Selected polylinePen(polyline.dc(), CreatePen(PS_SOLID, width, kBlack));
        // (7, 7) is not one of the points, so a Polyline that started from the position or moved
        // it would show.
        MoveToEx(polyline.dc(), 7, 7, nullptr);
        EXPECT_TRUE(Polyline(polyline.dc(), points, 6));
        EXPECT_EQ(polyline.painted(), lines.painted()) << "width " << width;
        POINT position{};
        MoveToEx(polyline.dc(), 0, 0, &position);
        EXPECT_EQ(position, (POINT{7, 7}));
        // One point makes no line, and the call reports failure.
        EXPECT_FALSE(Polyline(polyline.dc(), points, 1));
    }
}

TEST(Lines, WidePensAreCentredWithRoundEnds) {
    // Width 2 at y = 5 covers rows 4 and 5; the round ends reach one pixel past each end.
    Points two = drawLine(4, 5, 12, 5, 2);
    for (int x = 4; x < 12; ++x) {
        EXPECT_TRUE(two.count({x, 4}) && two.count({x, 5})) << x;
    }
    // The loop before this one demands the body of the line; this one limits its extent to columns
    // 3 to 12 of the two rows. The exact shape of the round ends is left open.
    for (const auto& [x, y] : two) {
        EXPECT_TRUE(y == 4 || y == 5) << x << "," << y;
        EXPECT_GE(x, 3);
        EXPECT_LE(x, 12);
    }
    // Width 3 is centred on the line's own pixels: rows 4, 5 and 6.
    Points three = drawLine(4, 5, 12, 5, 3);
    // Starts at column 5, not 4, so the test does not depend on how the round end fills the first
    // column.
    for (int x = 5; x < 12; ++x) {
        EXPECT_TRUE(three.count({x, 4}) && three.count({x, 5}) && three.count({x, 6})) << x;
    }
    for (const auto& point : three) EXPECT_TRUE(point.second >= 4 && point.second <= 6);
    // Vertical, width 2 (the focus lines of the Windows XP look): columns 1 and 2.
    Points vertical = drawLine(2, 3, 2, 10, 2);
    for (int y = 3; y < 10; ++y) EXPECT_TRUE(vertical.count({1, y}) && vertical.count({2, y})) << y;
    for (const auto& point : vertical) EXPECT_TRUE(point.first == 1 || point.first == 2);
}

TEST(Lines, NullPenDrawsNothingAndFarLinesCostNothing) {
    Canvas canvas(16, 16);
    {
        // The block ends the null pen's selection, because the line after it has to paint with the
        // pen the context had before.
        Selected pen(canvas.dc(), CreatePen(PS_NULL, 1, kBlack));
        MoveToEx(canvas.dc(), 0, 8, nullptr);
        LineTo(canvas.dc(), 16, 8);
    }
    EXPECT_TRUE(canvas.painted().empty());
    // A line from far outside still paints exactly its visible part.
    MoveToEx(canvas.dc(), -2000000000, 3, nullptr);
    // The distance is 4000000000, more than a signed 32-bit integer holds, so the line code has to
    // work with wider numbers. Visiting every pixel from the start would also take two thousand
    // million steps before reaching the canvas.
    LineTo(canvas.dc(), 2000000000, 3);
    EXPECT_EQ(canvas.painted(), row(3, 0, 15));
}

TEST(Shapes, FrameRectPaintsTheOuterRingOnly) {
    Canvas canvas(100, 40);
    HBRUSH brush = CreateSolidBrush(kRed);
    const RECT r{0, 0, 80, 24};
    FrameRect(canvas.dc(), &r, brush);
    DeleteObject(brush);
    for (int y = 0; y < 24; ++y) {
        EXPECT_EQ(canvas.at(0, y), kRed);
        EXPECT_EQ(canvas.at(79, y), kRed);
        // Column 80 and row 24 are the rectangle's right and bottom, which are exclusive; the
        // ring's last pixels are at 79 and 23.
        EXPECT_EQ(canvas.at(80, y), kWhite);
    }
    for (int x = 0; x < 80; ++x) {
        EXPECT_EQ(canvas.at(x, 0), kRed);
        EXPECT_EQ(canvas.at(x, 23), kRed);
        EXPECT_EQ(canvas.at(x, 24), kWhite);
    }
    EXPECT_EQ(canvas.at(1, 1), kWhite);
    EXPECT_EQ(canvas.at(78, 22), kWhite);
    // Top and bottom have 80 pixels each and the sides 22 more each, as the corners are already
    // counted: 204. The total also catches pixels painted anywhere else.
    EXPECT_EQ(canvas.painted().size(), 2u * 80 + 2u * 22);
}

TEST(Shapes, RectangleOutlinesByPenKind) {
    struct Case {
        const char* name;
        int style;
        int width;
        RECT outer;  // what the outline covers
        RECT inner;  // what the brush fills
    };
    // The rectangle's edge pixels are columns 10 and 29 and rows 10 and 19. A centred pen of width
    // 3 covers 9 to 11 on the left and 28 to 30 on the right, hence an outer box from 9 to 31 and
    // an inner one from 12 to 28. An inside frame of the same width covers 10 to 12, so its fill
    // starts at 13.
    const Case cases[] = {
        {"one-pixel pen on the edge pixels", PS_SOLID, 1, {10, 10, 30, 20}, {11, 11, 29, 19}},
        {"inside frame of width 2 stays inside", PS_INSIDEFRAME, 2, {10, 10, 30, 20}, {12, 12, 28, 18}},
        {"inside frame of width 3 stays inside", PS_INSIDEFRAME, 3, {10, 10, 30, 20}, {13, 13, 27, 17}},
        {"solid width 3 is centred on the edge pixels", PS_SOLID, 3, {9, 9, 31, 21}, {12, 12, 28, 18}},
    };
    for (const Case& c : cases) {
        Canvas canvas(40, 30);
        Selected pen(canvas.dc(), CreatePen(c.style, c.width, kBlue));
        Selected brush(canvas.dc(), CreateSolidBrush(kGreen));
        Rectangle(canvas.dc(), 10, 10, 30, 20);
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                const bool inOuter =
                    x >= c.outer.left && x < c.outer.right && y >= c.outer.top && y < c.outer.bottom;
                const bool inInner =
                    x >= c.inner.left && x < c.inner.right && y >= c.inner.top && y < c.inner.bottom;
                // The inner box lies within the outer one and so has to be tested first.
                const COLORREF expected = inInner ? kGreen : inOuter ? kBlue : kWhite;
                ASSERT_EQ(canvas.at(x, y), expected) << c.name << " at " << x << "," << y;
            }
        }
    }
}

TEST(Shapes, RectangleWithoutPenFillsOnePixelLess) {
    Canvas canvas(20, 20);
    // A stock object is not ours to delete, so it is selected directly and not handed to Selected.
    SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
    Selected brush(canvas.dc(), CreateSolidBrush(kRed));
    Rectangle(canvas.dc(), 2, 2, 10, 8);
    // The right edge drops from 10 to 9 and the bottom from 8 to 7: the row and column a pen would
    // have drawn there stay empty.
    EXPECT_EQ(canvas.paintedBox(), (RECT{2, 2, 9, 7}));
}

TEST(Shapes, HollowBrushLeavesTheInside) {
    Canvas canvas(20, 20);
    SelectObject(canvas.dc(), GetStockObject(NULL_BRUSH));
    Rectangle(canvas.dc(), 2, 2, 10, 10);
    EXPECT_EQ(canvas.at(5, 5), kWhite);
    // Only the brush was replaced; the context's own black pen still draws the outline.
    EXPECT_EQ(canvas.at(2, 5), kBlack);
}

TEST(Shapes, RoundRectRoundsItsCornersAndStaysInside) {
    // Zero must give square corners, and 8 must leave the corner pixels unpainted. For 3 the
    // corner itself is not checked, only the box and the edges.
    for (int roundness : {0, 3, 8}) {
        Canvas canvas(40, 30);
        Selected pen(canvas.dc(), CreatePen(PS_INSIDEFRAME, 2, kBlue));
        Selected brush(canvas.dc(), CreateSolidBrush(kGreen));
        RoundRect(canvas.dc(), 5, 5, 35, 25, roundness, roundness);
        const RECT box = canvas.paintedBox();
        EXPECT_EQ(box, (RECT{5, 5, 35, 25})) << roundness;
        EXPECT_EQ(canvas.at(20, 5), kBlue);
        // Rows 5 and 6 are the pen of width 2 and the fill begins on row 7, so the frame lies
        // wholly inside the box.
        EXPECT_EQ(canvas.at(20, 6), kBlue);
        EXPECT_EQ(canvas.at(20, 7), kGreen);
        EXPECT_EQ(canvas.at(5, 15), kBlue);
        if (roundness == 0) {
            EXPECT_EQ(canvas.at(5, 5), kBlue);
        } else if (roundness == 8) {
            EXPECT_EQ(canvas.at(5, 5), kWhite);
            EXPECT_EQ(canvas.at(34, 24), kWhite);
        }
    }
}

TEST(Shapes, EllipseTouchesItsBoxAndIsSymmetric) {
    Canvas canvas(30, 30);
    Selected brush(canvas.dc(), CreateSolidBrush(kGreen));
    Ellipse(canvas.dc(), 5, 5, 25, 19);
    EXPECT_EQ(canvas.paintedBox(), (RECT{5, 5, 25, 19}));
    EXPECT_EQ(canvas.at(5, 5), kWhite);
    EXPECT_EQ(canvas.at(15, 12), kGreen);
    for (int y = 5; y < 19; ++y) {
        for (int x = 5; x < 25; ++x) {
            // The box holds columns 5 to 24 and rows 5 to 18, so mirrored columns add up to 29 and
            // mirrored rows to 23. Comparing only white with not white treats outline and fill
            // alike.
            EXPECT_EQ(canvas.at(x, y) == kWhite, canvas.at(29 - x, y) == kWhite) << x << "," << y;
            EXPECT_EQ(canvas.at(x, y) == kWhite, canvas.at(x, 23 - y) == kWhite) << x << "," << y;
        }
    }
}

TEST(Shapes, FillRectTakesSystemColourIndexes) {
    Canvas canvas(10, 10);
    const RECT r{2, 2, 5, 5};
    // A system colour is passed as its index plus one in place of a brush handle; the added one
    // keeps index 0 from looking like a null handle.
    FillRect(canvas.dc(), &r, reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1)));
    EXPECT_EQ(canvas.at(2, 2), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(canvas.at(5, 5), kWhite);
    const RECT inverted{5, 5, 2, 2};  // an empty rectangle fills nothing
    FillRect(canvas.dc(), &inverted, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(canvas.painted().size(), 9u);
}

TEST(Pixels, SetAndGetInsideAndOutside) {
    Canvas canvas(4, 4);
    EXPECT_TRUE(SetPixelV(canvas.dc(), 3, 3, RGB(1, 2, 3)));
    EXPECT_EQ(canvas.at(3, 3), RGB(1, 2, 3));
    // Column 4 is the first one outside a canvas 4 wide. SetPixelV reports a miss as FALSE, while
    // GetPixel answers CLR_INVALID.
    EXPECT_FALSE(SetPixelV(canvas.dc(), 4, 0, kRed));
    EXPECT_FALSE(SetPixelV(canvas.dc(), -1, 0, kRed));
    EXPECT_EQ(GetPixel(canvas.dc(), 4, 0), CLR_INVALID);
    EXPECT_EQ(SetPixel(canvas.dc(), 0, 0, kRed), kRed);
}

TEST(Edges, FocusRectangleInvertsEveryOtherPixelAndUndoesItself) {
    Canvas canvas(12, 10, RGB(10, 20, 30));
    const RECT r{1, 1, 11, 9};
    DrawFocusRect(canvas.dc(), &r);
    EXPECT_EQ(canvas.at(2, 2), RGB(10, 20, 30));  // inside untouched
    // Inverting takes each channel from 255: 10, 20, 30 becomes 245, 235, 225. On the outline the
    // pixels whose x + y is even are inverted, such as (1, 1), (3, 1) and (10, 2), while (2, 1)
    // and (1, 8) keep their colour.
    EXPECT_EQ(canvas.at(1, 1), RGB(245, 235, 225));
    EXPECT_EQ(canvas.at(2, 1), RGB(10, 20, 30));
    EXPECT_EQ(canvas.at(3, 1), RGB(245, 235, 225));
    EXPECT_EQ(canvas.at(10, 2), RGB(245, 235, 225));
    EXPECT_EQ(canvas.at(1, 8), RGB(10, 20, 30));
    // The same pixels are inverted a second time, which brings the background back. This is how a
    // caller removes the rectangle.
    DrawFocusRect(canvas.dc(), &r);
    EXPECT_TRUE(canvas.painted(RGB(10, 20, 30)).empty());
}

TEST(Edges, SunkenEdgeUsesTheShadesAndAdjusts) {
    Canvas canvas(10, 10);
    RECT r{0, 0, 10, 10};
    DrawEdge(canvas.dc(), &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    // The edge consists of two rings one pixel wide, so BF_ADJUST moves each side inwards by 2.
    EXPECT_EQ(r, (RECT{2, 2, 8, 8}));
    EXPECT_EQ(canvas.at(0, 0), GetSysColor(COLOR_BTNSHADOW));     // outer top-left
    EXPECT_EQ(canvas.at(9, 5), GetSysColor(COLOR_BTNHIGHLIGHT));  // outer right
    EXPECT_EQ(canvas.at(9, 0), GetSysColor(COLOR_BTNHIGHLIGHT));  // the corner goes to the right line
    EXPECT_EQ(canvas.at(1, 1), GetSysColor(COLOR_3DDKSHADOW));    // inner top-left
    EXPECT_EQ(canvas.at(8, 8), GetSysColor(COLOR_3DLIGHT));       // inner bottom-right
    EXPECT_EQ(canvas.at(5, 5), kWhite);
}

TEST(Gradient, HorizontalRectangleRunsFromFirstToSecondColour) {
    Canvas canvas(20, 4);
    TRIVERTEX v[2];
    v[0].x = 0;
    v[0].y = 0;
    v[1].x = 10;
    v[1].y = 4;
    v[1].Red = 0xFF00;  // black to red over 10 pixels
    GRADIENT_RECT rect{0, 1};
    ASSERT_TRUE(GradientFill(canvas.dc(), v, 2, &rect, 1, GRADIENT_FILL_RECT_H));
    EXPECT_EQ(canvas.at(0, 0), kBlack);
    // Vertex channels have 16 bits, so 0xFF00 is a full 255. Red grows by 25.5 per column: about
    // 128 at column 5 and 230 at column 9. The full value belongs to x = 10, which is exclusive
    // and stays white.
    EXPECT_LE(channelDistance(canvas.at(5, 2), RGB(128, 0, 0)), 1);
    EXPECT_LE(channelDistance(canvas.at(9, 3), RGB(230, 0, 0)), 1);
    EXPECT_EQ(canvas.at(10, 0), kWhite);
    GRADIENT_RECT bad{0, 2};  // a vertex index past the vertices given
    EXPECT_FALSE(GradientFill(canvas.dc(), v, 2, &bad, 1, GRADIENT_FILL_RECT_H));
}

TEST(Objects, EachPrimitiveCallReleasesWhatItMade) {
    // The button's primitives create, select, reselect and delete a pen or brush per call.
    Canvas canvas(30, 30);
    // Counted after the canvas exists, so whatever the canvas holds is in both numbers.
    const std::size_t before = platform::gdi::liveObjectCount();
    for (int i = 0; i < 50; ++i) {
        HPEN pen = CreatePen(PS_INSIDEFRAME, 2, RGB(i, 0, 0));
        HBRUSH brush = CreateSolidBrush(RGB(0, i, 0));
        HPEN oldPen = SelectObject(canvas.dc(), pen);
        HBRUSH oldBrush = SelectObject(canvas.dc(), brush);
        RoundRect(canvas.dc(), 1, 1, 29, 29, 3, 3);
        // The old objects go back first, so that neither the pen nor the brush is still selected
        // when it is deleted.
        SelectObject(canvas.dc(), oldPen);
        SelectObject(canvas.dc(), oldBrush);
        DeleteObject(brush);
        DeleteObject(pen);
    }
    EXPECT_EQ(platform::gdi::liveObjectCount(), before);
}

TEST(Objects, DeletedSelectedPenKeepsDrawingUntilReplaced) {
    Canvas canvas(10, 10);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HPEN old = SelectObject(canvas.dc(), pen);
    // Deletion succeeds although the pen is selected. The context goes on drawing with it, but the
    // handle can no longer be selected.
    EXPECT_TRUE(DeleteObject(pen));
    MoveToEx(canvas.dc(), 0, 0, nullptr);
    LineTo(canvas.dc(), 5, 0);
    EXPECT_EQ(canvas.at(0, 0), kRed);
    EXPECT_EQ(SelectObject(canvas.dc(), pen), nullptr);  // the handle itself is gone
    SelectObject(canvas.dc(), old);
    // Type 0 means that the handle names no object any more.
    EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(pen)), 0u);
}

TEST(SystemColors, OleColoursTranslate) {
    struct Case {
        const char* name;
        OLE_COLOR in;
        HRESULT result;
        COLORREF out;
    };
    // With the high byte 0x80 the low byte is a system colour index: 0x0F is the button face, 0x14
    // the 3D highlight. With 0x02 the high byte is dropped and the rest is the colour.
    const Case cases[] = {
        {"plain RGB", 0x00123456, S_OK, 0x00123456},
        {"button face", 0x8000000F, S_OK, GetSysColor(COLOR_BTNFACE)},
        {"3D highlight", 0x80000014, S_OK, GetSysColor(COLOR_3DHIGHLIGHT)},
        {"index past the table", 0x80000040, E_INVALIDARG, 0},
        {"palette-relative RGB", 0x02010203, S_OK, 0x00010203},
        {"unknown high byte", 0x40000000, E_INVALIDARG, 0},
    };
    for (const Case& c : cases) {
        COLORREF out = 0;
        EXPECT_EQ(OleTranslateColor(c.in, nullptr, &out), c.result) << c.name;
        // The output is compared only on success; the tests make no demand on it after an error.
        if (c.result == S_OK) {
            EXPECT_EQ(out, c.out) << c.name;
        }
    }
    // An index past the table gives 0, the same value as black, so a caller cannot tell the two
    // apart by the result.
    EXPECT_EQ(GetSysColor(99), 0u);
}
