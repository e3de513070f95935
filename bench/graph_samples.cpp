// One sample appended to a sensor graph, as the graph feed appends each reading: the window moves
// to now, the new sample comes, the value axis is set. Timed per sample for a graph whose 30 s
// window holds what a device sends at 50 and at 1,000 readings a second, in three cases:
// "in-order", the samples come in time order; "stepped-back", the wall clock that dates them is
// set back by 60 s every 90 s (so every sample comes while an earlier one is dated later); "nan",
// every 30 s one reading is no number (so one is always in the window). Next to it the full look
// that works the window and axis out afresh from every sample (mainwindow/tests/
// GraphWindowReference.h), on the same samples. Prints the CPU time per sample of both last (the
// samples are worked on by one thread alone, so it is the time a sample takes on a quiet machine).
//
// Then the worst single sample: a graph fed at 1,000, 7,500 and 16,000 readings a second for a
// minute, then one disturbance, then on for a few minutes: the wall clock set back by 60 s or by
// an hour or set forward by 60 s, or set back by 60 s and 20 s later on by two minutes (past
// the samples from before and after the step), one reading that is no number, or one sample
// dated 60 s ahead.
// Each append is timed in the thread's CPU time: the first one after the disturbance, the worst
// of the others after it, the worst from 90 s after it on (when the clock set back 60 s has the
// samples in time order again). Then the CPU time per sample over 30 s from the second sample
// after it, next to the same 30 s without a disturbance, through the feed and on the graph's
// sample window alone (timed as a whole in further runs of the same samples, so that the timer
// costs nothing there).
//
//     build/bin/bench_graph_samples
//     build/bin/bench_graph_samples --benchmark_filter=stepped-back   (without the worst samples)
//     build/bin/bench_graph_samples --worst-only [--rounds 3]
#include "bench/RatioReporter.h"
#include "core/GraphList.h"
#include "mainwindow/GraphInterval.h"
#include "mainwindow/GraphSamples.h"
#include "mainwindow/tests/GraphWindowReference.h"
#include "platform/base/Clock.h"
#include "platform/runtime/OleDate.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::OleDate;

constexpr OleDate kSecond = 1.0 / 86400;
constexpr long kWindowSeconds = 30;

enum class Case { InOrder, SteppedBack, NaN };
const char* caseName(Case c) { return c == Case::InOrder ? "in-order" : c == Case::SteppedBack ? "stepped-back" : "nan"; }

// The readings of a busy sensor at `rate` a second, with the clock and the case's disturbances.
class Readings {
public:
    Readings(Case c, long rate) : case_(c), rate_(rate), period_(1000 / rate) {}

    // Moves the clock to the next reading and gives it.
    lantrix::tAmostraGrafico next() {
        const long k = count_++;
        if (case_ == Case::SteppedBack && k % (90 * rate_) == 0)
            clock_.setWallTime(platform::wallNow() - std::chrono::seconds(60));
        platform::VirtualClock::advance(period_);
        const unsigned noise = (static_cast<unsigned>(k) * 2654435761u) >> 24;
        double value = 20 + 5 * std::sin(static_cast<double>(k) / 400.0) + (noise % 16) / 4.0;
        if (case_ == Case::NaN && k % (kWindowSeconds * rate_) == 0) value = std::numeric_limits<double>::quiet_NaN();
        return {value, platform::Now(), 30, 10};
    }
    // Readings enough to fill the window and pass the first disturbance.
    long warmUp() const { return 120 * rate_; }

private:
    platform::VirtualClock clock_;
    Case case_;
    long rate_;
    std::chrono::milliseconds period_;
    long count_ = 0;
};

// The graph's own upkeep, as the feed calls it.
void Upkeep(benchmark::State& state, Case c, long rate) {
    Readings readings(c, rate);
    lantrix::gdatIntervaloGrafico = kWindowSeconds * kSecond;
    lantrix::Graficos.clear();
    lantrix::tGrafico& g = lantrix::Graficos.grow();
    g.DevMac = "02:4F:53:00:00:02";
    g.SensorID = "1";
    const auto append = [&] {
        const lantrix::tAmostraGrafico s = readings.next();
        lantrix::AdicionarValorAoGrafico(1, "Sensor 1", "Room 2", s.Valor, s.Max, s.Min, s.Momento,
                                         lantrix::gdatIntervaloGrafico);
    };
    for (long k = 0; k < readings.warmUp(); ++k) append();
    for (auto _ : state) append();
    state.counters["held"] = static_cast<double>(lantrix::Graficos[1].Amostras.upperBound());
    benchmark::DoNotOptimize(lantrix::Graficos[1].EscalaMax);
    lantrix::Graficos.clear();
}

