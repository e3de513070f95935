// The polyline of a graph's series cut down to what paints (see GraphLine.h).
#include "platform/controls/GraphLine.h"

namespace platform {
namespace {

// The first index in [from, points.size()) whose time maps beyond `column`, for times in order
// with points[from] on or before it. Runs of a steady series are alike, so the search first
// tries `guess` points (the last run's length), then gallops: a run costs a few mappings, and a
// long one its logarithm.
std::size_t runEnd(std::span<const PlotPoint> points, const PixelScale& xScale, std::size_t from, int column,
                   std::size_t guess) {
    const auto inRun = [&](std::size_t i) { return xScale(points[i].x) <= column; };
    std::size_t inside = from;  // maps onto the column or before it
    std::size_t beyond = std::min(from + std::max<std::size_t>(guess, 1), points.size());
    if (beyond < points.size() && inRun(beyond)) {
        inside = beyond;
        for (std::size_t step = 1; (beyond = inside + step) < points.size() && inRun(beyond); step *= 2) inside = beyond;
        beyond = std::min(beyond, points.size());
    } else if (beyond - inside > 1 && inRun(beyond - 1)) {
        return beyond;
    }
    while (beyond - inside > 1) {
        const std::size_t middle = inside + (beyond - inside) / 2;
        (inRun(middle) ? inside : beyond) = middle;
    }
    return beyond;
}

}  // namespace

void appendColumnRuns(std::span<const PlotPoint> points, const PixelScale& xScale, const PixelScale& yScale,
                      int hidden, std::vector<POINT>& line) {
    if (points.empty()) return;
    // Lines that end left of `hidden` at both ends paint nothing: start at the last point there.
    const std::size_t shown = xScale(points[0].x) >= hidden ? 0 : runEnd(points, xScale, 0, hidden - 1, 1);
    std::size_t begin = shown == 0 ? 0 : shown - 1;
    std::size_t lastRun = 1;
    while (begin < points.size()) {
        const int column = xScale(points[begin].x);
        const std::size_t end = runEnd(points, xScale, begin, column, lastRun);
        lastRun = end - begin;
        std::size_t lowest = begin;
        std::size_t highest = begin;
        for (std::size_t i = begin + 1; i < end; ++i) {
            if (points[i].y < points[lowest].y) lowest = i;
            if (points[i].y > points[highest].y) highest = i;
        }
        const std::size_t kept[] = {begin, std::min(lowest, highest), std::max(lowest, highest), end - 1};
        for (std::size_t k = 0; k < 4; ++k) {
            if (k > 0 && kept[k] == kept[k - 1]) continue;
            line.push_back(POINT{column, yScale(points[kept[k]].y)});
        }
        begin = end;
    }
}

std::size_t mergeColumnRuns(std::span<POINT> line) {
    std::size_t kept = 0;
    for (std::size_t begin = 0; begin < line.size();) {
        std::size_t end = begin + 1;
        std::size_t lowest = begin;
        std::size_t highest = begin;
        for (; end < line.size() && line[end].x == line[begin].x; ++end) {
            if (line[end].y < line[lowest].y) lowest = end;
            if (line[end].y > line[highest].y) highest = end;
        }
        // Taken before writing: a run's points move towards the front, over places of its own.
        const POINT run[] = {line[begin], line[std::min(lowest, highest)], line[std::max(lowest, highest)],
                             line[end - 1]};
        for (const POINT& p : run)
            if (kept == 0 || line[kept - 1] != p) line[kept++] = p;
        begin = end;
    }
    if (kept == 1 && line.size() > 1) line[kept++] = line[0];
    return kept;
}

}  // namespace platform
