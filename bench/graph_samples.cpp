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
//     build/bin/bench_graph_samples
//     build/bin/bench_graph_samples --benchmark_filter=stepped-back
#include "bench/RatioReporter.h"
#include "core/GraphList.h"
#include "mainwindow/GraphInterval.h"
#include "mainwindow/GraphSamples.h"
#include "mainwindow/tests/GraphWindowReference.h"
#include "platform/base/Clock.h"
#include "platform/runtime/OleDate.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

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

}  // namespace

int main(int argc, char** argv) {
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
    return 0;
}
