// The samples of a graph and the extremes of their readings (see SampleWindow.h).
#include "core/SampleWindow.h"

#include <cmath>

#include "core/DeviceModel.h"

namespace lantrix {
namespace {

const tAmostraGrafico kNenhuma{};

bool semLeitura(const tAmostraGrafico& s) { return s.Valor == kSemLeitura; }

bool soNumeros(const tAmostraGrafico& s) {
    return !std::isnan(s.Valor) && !std::isnan(s.Momento) && !std::isnan(s.Max) && !std::isnan(s.Min);
}

// A sample's part of the axis: its limit unless its value lies beyond it (of equal numbers the
// limit, which the axis looks at first).
double maior(const tAmostraGrafico& s) { return s.Valor > s.Max ? s.Valor : s.Max; }
double menor(const tAmostraGrafico& s) { return s.Valor < s.Min ? s.Valor : s.Min; }

}  // namespace

const tAmostraGrafico& SampleWindow::operator[](std::size_t position) const {
    return position == 0 ? kNenhuma : samples_.at(position - 1);
}

void SampleWindow::dropBefore(platform::OleDate start) {
    if (!inOrder_) {
        filterOutOfOrder(start);
        return;
    }
    // In time order the older samples come first; the newest of them stays, also when no
    // sample is inside the window. Each sample looked at here but the last two leaves.
    std::size_t older = 0;
    while (older < samples_.size() && samples_[older].Momento < start) ++older;
    if (older > 1) dropFront(older - 1);
}

void SampleWindow::append(const tAmostraGrafico& sample) {
    if (inOrder_ && (!soNumeros(sample) || (!samples_.empty() && sample.Momento < samples_.back().Momento))) {
        inOrder_ = false;
        highest_.clear();
        lowest_.clear();
    }
    samples_.push_back(sample);
    if (inOrder_) track(sample, frontSequence_ + samples_.size() - 1);
}

void SampleWindow::clear() {
    samples_.clear();
    highest_.clear();
    lowest_.clear();
    frontSequence_ = 0;
    inOrder_ = true;
}

std::optional<SampleWindow::Extremes> SampleWindow::extremes() const {
    if (!inOrder_) return scanExtremes();
    if (highest_.empty()) return std::nullopt;  // a reading is in both queues or in neither
    return Extremes{highest_.front().value, lowest_.front().value};
}

void SampleWindow::dropFront(std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) samples_.pop_front();
    frontSequence_ += count;
    while (!highest_.empty() && highest_.front().sequence < frontSequence_) highest_.pop_front();
    while (!lowest_.empty() && lowest_.front().sequence < frontSequence_) lowest_.pop_front();
}

// A reading enters the queues behind the ones it does not outdo: an equal earlier one stays
// ahead of it, as the earliest of equal extremes counts.
void SampleWindow::track(const tAmostraGrafico& sample, std::uint64_t sequence) {
    if (semLeitura(sample)) return;
    const double alto = maior(sample);
    while (!highest_.empty() && highest_.back().value < alto) highest_.pop_back();
    highest_.push_back(Bound{sequence, alto});
    const double baixo = menor(sample);
    while (!lowest_.empty() && lowest_.back().value > baixo) lowest_.pop_back();
    lowest_.push_back(Bound{sequence, baixo});
}

// Out of order, the samples inside the window may lie anywhere in the list: each is looked at.
void SampleWindow::filterOutOfOrder(platform::OleDate start) {
    std::deque<tAmostraGrafico> kept;
    for (std::size_t i = 0; i < samples_.size(); ++i) {
        if (samples_[i].Momento < start) continue;
        if (kept.empty() && i > 0) kept.push_back(samples_[i - 1]);
        kept.push_back(samples_[i]);
    }
    if (kept.empty() && !samples_.empty()) kept.push_back(samples_.back());
    samples_ = std::move(kept);
    startTracking();
}

// Once the samples left are in order again (those from before the clock went back have left),
// the queues take over again.
void SampleWindow::startTracking() {
    highest_.clear();
    lowest_.clear();
    inOrder_ = false;
    for (std::size_t i = 0; i < samples_.size(); ++i) {
        if (!soNumeros(samples_[i])) return;
        if (i > 0 && samples_[i].Momento < samples_[i - 1].Momento) return;
    }
    inOrder_ = true;
    for (std::size_t i = 0; i < samples_.size(); ++i) track(samples_[i], frontSequence_ + i);
}

// Every reading compared in turn, limit before value: a value that is not a number never wins
// a comparison, and a first limit that is none is never replaced.
std::optional<SampleWindow::Extremes> SampleWindow::scanExtremes() const {
    std::optional<Extremes> found;
    for (const tAmostraGrafico& s : samples_) {
        if (semLeitura(s)) continue;
        if (!found) found = Extremes{s.Max, s.Min};
        if (s.Max > found->highest) found->highest = s.Max;
        if (s.Valor > found->highest) found->highest = s.Valor;
        if (s.Min < found->lowest) found->lowest = s.Min;
        if (s.Valor < found->lowest) found->lowest = s.Valor;
    }
    return found;
}

}  // namespace lantrix
