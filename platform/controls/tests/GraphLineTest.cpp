// The pixels of a graph's series: values mapped onto pixels with lround's rounding, and a
// polyline cut down to a few points per pixel column that paints exactly what the polyline
// through every point paints, with thin and wide pens, inside and outside the clip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/controls/GraphLine.h"
#include "platform/gdi/tests/GdiTestSupport.h"

namespace platform {
namespace {

using gditest::Canvas;
using gditest::Selected;

// What the graph's mapping has to equal: lround of the clamped position.
int lroundMapping(double value, double low, double high, int from, int to) {
    const double position = from + (value - low) / (high - low) * (to - from);
    return static_cast<int>(std::lround(std::clamp(position, -100000.0, 100000.0)));
}

TEST(PixelScale, RoundsAsLroundDoesIncludingHalvesAndTheBound) {
    const double below = std::nextafter(0.5, 0.0);  // 0.49999999999999994: + 0.5 would round up
    const double inf = std::numeric_limits<double>::infinity();
    // On a scale of one pixel a unit the position is the value itself.
    const double values[] = {0.0,     -0.0,     0.5,          -0.5,   1.5,     -1.5,     2.5,
                             -2.5,    below,    -below,       1 - below, std::nextafter(0.5, 1.0),
                             99999.5, -99999.5, 99999.49,     100000.5, -100000.5, 1e300,
                             -1e300,  inf,      -inf,         3e9,    -3e9,    12345.5,  -12345.5};
    for (double v : values) {
        EXPECT_EQ(PixelScale(0, 1, 0, 1)(v), lroundMapping(v, 0, 1, 0, 1)) << v;
        EXPECT_EQ(PixelScale(0, 1, 0, -1)(v), lroundMapping(v, 0, 1, 0, -1)) << -v;
    }
    EXPECT_EQ(PixelScale(0, 1, 0, 1)(inf), 100000);
    EXPECT_EQ(PixelScale(0, 1, 0, 1)(-1e300), -100000);
    EXPECT_EQ(PixelScale(0, 1, 0, 1)(-2.5), -3);

    // Ranges and plots as graphs have them: OLE dates over a few hundred pixels, values upwards
    // on a plot whose rows count downwards, points before, inside and past the axis.
    std::mt19937_64 random(38);
    for (int trial = 0; trial < 200; ++trial) {
        const double low = std::uniform_real_distribution<double>(-1000, 50000)(random);
        const double span = std::uniform_real_distribution<double>(1e-6, 500)(random);
        const int from = std::uniform_int_distribution<int>(-50, 400)(random);
        const int to = std::uniform_int_distribution<int>(-50, 400)(random);
        const PixelScale scale(low, low + span, from, to);
        std::uniform_real_distribution<double> value(low - 3 * span, low + 4 * span);
        for (int i = 0; i < 500; ++i) {
            const double v = value(random);
            ASSERT_EQ(scale(v), lroundMapping(v, low, low + span, from, to))
                << v << " on " << low << "+" << span << " to " << from << ".." << to;
        }
        // Values that land on a half pixel exactly.
        const PixelScale halves(0, 4, from, from + 8);
        for (int k = -40; k < 40; ++k) {
            const double v = k / 4.0 + 0.25;
            ASSERT_EQ(halves(v), lroundMapping(v, 0, 4, from, from + 8)) << v;
        }
    }
}

TEST(PixelScale, ANaNMapsToZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(PixelScale(0, 1, 10, 20)(nan), 0);
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(PixelScale(-inf, inf, 10, 20)(5), 0);
}

// ---- the polyline cut down per column --------------------------------------------------------

constexpr int kWidth = 120;
constexpr int kHeight = 90;
// The plot's inside, where the graph clips its series.
constexpr RECT kClip{10, 8, 110, 80};

using Line = std::vector<POINT>;

// What a graph drew before: every line from one point to the next, then the last point itself.
void drawEveryLine(HDC dc, const Line& line, COLORREF colour) {
    MoveToEx(dc, line[0].x, line[0].y, nullptr);
    for (std::size_t i = 1; i < line.size(); ++i) LineTo(dc, line[i].x, line[i].y);
    SetPixelV(dc, line.back().x, line.back().y, colour);
}

void drawMerged(HDC dc, Line line, COLORREF colour) {
    const std::size_t kept = mergeColumnRuns(line);
    Polyline(dc, line.data(), static_cast<int>(kept));
    SetPixelV(dc, line[kept - 1].x, line[kept - 1].y, colour);
}

// The first pixel that differs, as text; empty when none does.
std::string firstDifference(const Canvas& a, const Canvas& b) {
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (a.at(x, y) != b.at(x, y)) return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return {};
}

Line generated(int count, const std::function<POINT(int)>& at) {
    Line line;
    for (int i = 0; i < count; ++i) line.push_back(at(i));
    return line;
}

// Time runs left to right: point i of `count` on the column from x0 over `columns` columns.
int column(int i, int count, int x0, int columns) { return x0 + i * columns / count; }

TEST(MergeColumnRuns, PaintsWhatEveryLinePaintsWithEveryPenWidth) {
    std::mt19937 random(1000);
    const auto noise = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    struct Case {
        const char* name;
        Line line;
    };
    const std::vector<Case> cases = {
        {"dense random values, beyond the top and bottom too",
         generated(2500, [&](int i) { return POINT{column(i, 2500, 5, 110), noise(0, 88)}; })},
        {"a dense random walk",
         [&] {
             int y = 40;
             return generated(2000, [&](int i) {
                 y = std::clamp(y + noise(-3, 3), 2, 86);
                 return POINT{column(i, 2000, 12, 95), y};
             });
         }()},
        {"a ramp upwards", generated(900, [](int i) { return POINT{column(i, 900, 10, 100), 79 - i * 70 / 900}; })},
        {"a ramp downwards, steep", generated(300, [](int i) { return POINT{column(i, 300, 20, 30), i * 85 / 300}; })},
        {"a flat line", generated(700, [](int i) { return POINT{column(i, 700, 0, 120), 40}; })},
        {"spikes up and down on a flat line",
         generated(1200, [](int i) {
             const int y = i % 37 == 0 ? 9 : i % 53 == 0 ? 79 : i % 11 == 0 ? 38 : 44;
             return POINT{column(i, 1200, 11, 98), y};
         })},
        {"runs that start and end at their extremes",
         generated(400, [](int i) { return POINT{column(i, 400, 15, 50), 20 + (i % 8) * 6}; })},
        {"a column on the clip's edges",
         Line{{9, 30}, {10, 30}, {10, 60}, {10, 8}, {10, 79}, {10, 50}, {109, 50}, {109, 7}, {109, 80}, {110, 20}}},
        {"points far outside: clamped, left of the plot, past its right, above and below",
         Line{{-100000, 40}, {-100000, -100000}, {-100000, 100000}, {-100000, 30}, {-500, 60}, {-500, 10},
              {-3, 50}, {-3, 45}, {20, 100000}, {20, -100000}, {20, 40}, {60, 100000}, {61, 30}, {61, 31},
              {300, 50}, {300, 20}, {100000, 40}, {100000, 45}}},
        {"random points in no order, some sharing columns",
         generated(600, [&](int) { return POINT{noise(5, 115), noise(3, 85)}; })},
        {"one column only", generated(50, [&](int) { return POINT{60, noise(0, 90)}; })},
        {"one point repeated", Line{{50, 40}, {50, 40}, {50, 40}}},
        {"two points", Line{{30, 30}, {31, 60}}},
        {"a single point", Line{{40, 41}}},
    };
    const COLORREF colour = RGB(0, 0, 200);
    for (const Case& c : cases) {
        for (int width : {1, 2, 3, 10}) {
            Canvas every(kWidth, kHeight);
            Canvas merged(kWidth, kHeight);
            for (const Canvas* canvas : {&every, &merged})
                IntersectClipRect(canvas->dc(), kClip.left, kClip.top, kClip.right, kClip.bottom);
            {
                Selected pen(every.dc(), CreatePen(PS_SOLID, width, colour));
                drawEveryLine(every.dc(), c.line, colour);
            }
            {
                Selected pen(merged.dc(), CreatePen(PS_SOLID, width, colour));
                drawMerged(merged.dc(), c.line, colour);
            }
            EXPECT_EQ(firstDifference(every, merged), "") << c.name << ", width " << width;
        }
    }
}

TEST(MergeColumnRuns, KeepsFirstLowestHighestAndLastOfEachColumnInOrder) {
    Line line{{1, 5}, {1, 9}, {1, 2}, {1, 6},  // first, highest, lowest, last
              {2, 4},                          // a column of one point
              {3, 7}, {3, 1}, {3, 7}, {3, 1},  // first is the highest, last the lowest
              {4, 3}, {4, 3}, {4, 3},          // one value repeated
              {5, 8}, {5, 0}, {5, 4}, {5, 4}, {5, 0}, {5, 8}, {5, 2}};  // the first of each extreme
    const std::size_t kept = mergeColumnRuns(line);
    line.resize(kept);
    EXPECT_EQ(line, (Line{{1, 5}, {1, 9}, {1, 2}, {1, 6}, {2, 4}, {3, 7}, {3, 1}, {4, 3}, {5, 8}, {5, 0}, {5, 2}}));

    // A graph's 2,500 points over 300 columns come down to at most four a column.
    std::mt19937 random(7);
    Line dense = generated(2500, [&](int i) {
        return POINT{column(i, 2500, 0, 300), std::uniform_int_distribution<int>(0, 200)(random)};
    });
    std::map<int, int> perColumn;
    dense.resize(mergeColumnRuns(dense));
    for (const POINT& p : dense) ++perColumn[p.x];
    EXPECT_EQ(perColumn.size(), 300u);
    for (const auto& [x, count] : perColumn) EXPECT_LE(count, 4) << x;
}

TEST(MergeColumnRuns, KeepsAPointRepeatedTwiceAndASinglePointOnce) {
    Line repeated{{3, 4}, {3, 4}, {3, 4}};
    EXPECT_EQ(mergeColumnRuns(repeated), 2u);
    EXPECT_EQ(repeated[1], (POINT{3, 4}));
    Line single{{3, 4}};
    EXPECT_EQ(mergeColumnRuns(single), 1u);
    Line none;
    EXPECT_EQ(mergeColumnRuns(none), 0u);
}


// A series of values drawn through its column runs against every line through every point
// mapped, from the last point left of the plot on, as the graph drew it before.
TEST(AppendColumnRuns, PaintsWhatEveryLineThroughEveryPointPaints) {
    std::mt19937 random(2026);
    const auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    using Series = std::vector<PlotPoint>;
    // Times 0..100 over the plot's columns, values 0..100 over its rows.
    const auto series = [](int count, double from, double to, const std::function<double(int)>& value) {
        Series points;
        for (int i = 0; i < count; ++i) points.push_back({from + (to - from) * i / count, value(i)});
        return points;
    };
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        Series points;
    };
    const std::vector<Case> cases = {
        {"dense random values, past the range too", series(2500, 0, 100, [&](int) { return uniform(-10, 110); })},
        {"many points, half before the axis", series(100000, -100, 100, [&](int) { return uniform(0, 100); })},
        {"a random walk", [&] {
             double y = 50;
             return series(3000, 0, 100, [&](int) { return y = std::clamp(y + uniform(-3, 3), 0.0, 100.0); });
         }()},
        {"sparse points, several columns apart", series(12, 0, 100, [&](int) { return uniform(0, 100); })},
        {"points past the axis' end", series(500, 50, 160, [&](int i) { return i % 7 * 15.0; })},
        {"all before the axis", series(300, -50, -1, [&](int) { return uniform(0, 100); })},
        {"a flat line", series(700, 0, 100, [](int) { return 40.0; })},
        {"spikes to the ends of the scale and beyond it",
         series(1200, 0, 100, [&](int i) { return i % 97 == 0 ? 1e9 : i % 41 == 0 ? -inf : i % 53 == 0 ? inf : 30.0; })},
        {"equal times", Series{{10, 5}, {10, 95}, {10, 50}, {10, 50}, {40, 20}, {40, 20}, {40, 80}}},
        {"one point repeated", Series{{50, 40}, {50, 40}, {50, 40}}},
        {"two points", Series{{30, 30}, {31, 60}}},
    };
    const PixelScale xScale(0, 100, kClip.left, kClip.right - 1);
    const PixelScale yScale(0, 100, kClip.bottom - 1, kClip.top);
    const COLORREF colour = RGB(0, 0, 200);
    for (const Case& c : cases) {
        for (int width : {1, 2, 3, 10}) {
            const int hidden = kClip.left - width - 1;
            Line every;
            for (const PlotPoint& p : c.points) every.push_back(POINT{xScale(p.x), yScale(p.y)});
            std::size_t start = 0;
            while (start + 1 < every.size() && every[start].x < hidden && every[start + 1].x < hidden) ++start;
            every.erase(every.begin(), every.begin() + static_cast<std::ptrdiff_t>(start));
            Line runs;
            appendColumnRuns(c.points, xScale, yScale, hidden, runs);
            ASSERT_FALSE(runs.empty()) << c.name;
            EXPECT_LE(runs.size(), 4 * static_cast<std::size_t>(kWidth) + 4 * 2) << c.name;

            Canvas expected(kWidth, kHeight);
            Canvas drawn(kWidth, kHeight);
            for (const Canvas* canvas : {&expected, &drawn})
                IntersectClipRect(canvas->dc(), kClip.left, kClip.top, kClip.right, kClip.bottom);
            {
                Selected pen(expected.dc(), CreatePen(PS_SOLID, width, colour));
                drawEveryLine(expected.dc(), every, colour);
            }
            {
                Selected pen(drawn.dc(), CreatePen(PS_SOLID, width, colour));
                drawMerged(drawn.dc(), runs, colour);
            }
            EXPECT_EQ(firstDifference(expected, drawn), "") << c.name << ", width " << width;
        }
    }
}

TEST(AppendColumnRuns, ASeriesIsDrawnByItsRunsOnlyWhileItsTimesKeepOrderAndAllAreNumbers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<PlotPoint> before;
        PlotPoint added;
        bool inOrder;
    };
    for (const Case& c : {Case{"the first point", {}, {5, 1}, true}, Case{"a later time", {{1, 1}}, {2, 1}, true},
                          Case{"the same time", {{1, 1}}, {1, 3}, true}, Case{"an earlier time", {{2, 1}}, {1, 1}, false},
                          Case{"a value that is no number", {{1, 1}}, {2, nan}, false},
                          Case{"a time that is no number", {}, {nan, 1}, false}})
        EXPECT_EQ(extendsInOrder(c.before, c.added), c.inOrder) << c.name;
}

}  // namespace
}  // namespace platform