// Every sample looked at for every append.
void FullLook(benchmark::State& state, Case c, long rate) {
    Readings readings(c, rate);
    lantrix::FullLookWindow window;
    const auto append = [&] {
        const lantrix::tAmostraGrafico s = readings.next();
        window.add(s, platform::Now() - kWindowSeconds * kSecond);
    };
    for (long k = 0; k < readings.warmUp(); ++k) append();
    for (auto _ : state) append();
    state.counters["held"] = static_cast<double>(window.samples.size());
    benchmark::DoNotOptimize(window.escalaMax);
}

const long kRates[] = {50, 1000};

std::string name(const char* side, Case c, long rate) {
    return std::string("graph/") + caseName(c) + "/" + side + "/" + std::to_string(rate);
}

// ---- The worst single sample -----------------------------------------------------------------------

enum class Disturbance { None, Back60s, Back1h, Forward60s, BackThenOn, NaN, Ahead60s };

struct Scenario {
    const char* name;
    Disturbance disturbance;
    long secondsAfter;  // fed after the disturbance
};

const Scenario kScenarios[] = {
    {"in order", Disturbance::None, 60},
    {"60 s step back", Disturbance::Back60s, 150},
    {"1 h step back", Disturbance::Back1h, 180},
    {"60 s step forward", Disturbance::Forward60s, 60},
    {"60 s back, 2 min on", Disturbance::BackThenOn, 60},
    {"one NaN", Disturbance::NaN, 60},
    {"one 60 s ahead", Disturbance::Ahead60s, 120},
};
const long kWorstRates[] = {1000, 7500, 16000};
constexpr long kSecondsBefore = 60;

double threadCpuNs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

struct Worst {
    double first = 0;      // ns: the first sample at or after the disturbance
    double after = 0;      // ns: the worst of the others
    double from90s = 0;    // ns: the worst from 90 s after the disturbance on
    double perSample = 0;  // ns: over 30 s from the second sample after the disturbance
};

// How a run times its appends: each one, or only the 30 s of samples after the disturbance
// (from the second one after it) as a whole, through the feed's append or on the window alone
// (its drop, append and extremes, as the feed's append calls them), or nothing but the making
// of the samples (which the times as a whole are given without).
enum class Timing { EachAppend, FeedAsAWhole, WindowAsAWhole, SamplesAlone };

// Feeds one graph the readings of `rate` a second from a minute before the disturbance to
// `secondsAfter` after it.
Worst feed(const Scenario& scenario, long rate, Timing timing) {
    platform::VirtualClock clock;
    const auto base = platform::wallNow();
    lantrix::gdatIntervaloGrafico = kWindowSeconds * kSecond;
    lantrix::Graficos.clear();
    lantrix::tGrafico& g = lantrix::Graficos.grow();
    g.DevMac = "02:4F:53:00:00:02";
    g.SensorID = "1";
    lantrix::SampleWindow window;
    const long disturbed = kSecondsBefore * rate;
    const long total = disturbed + scenario.secondsAfter * rate;
    const long stretch = kWindowSeconds * rate;
    const bool each = timing == Timing::EachAppend;
    Worst worst;
    double stretchStart = 0;
    for (long k = 0; k < total; ++k) {
        long offsetMs = 0;
        if (k >= disturbed) {
            if (scenario.disturbance == Disturbance::Back60s) offsetMs = -60000;
            if (scenario.disturbance == Disturbance::Back1h) offsetMs = -3600000;
            if (scenario.disturbance == Disturbance::Forward60s) offsetMs = 60000;
            // 20 s after the step back, on by two minutes: every sample of both stretches leaves.
            if (scenario.disturbance == Disturbance::BackThenOn)
                offsetMs = k < disturbed + 20 * rate ? -60000 : 60000;
        }
        clock.setWallTime(base + std::chrono::milliseconds(k * 1000 / rate + offsetMs));
        const unsigned noise = (static_cast<unsigned>(k) * 2654435761u) >> 24;
        double value = 20 + 5 * std::sin(static_cast<double>(k) / 400.0) + (noise % 16) / 4.0;
        OleDate momento = platform::Now();
        if (k == disturbed && scenario.disturbance == Disturbance::NaN)
            value = std::numeric_limits<double>::quiet_NaN();
        if (k == disturbed && scenario.disturbance == Disturbance::Ahead60s) momento += 60 * kSecond;
        if (!each && k == disturbed + 2) stretchStart = threadCpuNs();
        const double before = each ? threadCpuNs() : 0;
        if (timing == Timing::SamplesAlone) {
            benchmark::DoNotOptimize(value);
            benchmark::DoNotOptimize(momento);
        } else if (timing == Timing::WindowAsAWhole) {
            window.dropBefore(platform::Now() - lantrix::gdatIntervaloGrafico);
            window.append({value, momento, 30, 10});
            benchmark::DoNotOptimize(window.extremes());
        } else {
            lantrix::AdicionarValorAoGrafico(1, "Sensor 1", "Room 2", value, 30, 10, momento,
                                             lantrix::gdatIntervaloGrafico);
        }
        if (each && k >= disturbed) {
            const double spent = threadCpuNs() - before;
            if (k == disturbed) worst.first = spent;
            else worst.after = std::max(worst.after, spent);
            if (k >= disturbed + 90 * rate) worst.from90s = std::max(worst.from90s, spent);
        }
        if (!each && k == disturbed + 1 + stretch)
            worst.perSample = (threadCpuNs() - stretchStart) / static_cast<double>(stretch);
    }
    benchmark::DoNotOptimize(lantrix::Graficos[1].EscalaMax);
    lantrix::Graficos.clear();
    return worst;
}

