// The samples of a graph and the extremes of their readings (see SampleWindow.h).
#include "core/SampleWindow.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/DeviceModel.h"

namespace lantrix {
namespace {

bool semLeitura(const tAmostraGrafico& s) { return s.Valor == kSemLeitura; }

// The date a sample leaves by: one without a date never leaves.
double dataDeSaida(const tAmostraGrafico& s) {
    return std::isnan(s.Momento) ? std::numeric_limits<double>::infinity() : s.Momento;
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

// The first elements of a queue that are `leaving` (those that are come first). Mostly none or a
// few are: the first ones are looked at one by one, the next in steps that double, and the end
// searched between the last two steps, so that a whole window costs a logarithm too.
constexpr std::size_t kOneByOne = 32;

template <class Queue, class Leaving>
std::size_t leadingCountAfterMany(const Queue& queue, Leaving leaving) {
    std::size_t leave = kOneByOne;  // the first `leave` do
    std::size_t next = 2 * kOneByOne;
    while (next <= queue.size() && leaving(queue[next - 1])) {
        leave = next;
        next *= 2;
    }
    const auto first = queue.begin() + static_cast<std::ptrdiff_t>(leave);
    const auto last = queue.begin() + static_cast<std::ptrdiff_t>(std::min(next - 1, queue.size()));
    return static_cast<std::size_t>(std::partition_point(first, last, leaving) - queue.begin());
}

// How many leave.
template <class Queue, class Leaving>
std::size_t leadingCount(const Queue& queue, Leaving leaving) {
    std::size_t count = 0;
    for (const auto& element : queue) {
        if (!leaving(element)) return count;
        if (++count == kOneByOne) return leadingCountAfterMany(queue, leaving);
    }
    return count;
}

// They leave: mostly none or one, looked at one by one.
template <class Queue, class Leaving>
void dropLeading(Queue& queue, Leaving leaving) {
    for (std::size_t k = 0; k < kOneByOne; ++k) {
        if (queue.empty() || !leaving(queue.front())) return;
        queue.dropFirst(1);
    }
    queue.dropFirst(leadingCount(queue, leaving));
}

// The same entry: a bound's place in the stream names it.
bool sameBound(const auto& a, const auto& b) {
    return a.has_value() == b.has_value() && (!a || a->sequence == b->sequence);
}

// An entry of an index changed from `before` to `after` (either can be none).
template <class Set, class Entry>
void replace(Set& set, const std::optional<Entry>& before, const std::optional<Entry>& after) {
    if (before && after) {
        auto node = set.extract(*before);
        node.value() = *after;
        set.insert(std::move(node));
    } else if (before) {
        set.erase(*before);
    } else if (after) {
        set.insert(*after);
    }
}

// The extreme of the first run's and the other runs' ones.
template <class Bound, class Order>
std::optional<double> extreme(const SampleQueue<Bound>& first, const std::set<Bound, Order>& others) {
    if (first.empty()) return others.empty() ? std::nullopt : std::optional<double>(others.begin()->value);
    if (others.empty() || Order()(first.front(), *others.begin())) return first.front().value;
    return others.begin()->value;
}

}  // namespace

// ---- Reading ---------------------------------------------------------------------------------------

SampleWindow::const_iterator& SampleWindow::const_iterator::operator++() {
    if (++at_ == run_->samples.size()) {
        ++run_;
        at_ = 0;
    }
    return *this;
}

SampleWindow::const_iterator SampleWindow::const_iterator::operator++(int) {
    const_iterator before = *this;
    ++*this;
    return before;
}

SampleWindow::const_iterator& SampleWindow::const_iterator::operator--() {
    if (at_ == 0) {
        --run_;
        at_ = run_->samples.size();
    }
    --at_;
    return *this;
}

SampleWindow::const_iterator SampleWindow::const_iterator::operator--(int) {
    const_iterator before = *this;
    --*this;
    return before;
}

const tAmostraGrafico& SampleWindow::front() const {
    if (holdsNothing()) throw std::out_of_range("a graph without samples");
    return runs_.front().samples.front();
}

const tAmostraGrafico& SampleWindow::back() const {
    if (holdsNothing()) throw std::out_of_range("a graph without samples");
    return runs_.back().samples.back();
}

std::optional<SampleWindow::Extremes> SampleWindow::extremes() const {
    if (runs_.empty()) return std::nullopt;
    const Run& front = runs_.front();
    const Run* first = &front;
    if (front.firstReading == kNoReading) {
        if (reading_.empty()) return std::nullopt;
        first = &**reading_.begin();
    }
    // The first reading's limits are where the comparisons start: one that is no number stays.
    // Otherwise that limit or a higher one is among the runs' extremes.
    const double max = first->firstMax;
    const double min = first->firstMin;
    return Extremes{std::isnan(max) ? max : extreme(front.highest, highs_).value_or(max),
                    std::isnan(min) ? min : extreme(front.lowest, lows_).value_or(min)};
}

// ---- Changing ----------------------------------------------------------------------------------------

SampleWindow::SampleWindow(const SampleWindow& other)
    : runs_(other.runs_), count_(other.count_), nextSequence_(other.nextSequence_) {
    // The indexes point into the runs: made anew for the copies.
    if (runs_.empty()) return;
    for (auto run = std::next(runs_.begin()); run != runs_.end(); ++run)
        update(run, Entries{}, entriesOf(*run));
}

SampleWindow& SampleWindow::operator=(const SampleWindow& other) {
    if (this != &other) *this = SampleWindow(other);
    return *this;
}

void SampleWindow::clear() { *this = SampleWindow(); }

void SampleWindow::append(const tAmostraGrafico& sample) {
    giveBackSpent();
    const std::uint64_t sequence = nextSequence_++;
    ++count_;
    // A run's samples came one after the other: after a later run left whole, a new one starts.
    if (runs_.empty() || runs_.back().front + runs_.back().samples.size() != sequence ||
        dataDeSaida(sample) < dataDeSaida(runs_.back().samples.back())) {
        Run& run = runs_.emplace_back();
        run.id = run.front = sequence;
        push(run, sample, sequence);
        if (runs_.size() > 1) update(std::prev(runs_.end()), Entries{}, entriesOf(run));
        return;
    }
    const auto last = std::prev(runs_.end());
    if (last == runs_.begin()) {
        push(*last, sample, sequence);
        return;
    }
    const Entries before = entriesOf(*last);
    push(*last, sample, sequence);
    update(last, before, entriesOf(*last));
}

void SampleWindow::dropBefore(platform::OleDate start) {
    if (runs_.empty()) return;
    const auto older = [start](const tAmostraGrafico& s) { return s.Momento < start; };
    // The first run with a sample that is not older: every sample of the runs before it is.
    auto inside = runs_.begin();
    while (inside != runs_.end() && older(inside->samples.back())) ++inside;
    if (inside == runs_.end()) {
        while (runs_.size() > 1) dropFirstRun();
        dropFirst(runs_.front(), runs_.front().samples.size() - 1);
        return;
    }
    // The one that stays came just before the first sample that is not older: in the same run,
    // or last in the run before.
    if (const std::size_t before = leadingCount(inside->samples, older); before > 0) {
        while (runs_.begin() != inside) dropFirstRun();
        dropFirst(*inside, before - 1);
    } else if (inside != runs_.begin()) {
        while (std::next(runs_.begin()) != inside) dropFirstRun();
        dropFirst(runs_.front(), runs_.front().samples.size() - 1);
    }
    // The older samples of the later runs all leave: the first ones of each.
    while (!leaving_.empty() && leaving_.begin()->date < start) {
        const Runs::iterator run = leaving_.begin()->run;
        const Entries before = entriesOf(*run);
        dropFirst(*run, leadingCount(run->samples, older));
        if (run->samples.empty()) {
            update(run, before, Entries{});
            retire(run);
        } else {
            update(run, before, entriesOf(*run));
        }
    }
}

// A reading enters the queues behind the ones it does not outdo: an equal earlier one stays
// ahead of it, as the earliest of equal extremes counts.
void SampleWindow::push(Run& run, const tAmostraGrafico& sample, std::uint64_t sequence) {
    run.samples.push_back(sample);
    if (semLeitura(sample)) return;
    if (run.firstReading == kNoReading) takeFirstReading(run, sample, sequence);
    if (const auto alto = maior(sample)) {
        while (!run.highest.empty() && run.highest.back().value < *alto) run.highest.pop_back();
        run.highest.push_back(Bound{*alto, sequence});
    }
    if (const auto baixo = menor(sample)) {
        while (!run.lowest.empty() && run.lowest.back().value > *baixo) run.lowest.pop_back();
        run.lowest.push_back(Bound{*baixo, sequence});
    }
}

void SampleWindow::dropFirst(Run& run, std::size_t count) {
    if (count == 0) return;
    run.samples.dropFirst(count);
    run.front += count;
    count_ -= count;
    const auto left = [front = run.front](const Bound& b) { return b.sequence < front; };
    dropLeading(run.highest, left);
    dropLeading(run.lowest, left);
    // The first reading left: the next one is looked for (each sample is looked at once, as the
    // first reading only moves on).
    if (run.firstReading < run.front) {
        run.firstReading = kNoReading;
        const auto reading = std::find_if(run.samples.begin(), run.samples.end(),
                                          [](const tAmostraGrafico& s) { return !semLeitura(s); });
        if (reading != run.samples.end()) {
            const auto place = run.front + static_cast<std::uint64_t>(reading - run.samples.begin());
            takeFirstReading(run, *reading, place);
        }
    }
}

void SampleWindow::takeFirstReading(Run& run, const tAmostraGrafico& sample, std::uint64_t sequence) {
    run.firstReading = sequence;
    run.firstMax = sample.Max;
    run.firstMin = sample.Min;
}

// The first run leaves whole; the next one is the first now, which the indexes leave out.
void SampleWindow::dropFirstRun() {
    count_ -= runs_.front().samples.size();
    retire(runs_.begin());
    if (!runs_.empty()) update(runs_.begin(), entriesOf(runs_.front()), Entries{});
}

// A run that left (out of the indexes) is given back a slice at a time.
void SampleWindow::retire(Runs::iterator run) {
    run->samples.dropAll();
    run->highest.dropAll();
    run->lowest.dropAll();
    spent_.splice(spent_.end(), runs_, run);
}

void SampleWindow::giveBackSpent() {
    if (spent_.empty()) return;
    Run& run = spent_.front();
    // Each queue gives back a slice; the run goes once none had any left.
    const bool samples = run.samples.giveBack();
    const bool highest = run.highest.giveBack();
    const bool lowest = run.lowest.giveBack();
    if (!samples && !highest && !lowest) spent_.pop_front();
}

SampleWindow::Entries SampleWindow::entriesOf(const Run& run) {
    Entries entries;
    entries.date = dataDeSaida(run.samples.front());
    if (!run.highest.empty()) entries.highest = run.highest.front();
    if (!run.lowest.empty()) entries.lowest = run.lowest.front();
    entries.reading = run.firstReading != kNoReading;
    return entries;
}

// Only the entries that changed are looked for and moved.
void SampleWindow::update(Runs::iterator run, const Entries& before, const Entries& after) {
    if (before.date != after.date) {
        const auto dated = [run](const std::optional<double>& date) {
            return date ? std::optional<Dated>(Dated{*date, run}) : std::nullopt;
        };
        replace(leaving_, dated(before.date), dated(after.date));
    }
    if (!sameBound(before.highest, after.highest)) replace(highs_, before.highest, after.highest);
    if (!sameBound(before.lowest, after.lowest)) replace(lows_, before.lowest, after.lowest);
    if (before.reading != after.reading) {
        if (after.reading) reading_.insert(run);
        else reading_.erase(run);
    }
}

}  // namespace lantrix
