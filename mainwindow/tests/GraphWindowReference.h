// A graph's window and value axis worked out afresh from every sample at each step, the plain way
// the steps of an append read: what the graph's own upkeep, which looks only at what changed,
// must give. The graph tests compare against it; bench_graph_samples times it next to the upkeep.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "core/DeviceModel.h"
#include "core/SampleWindow.h"
#include "platform/runtime/OleDate.h"

namespace lantrix {

struct FullLookWindow {
    std::vector<tAmostraGrafico> samples;
    std::optional<std::pair<double, double>> extremes;  // of the readings: highest, lowest
    double escalaMax = 0;
    double escalaMin = 0;

    // The window now starts at `start`, then `sample` comes.
    void add(const tAmostraGrafico& sample, platform::OleDate start) {
        // Only a sample earlier than the start is outside (one without a date is not).
        const auto inside = [start](const tAmostraGrafico& s) { return !(s.Momento < start); };
        const auto first = std::find_if(samples.begin(), samples.end(), inside);
        std::vector<tAmostraGrafico> kept;
        if (first == samples.end()) {
            if (!samples.empty()) kept.push_back(samples.back());
        } else {
            if (first != samples.begin()) kept.push_back(*std::prev(first));
            std::copy_if(first, samples.end(), std::back_inserter(kept), inside);
        }
        kept.push_back(sample);
        samples = std::move(kept);

        // Limit before value, each compared in turn: a number that is none never wins, and a
        // first limit that is none is never replaced.
        std::optional<std::pair<double, double>> range;
        for (const tAmostraGrafico& s : samples) {
            if (s.Valor == kSemLeitura) continue;
            if (!range) range.emplace(s.Max, s.Min);
            range->first = std::max(std::max(range->first, s.Max), s.Valor);
            range->second = std::min(std::min(range->second, s.Min), s.Valor);
        }
        extremes = range;
        if (!range) return;
        auto [high, low] = *range;
        // A quarter of the larger magnitude; the upper bound moves first.
        if (std::fabs(low) < std::fabs(high)) {
            if (high != 999.9) high += std::fabs(high) / 4;
            if (low != -999.9) low -= std::fabs(high) / 4;
        } else {
            if (high != 999.9) high += std::fabs(low) / 4;
            if (low != -999.9) low -= std::fabs(low) / 4;
        }
        escalaMax = high;
        escalaMin = low;
    }
};

}  // namespace lantrix
