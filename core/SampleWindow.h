// The samples of one graph (tGrafico::Amostras) with what its value axis needs kept as samples
// come and go.
//
// A graph holds the samples of its time window and the newest one before it. A sensor graphed
// while its device sends thousands of traps a second holds a whole window of them, and every
// new sample moves the window and asks for the axis again: both must cost what changed, not
// what the window holds.
//
// While the samples come in time order and hold numbers, the oldest leave first: they are a
// queue, and the extremes of the readings in it are kept in two monotonic queues (the highest
// and lowest limit or value of each sample that is no longer outdone by a later one), so a
// sample is added and dropped by each at most once.
//
// Graph samples are dated by the wall clock, and a clock set back brings samples out of order:
// the window then keeps every sample inside it wherever it lies, and samples leave from the
// middle. A value that is not a number does not order. For as long as either is in the window
// the samples are kept by their place in the stream, beside an index of them by time (the ones
// that leave are the oldest there) and by their highest and lowest readings (the extremes are
// the first there), so a sample still costs the logarithm of what the window holds. Once the
// samples are in order again (looked at after as many new samples as the window held at the
// last look, so the looks cost a constant share of each sample) the queues take over again.
//
// The samples are read in order of arrival through the iterators. User-interface thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <variant>

#include "platform/runtime/OleDate.h"

namespace lantrix {

// One sample of a graph.
struct tAmostraGrafico {
    double Valor = 0;                // the sensor value, or the state code of an input or output graph
    platform::OleDate Momento = 0;   // when it was taken
    double Max = 0;                  // the sensor's limits at that time
    double Min = 0;
};

class SampleWindow {
    using Queue = std::deque<tAmostraGrafico>;
    using ByArrival = std::map<std::uint64_t, tAmostraGrafico>;  // by the sample's place in the stream

public:
    // The samples in order of arrival (bidirectional).
    class const_iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = tAmostraGrafico;
        using difference_type = std::ptrdiff_t;
        using pointer = const tAmostraGrafico*;
        using reference = const tAmostraGrafico&;

        const_iterator() = default;
        reference operator*() const;
        pointer operator->() const { return &**this; }
        const_iterator& operator++();
        const_iterator operator++(int);
        const_iterator& operator--();
        const_iterator operator--(int);
        bool operator==(const const_iterator&) const = default;

    private:
        friend class SampleWindow;
        explicit const_iterator(Queue::const_iterator at) : at_(at) {}
        explicit const_iterator(ByArrival::const_iterator at) : at_(at) {}
        std::variant<Queue::const_iterator, ByArrival::const_iterator> at_;
    };

    // The number of samples (the upper bound of the program's 1-based sample list).
    std::size_t upperBound() const { return inOrder_ ? queue_.size() : byArrival_.size(); }
    bool holdsNothing() const { return upperBound() == 0; }
    const_iterator begin() const;
    const_iterator end() const;
    // The oldest and the newest sample; out_of_range when there is none.
    const tAmostraGrafico& front() const;
    const tAmostraGrafico& back() const;

    // The window now starts at `start`: the samples older than it leave, except the newest
    // one before the first that is not (it carries the line into the window), or, when every
    // sample is older, the newest of them alone. A sample without a date is not older.
    void dropBefore(platform::OleDate start);
    void append(const tAmostraGrafico& sample);
    void clear();

    // Over the samples with a reading (samples without one, kSemLeitura, take no part): the
    // highest of their upper limits and values and the lowest of their lower limits and
    // values; of equal ones, the earliest. Compared in turn as they came, limit before value: a
    // number that is none never wins, and the first reading's limit that is none is the result.
    // Nothing when no sample has a reading.
    struct Extremes {
        double highest = 0;
        double lowest = 0;
    };
    std::optional<Extremes> extremes() const;

private:
    // A sample's highest or lowest number, with the sample's place in the stream of samples.
    struct Bound {
        double value;
        std::uint64_t sequence;
    };
    // The extreme first: of equal values the earliest.
    struct HigherFirst {
        bool operator()(const Bound& a, const Bound& b) const {
            return a.value > b.value || (a.value == b.value && a.sequence < b.sequence);
        }
    };
    struct LowerFirst {
        bool operator()(const Bound& a, const Bound& b) const {
            return a.value < b.value || (a.value == b.value && a.sequence < b.sequence);
        }
    };

    // In time order.
    void dropFront(std::size_t count);
    void track(const tAmostraGrafico& sample, std::uint64_t sequence);
    // Out of time order.
    void leaveOrder();
    void index(std::uint64_t sequence, const tAmostraGrafico& sample);
    void forget(ByArrival::const_iterator at);
    void dropOutOfOrder(platform::OleDate start);
    void lookForOrder();

    bool inOrder_ = true;
    std::uint64_t nextSequence_ = 0;  // of the next sample to come

    // In time order: the samples, the first with sequence nextSequence_ - queue_.size(), and the
    // readings that the later ones do not outdo, oldest first (so the front is the extreme).
    Queue queue_;
    std::deque<Bound> highest_;
    std::deque<Bound> lowest_;

    // Out of time order: the samples, and the index of them.
    ByArrival byArrival_;
    std::set<std::pair<platform::OleDate, std::uint64_t>> byTime_;  // those with a date
    std::set<std::uint64_t> readings_;                                // those with a reading
    std::set<Bound, HigherFirst> highs_;  // each reading's highest number, when it has one
    std::set<Bound, LowerFirst> lows_;
    std::size_t samplesBeforeLook_ = 0;   // till the order is looked at again
};

}  // namespace lantrix
