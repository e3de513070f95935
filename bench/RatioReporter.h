// The console table of Google Benchmark, and beside it what each run measured, so that a bench
// program can print its ratios to the peers after the table. With repetitions the median of
// each benchmark is kept.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace lantrix::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            time_[run.run_name.str()] = run.GetAdjustedRealTime();
            const auto rate = run.counters.find("bytes_per_second");
            if (rate != run.counters.end()) bytesPerSecond_[run.run_name.str()] = rate->second.value;
        }
    }

    // The time per iteration of benchmark `name`, in its unit; 0 when it did not run.
    double Time(const std::string& name) const { return Find(time_, name); }
    // Its throughput in MiB/s (for benchmarks that count bytes); 0 when it did not run.
    double MibPerSecond(const std::string& name) const { return Find(bytesPerSecond_, name) / (1 << 20); }

private:
    static double Find(const std::map<std::string, double>& values, const std::string& name) {
        const auto it = values.find(name);
        return it == values.end() ? 0.0 : it->second;
    }
    std::map<std::string, double> time_;
    std::map<std::string, double> bytesPerSecond_;
};

}  // namespace lantrix::bench
