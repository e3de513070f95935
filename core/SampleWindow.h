// The samples of one graph (tGrafico::Amostras) with what its value axis needs kept as samples
// come and go.
//
// A graph holds the samples of its time window and the newest one before it. A sensor graphed
// while its device sends thousands of traps a second holds a whole window of them, and every
// new sample moves the window and asks for the axis again: both must cost what changed, not
// what the window holds, and no sample may cost much more than the others, whatever the clock.
//
// Graph samples are dated by the wall clock, which goes back when daylight saving time ends or
// a time server steps it: the samples then come out of time order, the window keeps every
// sample inside it wherever it lies, and samples leave from the middle. So the samples are kept
// in runs: a run is a stretch of them as they came that is in time order (samples without a
// date, which never leave, only at its end), and a sample dated before the one before it starts
// the next run. In each run the older samples are the first ones: it is a queue, and the
// extremes of its readings are kept in two monotonic queues (the highest and lowest limit or
// value of each sample that is no longer outdone by a later one of the run), so a sample is added
// and dropped by each at most once. A clock set back thus costs one run more for as long as the
// window holds samples from before the step; a reading that is no number costs nothing more.
// The runs after the first are indexed by the date of their first sample (the next of theirs
// to leave), by their extremes and, of those with a reading, by their place, so that many runs
// cost the logarithm of their number per sample; samples in time order make one run and no index.
// When a whole window leaves at once (the clock set on past it, a pause longer than it), the
// samples are found by halving and given back a slice at a time (SampleQueue.h).
//
// The samples are read in order of arrival through the iterators. User-interface thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <optional>
#include <set>

#include "core/SampleQueue.h"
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
    // A sample's highest or lowest number, with the sample's place in the stream of samples.
    struct Bound {
        double value;
        std::uint64_t sequence;
    };

    // Samples in time order as they came.
    struct Run {
        std::uint64_t id = 0;     // the place of its first sample ever: its place among the runs
        std::uint64_t front = 0;  // the place of samples.front()
        SampleQueue<tAmostraGrafico> samples;
        // The readings that the later ones of the run do not outdo, oldest first (so the front
        // is the run's extreme).
        SampleQueue<Bound> highest;
        SampleQueue<Bound> lowest;
        std::uint64_t firstReading = kNoReading;  // the place of its first sample with a reading,
        double firstMax = 0;                      // and that reading's limits
        double firstMin = 0;
    };
    using Runs = std::list<Run>;
    static constexpr std::uint64_t kNoReading = UINT64_MAX;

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
        reference operator*() const { return run_->samples[at_]; }
        pointer operator->() const { return &**this; }
        const_iterator& operator++();
        const_iterator operator++(int);
        const_iterator& operator--();
        const_iterator operator--(int);
        bool operator==(const const_iterator&) const = default;

    private:
        friend class SampleWindow;
        const_iterator(Runs::const_iterator run, std::size_t at) : run_(run), at_(at) {}
        Runs::const_iterator run_;
        std::size_t at_ = 0;
    };

    SampleWindow() = default;
    SampleWindow(const SampleWindow& other);
    SampleWindow& operator=(const SampleWindow& other);
    SampleWindow(SampleWindow&&) = default;
    SampleWindow& operator=(SampleWindow&&) = default;

    // The number of samples (the upper bound of the program's 1-based sample list).
    std::size_t upperBound() const { return count_; }
    bool holdsNothing() const { return count_ == 0; }
    const_iterator begin() const { return const_iterator(runs_.cbegin(), 0); }
    const_iterator end() const { return const_iterator(runs_.cend(), 0); }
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
    // A run after the first by the date of its first sample (a sample without one: never).
    struct Dated {
        double date;
        Runs::iterator run;
    };
    struct EarlierDate {
        bool operator()(const Dated& a, const Dated& b) const {
            return a.date < b.date || (a.date == b.date && a.run->id < b.run->id);
        }
    };
    struct EarlierRun {
        bool operator()(Runs::iterator a, Runs::iterator b) const { return a->id < b->id; }
    };
    // What a run puts into the indexes.
    struct Entries {
        std::optional<double> date;
        std::optional<Bound> highest;
        std::optional<Bound> lowest;
        bool reading = false;
    };

    static void push(Run& run, const tAmostraGrafico& sample, std::uint64_t sequence);
    static void takeFirstReading(Run& run, const tAmostraGrafico& sample, std::uint64_t sequence);
    void dropFirst(Run& run, std::size_t count);
    void dropFirstRun();
    void retire(Runs::iterator run);
    void giveBackSpent();
    static Entries entriesOf(const Run& run);
    void update(Runs::iterator run, const Entries& before, const Entries& after);

    Runs runs_;   // in order of arrival, none empty
    Runs spent_;  // runs that left whole, given back a slice at a time
    std::size_t count_ = 0;
    std::uint64_t nextSequence_ = 0;  // the place of the next sample to come

    // Of the runs after the first.
    std::set<Dated, EarlierDate> leaving_;
    std::set<Bound, HigherFirst> highs_;  // the extreme of each that has one
    std::set<Bound, LowerFirst> lows_;
    std::set<Runs::iterator, EarlierRun> reading_;  // those with a reading
};

}  // namespace lantrix
