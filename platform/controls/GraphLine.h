// The pixels of a graph control's series (GraphCtl.h): values mapped onto pixel columns and
// rows, and the polyline through them cut down to the points that paint something.
//
// A plot redrawn every frame holds thousands of points on a few hundred pixel columns: a
// 30-second window at 1,000 samples a second puts some eight points on each column. Lines
// (platform/gdi/Lines.cpp) between points of one column are vertical, and together they cover
// the column from the lowest of those points to the highest, whatever their order: with a thin
// pen exactly those pixels; with a wider pen, row by row the widest span any of them gives,
// which is the band along the column between those two or the round end at one of them.
// The lines to and from other columns start at the run's first point and end at its last. So
// a run drawn through its first point, its lowest, its highest and its last paints the same
// pixels as one drawn through all its points.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "platform/base/WinTypes.h"

namespace platform {

// Maps values of [low, high] (high > low) onto the pixels from `from` to `to` (either way
// round), rounding halves away from zero. Positions are kept within 100,000 pixels, so that
// far points still draw as lines leaving the plot (clipped) and never overflow; a value that
// is not a number (an infinite range) maps to 0.
class PixelScale {
public:
    PixelScale(double low, double high, int from, int to)
        : low_(low), span_(high - low), from_(from), extent_(to - from) {}

    int operator()(double value) const {
        const double position = from_ + (value - low_) / span_ * extent_;
        if (std::isnan(position)) return 0;
        return roundHalfAway(std::clamp(position, -kBound, kBound));
    }

    // std::lround of a value within the bound, without its library call (a graph maps
    // thousands of points a frame): the part after the point is exact, so halves round
    // exactly as lround rounds them.
    static int roundHalfAway(double position) {
        const int whole = static_cast<int>(position);  // towards zero
        const double rest = position - whole;
        return whole + (rest >= 0.5 ? 1 : 0) - (rest <= -0.5 ? 1 : 0);
    }

    static constexpr double kBound = 100000.0;

private:
    double low_;
    double span_;
    double from_;
    double extent_;
};

// A point of a series: a time (an OLE date) and a value.
struct PlotPoint {
    double x = 0;
    double y = 0;
};

// Whether a series can be drawn by its column runs (appendColumnRuns): its times never
// decrease and every time and value is a number. Kept up to date as points are added.
inline bool extendsInOrder(std::span<const PlotPoint> before, const PlotPoint& added) {
    return !std::isnan(added.x) && !std::isnan(added.y) && (before.empty() || added.x >= before.back().x);
}

// For a series whose times never decrease and whose values are numbers: appends to `line` the
// first point, the lowest and highest (in the order they come) and the last point of each run
// of points that share a pixel column, mapped, from the last point left of `hidden` on. With
// times in order the columns are too, so each run's end is found by a search over its times
// and its extremes by comparing values: only the points kept are mapped, and a frame costs
// what its columns hold, not what the series holds. mergeColumnRuns over the result paints
// the pixels that all the points paint.
void appendColumnRuns(std::span<const PlotPoint> points, const PixelScale& xScale, const PixelScale& yScale,
                      int hidden, std::vector<POINT>& line);

// Cuts each run of consecutive points that share an x down to its first point, its lowest and
// highest (in the order they come) and its last, each once, moving what is kept to the front
// of `line`; returns how many were kept. Drawn as one polyline (and its last point), what is
// kept paints the pixels all the points paint, with any pen width. A line of one point
// repeated keeps it twice, so that a wide pen still draws its dot.
std::size_t mergeColumnRuns(std::span<POINT> line);

}  // namespace platform