// The least of `rounds` runs of each figure (a busy machine only ever adds to them).
Worst leastOf(int rounds, const Scenario& scenario, long rate, Timing timing) {
    Worst least = feed(scenario, rate, timing);
    for (int r = 1; r < rounds; ++r) {
        const Worst w = feed(scenario, rate, timing);
        least.first = std::min(least.first, w.first);
        least.after = std::min(least.after, w.after);
        least.from90s = std::min(least.from90s, w.from90s);
        least.perSample = std::min(least.perSample, w.perSample);
    }
    return least;
}

void printWorstSamples(int rounds) {
    std::printf("\nWorst single sample (the feed's append: drop, append, extremes, axis), window of 30 s, CPU time;\n"
                "per sample over 30 s after it (without making the samples) through the feed and on the window\n"
                "alone, and next to in order; the least of %d runs:\n", rounds);
    std::printf("  %6s  %-20s %10s %11s %12s  %-18s %s\n", "rate/s", "disturbance", "first", "worst after",
                "from 90 s on", "feed per sample", "window per sample");
    for (const long rate : kWorstRates) {
        double feedInOrder = 0;
        double windowInOrder = 0;
        for (const Scenario& scenario : kScenarios) {
            const Worst timed = leastOf(rounds, scenario, rate, Timing::EachAppend);
            const double making = leastOf(rounds, scenario, rate, Timing::SamplesAlone).perSample;
            const double feedCost = leastOf(rounds, scenario, rate, Timing::FeedAsAWhole).perSample - making;
            const double windowCost = leastOf(rounds, scenario, rate, Timing::WindowAsAWhole).perSample - making;
            if (scenario.disturbance == Disturbance::None) feedInOrder = feedCost, windowInOrder = windowCost;
            char late[32] = "";
            if (scenario.secondsAfter > 90) std::snprintf(late, sizeof late, "%9.3f ms", timed.from90s / 1e6);
            std::printf("  %6ld  %-20s %7.3f ms %8.3f ms %12s  %6.0f ns (%4.1fx)   %6.0f ns (%4.1fx)\n", rate,
                        scenario.name, timed.first / 1e6, timed.after / 1e6, late, feedCost, feedCost / feedInOrder,
                        windowCost, windowCost / windowInOrder);
            std::fflush(stdout);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Options of ours, taken out before Google Benchmark reads the others.
    bool worstOnly = false;
    int rounds = 3;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--worst-only") == 0) worstOnly = true;
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
        else argv[kept++] = argv[i];
    }
    argc = kept;
    const bool filtered = std::any_of(argv + 1, argv + argc,
                                      [](const char* a) { return std::strncmp(a, "--benchmark_filter", 18) == 0; });
    if (worstOnly) {
        printWorstSamples(rounds);
        return 0;
    }
    for (const Case c : {Case::InOrder, Case::SteppedBack, Case::NaN}) {
        for (const long rate : kRates) {
            benchmark::RegisterBenchmark(name("upkeep", c, rate).c_str(),
                                         [c, rate](benchmark::State& state) { Upkeep(state, c, rate); });
            benchmark::RegisterBenchmark(name("full-look", c, rate).c_str(),
                                         [c, rate](benchmark::State& state) { FullLook(state, c, rate); });
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    lantrix::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nCPU time per sample, window of 30 s:\n");
    for (const Case c : {Case::InOrder, Case::SteppedBack, Case::NaN}) {
        for (const long rate : kRates) {
            const double upkeep = reporter.CpuTime(name("upkeep", c, rate));
            const double full = reporter.CpuTime(name("full-look", c, rate));
            if (upkeep > 0 && full > 0)
                std::printf("  %-12s %4ld/s: upkeep %9.3f us, full look %9.3f us (%.0fx)\n", caseName(c), rate,
                            upkeep / 1000, full / 1000, full / upkeep);
        }
    }
    if (!filtered) printWorstSamples(rounds);
    return 0;
}
