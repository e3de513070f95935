// The status panel's speeds (see TrafficRate.h).
#include "mainwindow/TrafficRate.h"

#include <cmath>

namespace lantrix {

void TrafficRate::add(std::uint32_t tickMs, std::uint64_t received, std::uint64_t sent) {
    if (!readings_.empty() && (received < readings_.back().received || sent < readings_.back().sent))
        readings_.clear();
    readings_.push_back({tickMs, received, sent});
    // Tick counts are compared by difference, so their 32-bit wrap does not matter.
    while (readings_.size() > 1 && tickMs - readings_.front().tickMs > kWindowMs) readings_.pop_front();
}

std::optional<TrafficRate::Speeds> TrafficRate::perSecond() const {
    if (readings_.size() < 2) return std::nullopt;
    const Reading& first = readings_.front();
    const Reading& last = readings_.back();
    const std::uint32_t spanMs = last.tickMs - first.tickMs;
    if (spanMs == 0) return std::nullopt;
    const auto rate = [spanMs](std::uint64_t bytes) {
        return static_cast<std::int64_t>(std::llround(static_cast<double>(bytes) * 1000.0 / spanMs));
    };
    return Speeds{rate(last.received - first.received), rate(last.sent - first.sent)};
}

}  // namespace lantrix
