// The samples of one graph (tGrafico::Amostras) with what its value axis needs kept as samples
// come and go.
//
// A graph holds the samples of its time window and the newest one before it. A sensor graphed
// while its device sends thousands of traps a second holds a whole window of them, and every
// new sample moves the window and asks for the axis again: both must cost what changed, not
// what the window holds. Samples leave from the front and come at the back, so the list is a
// queue, and the extremes of the readings in it are kept in two monotonic queues (the highest
// and lowest limit or value of each sample that is no longer outdone by a later one): a sample
// is added and dropped by each at most once.
//
// That holds while times never go back. A clock set back gives samples out of order; the
// window then keeps every sample inside it wherever it lies, and the list is filtered and its
// extremes found by looking at every sample until it is in order again. Values that are not
// numbers take the same way, since they do not order.
//
// Positions run from 1 to upperBound(); position 0 exists and holds nothing, as in the
// program's other lists. User-interface thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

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
public:
    std::size_t upperBound() const { return samples_.size(); }
    bool holdsNothing() const { return samples_.empty(); }
    // Position 0 gives an empty sample; a position beyond upperBound() raises out_of_range.
    const tAmostraGrafico& operator[](std::size_t position) const;

    auto begin() const { return samples_.begin(); }
    auto end() const { return samples_.end(); }

    // The window now starts at `start`: the samples older than it leave, except the newest
    // one before the first that is not (it carries the line into the window), or, when every
    // sample is older, the newest of them alone.
    void dropBefore(platform::OleDate start);
    void append(const tAmostraGrafico& sample);
    void clear();

    // Over the samples with a reading (samples without one, kSemLeitura, take no part): the
    // highest of their upper limits and values and the lowest of their lower limits and
    // values; of equal ones, the earliest. Nothing when no sample has a reading.
    struct Extremes {
        double highest = 0;
        double lowest = 0;
    };
    std::optional<Extremes> extremes() const;

private:
    // A sample's highest or lowest number, with the sample's place in the stream of samples.
    struct Bound {
        std::uint64_t sequence;
        double value;
    };

    void dropFront(std::size_t count);
    void filterOutOfOrder(platform::OleDate start);
    void track(const tAmostraGrafico& sample, std::uint64_t sequence);
    void startTracking();
    std::optional<Extremes> scanExtremes() const;

    std::deque<tAmostraGrafico> samples_;
    std::uint64_t frontSequence_ = 0;  // of samples_.front(); each sample's is one more than the one before
    // While samples are in time order and numbers: the readings that the later ones do not outdo,
    // oldest first (so the front is the extreme).
    bool inOrder_ = true;
    std::deque<Bound> highest_;
    std::deque<Bound> lowest_;
};

}  // namespace lantrix
