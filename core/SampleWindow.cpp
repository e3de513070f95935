// The samples of a graph and the extremes of their readings (see SampleWindow.h).
#include "core/SampleWindow.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/DeviceModel.h"

namespace lantrix {
namespace {

// Samples looked at, at least, between two looks at their order.
constexpr std::size_t kLeastLook = 64;

bool semLeitura(const tAmostraGrafico& s) { return s.Valor == kSemLeitura; }

bool soNumeros(const tAmostraGrafico& s) {
    return !std::isnan(s.Valor) && !std::isnan(s.Momento) && !std::isnan(s.Max) && !std::isnan(s.Min);
}

// A sample's part of the axis: its limit unless its value lies beyond it (of equal numbers the
// limit, which the axis looks at first); a number that is none takes no part.
std::optional<double> maior(const tAmostraGrafico& s) {
    if (std::isnan(s.Max)) return std::isnan(s.Valor) ? std::nullopt : std::optional<double>(s.Valor);
    return s.Valor > s.Max ? s.Valor : s.Max;
}
std::optional<double> menor(const tAmostraGrafico& s) {
    if (std::isnan(s.Min)) return std::isnan(s.Valor) ? std::nullopt : std::optional<double>(s.Valor);
    return s.Valor < s.Min ? s.Valor : s.Min;
}

}  // namespace

// ---- Reading ---------------------------------------------------------------------------------------

SampleWindow::const_iterator::reference SampleWindow::const_iterator::operator*() const {
    if (const auto* at = std::get_if<Queue::const_iterator>(&at_)) return **at;
    return std::get<ByArrival::const_iterator>(at_)->second;
}

SampleWindow::const_iterator& SampleWindow::const_iterator::operator++() {
    std::visit([](auto& at) { ++at; }, at_);
    return *this;
}

SampleWindow::const_iterator SampleWindow::const_iterator::operator++(int) {
    const_iterator before = *this;
    ++*this;
    return before;
}

SampleWindow::const_iterator& SampleWindow::const_iterator::operator--() {
    std::visit([](auto& at) { --at; }, at_);
    return *this;
}

SampleWindow::const_iterator SampleWindow::const_iterator::operator--(int) {
    const_iterator before = *this;
    --*this;
    return before;
}

SampleWindow::const_iterator SampleWindow::begin() const {
    return inOrder_ ? const_iterator(queue_.cbegin()) : const_iterator(byArrival_.cbegin());
}

SampleWindow::const_iterator SampleWindow::end() const {
    return inOrder_ ? const_iterator(queue_.cend()) : const_iterator(byArrival_.cend());
}

const tAmostraGrafico& SampleWindow::front() const {
    if (holdsNothing()) throw std::out_of_range("a graph without samples");
    return *begin();
}

const tAmostraGrafico& SampleWindow::back() const {
    if (holdsNothing()) throw std::out_of_range("a graph without samples");
    return *std::prev(end());
}

std::optional<SampleWindow::Extremes> SampleWindow::extremes() const {
    if (inOrder_) {
        if (highest_.empty()) return std::nullopt;  // a reading is in both queues or in neither
        return Extremes{highest_.front().value, lowest_.front().value};
    }
    if (readings_.empty()) return std::nullopt;
    // The first reading's limits are where the comparisons start: one that is no number stays.
    const tAmostraGrafico& first = byArrival_.at(*readings_.begin());
    return Extremes{std::isnan(first.Max) ? first.Max : highs_.begin()->value,
                    std::isnan(first.Min) ? first.Min : lows_.begin()->value};
}

// ---- Changing ----------------------------------------------------------------------------------------

void SampleWindow::dropBefore(platform::OleDate start) {
    if (!inOrder_) {
        dropOutOfOrder(start);
        return;
    }
    // In time order the older samples come first; the newest of them stays, also when no
    // sample is inside the window. Each sample looked at here but the last two leaves.
    std::size_t older = 0;
    while (older < queue_.size() && queue_[older].Momento < start) ++older;
    if (older > 1) dropFront(older - 1);
}

void SampleWindow::append(const tAmostraGrafico& sample) {
    const std::uint64_t sequence = nextSequence_++;
    if (inOrder_ && (!soNumeros(sample) || (!queue_.empty() && sample.Momento < queue_.back().Momento)))
        leaveOrder();
    if (inOrder_) {
        queue_.push_back(sample);
        track(sample, sequence);
        return;
    }
    index(sequence, sample);
    if (--samplesBeforeLook_ == 0) lookForOrder();
}

void SampleWindow::clear() { *this = SampleWindow(); }

// ---- In time order -------------------------------------------------------------------------------

void SampleWindow::dropFront(std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) queue_.pop_front();
    const std::uint64_t front = nextSequence_ - queue_.size();
    while (!highest_.empty() && highest_.front().sequence < front) highest_.pop_front();
    while (!lowest_.empty() && lowest_.front().sequence < front) lowest_.pop_front();
}

