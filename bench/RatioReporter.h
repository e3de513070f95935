// The console table of Google Benchmark, and beside it what each run measured, so that a bench
// program can print its ratios to the peers after the table. With repetitions one aggregate of
// each benchmark is kept: the median, or another that the program names (such as "min", which a
// busy machine disturbs least; the program adds it with ComputeStatistics).
//
// A benchmark is found by its name as the table shows it; one timed in real time is found
// without the "/real_time" the table adds too.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace lantrix::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::string aggregate = "median") : aggregate_(std::move(aggregate)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != aggregate_) continue;
            Figures figures;
            figures.time = run.GetAdjustedRealTime();
            figures.cpuTime = run.GetAdjustedCPUTime();
            if (const auto rate = run.counters.find("items_per_second"); rate != run.counters.end())
                figures.itemsPerSecond = rate->second.value;
            if (const auto rate = run.counters.find("bytes_per_second"); rate != run.counters.end())
                figures.bytesPerSecond = rate->second.value;
            for (const auto& [counter, value] : run.counters) figures.counters[counter] = value.value;
            std::string name = run.run_name.str();
            figures_[name] = figures;
            if (const auto suffix = name.find("/real_time"); suffix != std::string::npos) {
                name.erase(suffix, std::string("/real_time").size());
                figures_[name] = figures;
            }
        }
    }

    // The time per iteration of benchmark `name`, in its unit; 0 when it did not run.
    double Time(const std::string& name) const { return Find(name).time; }
    // Its CPU time per iteration, in its unit; 0 when it did not run.
    double CpuTime(const std::string& name) const { return Find(name).cpuTime; }
    // Its items per second (for benchmarks that count items); 0 when it did not run.
    double ItemsPerSecond(const std::string& name) const { return Find(name).itemsPerSecond; }
    // Its throughput in MiB/s (for benchmarks that count bytes); 0 when it did not run.
    double MibPerSecond(const std::string& name) const { return Find(name).bytesPerSecond / (1 << 20); }
    // One of its user counters (state.counters), as the table shows it; 0 when it did not run.
    double Counter(const std::string& name, const std::string& counter) const {
        const Figures figures = Find(name);
        const auto it = figures.counters.find(counter);
        return it == figures.counters.end() ? 0 : it->second;
    }

private:
    struct Figures {
        double time = 0;
        double cpuTime = 0;
        double itemsPerSecond = 0;
        double bytesPerSecond = 0;
        std::map<std::string, double> counters;
    };
    Figures Find(const std::string& name) const {
        const auto it = figures_.find(name);
        return it == figures_.end() ? Figures{} : it->second;
    }
    std::string aggregate_;
    std::map<std::string, Figures> figures_;
};

}  // namespace lantrix::bench
