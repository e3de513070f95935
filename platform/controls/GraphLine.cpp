// The polyline of a graph's series cut down to what paints (see GraphLine.h).
#include "platform/controls/GraphLine.h"

namespace platform {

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