// A reading enters the queues behind the ones it does not outdo: an equal earlier one stays
// ahead of it, as the earliest of equal extremes counts.
void SampleWindow::track(const tAmostraGrafico& sample, std::uint64_t sequence) {
    if (semLeitura(sample)) return;
    const double alto = *maior(sample);
    while (!highest_.empty() && highest_.back().value < alto) highest_.pop_back();
    highest_.push_back(Bound{alto, sequence});
    const double baixo = *menor(sample);
    while (!lowest_.empty() && lowest_.back().value > baixo) lowest_.pop_back();
    lowest_.push_back(Bound{baixo, sequence});
}

// ---- Out of time order ---------------------------------------------------------------------------

// The queue's samples go into the index, in their order, with the sequences they had.
void SampleWindow::leaveOrder() {
    std::uint64_t sequence = nextSequence_ - 1 - queue_.size();
    for (const tAmostraGrafico& sample : queue_) index(sequence++, sample);
    queue_.clear();
    highest_.clear();
    lowest_.clear();
    inOrder_ = false;
    samplesBeforeLook_ = std::max(byArrival_.size(), kLeastLook);
}

void SampleWindow::index(std::uint64_t sequence, const tAmostraGrafico& sample) {
    byArrival_.emplace_hint(byArrival_.end(), sequence, sample);
    if (!std::isnan(sample.Momento)) byTime_.emplace(sample.Momento, sequence);
    if (semLeitura(sample)) return;
    readings_.insert(readings_.end(), sequence);
    if (const auto alto = maior(sample)) highs_.insert(Bound{*alto, sequence});
    if (const auto baixo = menor(sample)) lows_.insert(Bound{*baixo, sequence});
}

void SampleWindow::forget(ByArrival::const_iterator at) {
    const auto& [sequence, sample] = *at;
    if (!std::isnan(sample.Momento)) byTime_.erase({sample.Momento, sequence});
    if (!semLeitura(sample)) {
        readings_.erase(sequence);
        if (const auto alto = maior(sample)) highs_.erase(Bound{*alto, sequence});
        if (const auto baixo = menor(sample)) lows_.erase(Bound{*baixo, sequence});
    }
    byArrival_.erase(at);
}

// The older samples are the first by time. The one that stays of them is the one that came
// just before the first sample that is not older: the samples that came before that one are all
// older, and each of them looked at here leaves, but the one that stays.
void SampleWindow::dropOutOfOrder(platform::OleDate start) {
    if (byTime_.empty() || !(byTime_.begin()->first < start)) return;
    auto first = byArrival_.cbegin();
    std::optional<std::uint64_t> stays;
    for (; first != byArrival_.cend() && first->second.Momento < start; ++first) stays = first->first;
    for (auto older = byTime_.begin(); older != byTime_.end() && older->first < start;) {
        const std::uint64_t sequence = (older++)->second;
        if (sequence != stays) forget(byArrival_.find(sequence));
    }
}

// Every sample in time order and a number: the queues take over again. Otherwise the next look
// comes after as many samples as the window holds now.
void SampleWindow::lookForOrder() {
    const tAmostraGrafico* before = nullptr;
    for (const auto& [sequence, sample] : byArrival_) {
        if (!soNumeros(sample) || (before != nullptr && sample.Momento < before->Momento)) {
            samplesBeforeLook_ = std::max(byArrival_.size(), kLeastLook);
            return;
        }
        before = &sample;
    }
    inOrder_ = true;
    const std::uint64_t first = nextSequence_ - byArrival_.size();
    for (const auto& [sequence, sample] : byArrival_) {
        queue_.push_back(sample);
        track(sample, first + queue_.size() - 1);
    }
    byArrival_.clear();
    byTime_.clear();
    readings_.clear();
    highs_.clear();
    lows_.clear();
}

}  // namespace lantrix
