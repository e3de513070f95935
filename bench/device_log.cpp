// Ventrel's device-log download (a qvpld_ module fetching "/spilog.txt" or "/spilog.bin") next to
// libcurl fetching the same URL from the same loopback server, in one run: text logs of CR LF
// lines as a device writes them and logs of binary records, of 10 KB, 100 KB, 1 MB, 10 MB and
// 48 MiB, served as a device does (HTTP/1.0, Content-Length, then the server closes). A text log
// goes through the module's record filter: the one that keeps every record (what a program that
// collects whole logs sets), and, in the rows "text, sensors", one that drops the records of
// inputs and outputs (two lines in three). The rows "text, LF first" and "sensors, LF first" are
// the same logs with the CR of their first line left out: a log that is not plain (CR LF after
// every line) in one place only.
//
// Two ways, each the same on both sides. Kept: one module for every download, as a program that
// collects a device's log keeps it open (its receive buffer stays, sized by a first download that
// is not timed), next to one libcurl handle and one string kept likewise. Fresh: a new module for
// every download (its worker thread and its first receive buffer, sized by the announced
// Content-Length) next to a new handle and a string reserved by the Content-Length. libcurl reads
// in pieces of the size ours does (256 KiB). Times are real time (our side works on its worker
// thread). Prints, after the table, the time per download on each side, the ratio (the aim: at
// most 1.2 for every log of 10 KB to 10 MB; a text log filtered to the sensors, which the module
// filters as it arrives, at most 1.3 from 100 KB on, against libcurl's whole text) and our time
// per MB, which stays flat when the time grows linearly with the size; and the memory one download
// adds to the process at its peak, its buffer (or libcurl's string) included. On a busy machine,
// two cores and the runs of both sides interleaved:
//
//     taskset -c 2,3 build/bin/bench_device_log --benchmark_repetitions=10
//         --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
//
//     build/bin/bench_device_log
//     build/bin/bench_device_log --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//     build/bin/bench_device_log --benchmark_filter=kept/.*/text
//     build/bin/bench_device_log --benchmark_filter='kept/.*/(text|sensors)(-lf)?/.*/50331648'
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bench/LoopbackBodyServer.h"
#include "bench/PeakMemory.h"
#include "bench/RatioReporter.h"
#include "deviceaccess/QvPld.h"

namespace {

constexpr long long kSizes[] = {10'000, 100'000, 1'000'000, 10'000'000, 48LL << 20};
constexpr long kReadBytes = 256 * 1024;  // what our receive loop takes from the socket at most

const char* sizeName(long long bytes) {
    switch (bytes) {
        case 10'000: return "10 KB";
        case 100'000: return "100 KB";
        case 1'000'000: return "1 MB";
        case 10'000'000: return "10 MB";
        default: return "48 MiB";
    }
}

// A MiB of binary sensor records: 16 bytes each, the time going on a second a record.
std::string recordPattern() {
    std::string pattern;
    for (std::uint32_t n = 0; pattern.size() < (1u << 20); ++n) {
        const std::uint32_t time = 1300089909 + n;
        const unsigned char record[16] = {16, 0, static_cast<unsigned char>(time), static_cast<unsigned char>(time >> 8),
                                          static_cast<unsigned char>(time >> 16), static_cast<unsigned char>(time >> 24),
                                          1, 2, 101, 0, 235, 0, 102, 0, 0xF4, 0xFF};
        pattern.append(reinterpret_cast<const char*>(record), sizeof record);
    }
    return pattern;
}

// About a MiB of a device's text log, in rounds as devsim writes them: a line of four sensors, one
// of two inputs, one of two outputs, a minute apart; the values change from round to round.
std::string linePattern(std::vector<std::size_t>& lineEnds) {
    std::string pattern;
    for (int n = 0; pattern.size() < (1u << 20); ++n) {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "2011/03/%02d;%02d:%02d:00;", 1 + n / 1440 % 28, n / 60 % 24, n % 60);
        const std::string time = stamp;
        const std::string lines[] = {
            time + (n % 7 == 0 ? "1" : "0") + ";0;4;1;" + std::to_string(200 + n % 50) + ";2;" +
                std::to_string(550 + n % 90) + ";3;" + std::to_string(-12 - n % 30) + ";4;1000;\r\n",
            time + "0;3;2;1;" + std::to_string(n % 2) + ";2;1;\r\n",
            time + "0;4;2;151;" + std::to_string((n / 3) % 2) + ";152;1;\r\n",
        };
        for (const std::string& line : lines) {
            pattern += line;
            lineEnds.push_back(pattern.size());
        }
    }
    return pattern;
}

// The sizes last set, which the servers answer any path with.
std::atomic<std::size_t> logBytes{0};

lantrix::bench::LoopbackBodyServer& binaryServer() {
    static lantrix::bench::LoopbackBodyServer instance(recordPattern(), "application/octet-stream",
                                                       [](const std::string&) { return logBytes.load(); });
    return instance;
}

std::vector<std::size_t>& textLineEnds() {
    static std::vector<std::size_t> ends;
    return ends;
}

lantrix::bench::LoopbackBodyServer& textServer() {
    static lantrix::bench::LoopbackBodyServer instance(linePattern(textLineEnds()), "text/plain",
                                                       [](const std::string&) { return logBytes.load(); });
    return instance;
}

// The same log, its first line ending in an LF alone.
lantrix::bench::LoopbackBodyServer& lfFirstServer() {
    static lantrix::bench::LoopbackBodyServer instance = [] {
        std::string opening = textServer().pattern();
        opening.erase(textLineEnds().front() - 2, 1);
        return lantrix::bench::LoopbackBodyServer(textServer().pattern(), "text/plain",
                                                  [](const std::string&) { return logBytes.load(); }, opening);
    }();
    return instance;
}

// A text log ends with a whole line: the size is cut back to the last line end it holds.
std::size_t wholeTextSize(std::size_t size) {
    const std::size_t period = textServer().pattern().size();
    std::size_t rest = size % period;
    std::size_t whole = 0;
    for (const std::size_t end : textLineEnds())
        if (end <= rest) whole = end;
    return size - rest + whole;
}

enum class Kind { Text, TextSensors, Binary, TextLfFirst, SensorsLfFirst };

struct Log {
    Kind kind;
    std::size_t size;
    bool lfFirst() const { return kind == Kind::TextLfFirst || kind == Kind::SensorsLfFirst; }
    bool sensors() const { return kind == Kind::TextSensors || kind == Kind::SensorsLfFirst; }
    lantrix::bench::LoopbackBodyServer& server() const {
        return kind == Kind::Binary ? binaryServer() : lfFirst() ? lfFirstServer() : textServer();
    }
    const char* path() const { return kind == Kind::Binary ? "/spilog.bin" : "/spilog.txt"; }
};

// The log a benchmark's arguments name (its kind, its size); the servers serve its size.
Log logOf(const benchmark::State& state) {
    const auto kind = static_cast<Kind>(state.range(0));
    const auto size = static_cast<std::size_t>(state.range(1));
    Log log{kind, kind == Kind::Binary ? size : wholeTextSize(size)};
    if (log.lfFirst()) --log.size;
    logBytes = log.size;
    return log;
}

// The most memory a benchmark's run added to the process, in MiB.
void countPeak(benchmark::State& state, const lantrix::bench::PeakAbove& peak) {
    state.counters["peak_MiB"] = static_cast<double>(peak.bytes()) / (1 << 20);
}

// What the module's callbacks report: the length of the log, or -1 for a failure.
class Arrival {
public:
    void clear() {
        std::lock_guard guard(lock_);
        length_.reset();
    }
    void report(int length) {
        {
            std::lock_guard guard(lock_);
            length_ = length;
        }
        changed_.notify_all();
    }
    int wait() {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [&] { return length_.has_value(); });
        return *length_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::optional<int> length_;
};

void onLog(int, void* user, char*, int length) { static_cast<Arrival*>(user)->report(length); }
void onFailure(int, void* user, qv_last_error* error) {
    std::fprintf(stderr, "the download failed: %s (%d)\n", error->sdk_text, error->sdk_code);
    static_cast<Arrival*>(user)->report(-1);
}

// The module's settings for `log`, reporting to `arrival`.
qvpld_settings moduleSettings(const Log& log, Arrival& arrival) {
    qvpld_settings settings;
    qvpld_clr_settings_struct(&settings);
    settings.ip = "127.0.0.1";
    settings.port = log.server().port();
    settings.rec_group = log.sensors() ? 1 : 0;
    settings.user_data = &arrival;
    settings.callbacks.cb_csv = &onLog;
    settings.callbacks.cb_bin = &onLog;
    settings.callbacks.cb_csv_error = &onFailure;
    settings.callbacks.cb_bin_error = &onFailure;
    settings.callbacks.cb_connect_error = &onFailure;
    return settings;
}

// One download; whether the log arrived (all of it, or for the sensors only some of it).
bool download(int id, Arrival& arrival, const Log& log) {
    arrival.clear();
    if (id < 1) return false;
    const int asked = log.kind == Kind::Binary ? qvpld_get_spilog_bin(id) : qvpld_get_spilog_csv(id);
    const int length = asked == 0 ? arrival.wait() : -1;
    // A kept line ending in an LF alone gets its CR.
    const int expected = static_cast<int>(log.size) + (log.lfFirst() ? 1 : 0);
    return log.sensors() ? length > 0 && length < expected : length == expected;
}

// One module for every download, as a program that collects a device's log keeps it open: its
// receive buffer stays from one download to the next.
void VentrelKept(benchmark::State& state) {
    const Log log = logOf(state);
    const lantrix::bench::PeakAbove peak;
    Arrival arrival;
    const qvpld_settings settings = moduleSettings(log, arrival);
    const int id = qvpld_open(&settings);
    // The first download sizes the buffer; it is the fresh way's to time.
    bool arrived = download(id, arrival, log);
    for (auto _ : state) {
        if (!arrived || !download(id, arrival, log)) {
            state.SkipWithError("the log did not arrive whole");
            break;
        }
    }
    qvpld_close(id);
    countPeak(state, peak);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(log.size));
}

// A new module for every download: its worker and its first receive buffer included.
void VentrelFresh(benchmark::State& state) {
    const Log log = logOf(state);
    const lantrix::bench::PeakAbove peak;
    Arrival arrival;
    const qvpld_settings settings = moduleSettings(log, arrival);
    for (auto _ : state) {
        const int id = qvpld_open(&settings);
        const bool arrived = download(id, arrival, log);
        qvpld_close(id);
        if (!arrived) {
            state.SkipWithError("the log did not arrive whole");
            break;
        }
    }
    countPeak(state, peak);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(log.size));
}

struct CurlSink {
    CURL* easy = nullptr;
    std::string body;
    bool reserved = false;
};

std::size_t curlWrite(char* data, std::size_t one, std::size_t count, void* target) {
    auto& sink = *static_cast<CurlSink*>(target);
    if (!sink.reserved) {
        curl_off_t length = -1;
        curl_easy_getinfo(sink.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length > 0) sink.body.reserve(static_cast<std::size_t>(length) + 1);
        sink.reserved = true;
    }
    sink.body.append(data, one * count);
    return one * count;
}

// libcurl's side: a handle and a string, kept for every download or made afresh for each.
void Libcurl(benchmark::State& state, bool kept) {
    const Log log = logOf(state);
    const lantrix::bench::PeakAbove peak;
    const std::string url = "http://127.0.0.1:" + std::to_string(log.server().port()) + log.path();
    const auto fetch = [&](CurlSink& sink) {
        sink.body.clear();  // its room stays
        sink.reserved = false;
        curl_easy_setopt(sink.easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(sink.easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
        curl_easy_setopt(sink.easy, CURLOPT_BUFFERSIZE, kReadBytes);
        curl_easy_setopt(sink.easy, CURLOPT_WRITEFUNCTION, &curlWrite);
        curl_easy_setopt(sink.easy, CURLOPT_WRITEDATA, &sink);
        return curl_easy_perform(sink.easy) == CURLE_OK && sink.body.size() == log.size;
    };
    CurlSink keptSink;
    keptSink.easy = curl_easy_init();
    // As on our side, the kept string is sized by a first download that is not timed.
    bool fetched = !kept || fetch(keptSink);
    for (auto _ : state) {
        CurlSink freshSink;
        CurlSink& sink = kept ? keptSink : freshSink;
        if (!kept) sink.easy = curl_easy_init();
        fetched = fetched && fetch(sink);
        if (!kept) curl_easy_cleanup(sink.easy);
        if (!fetched) {
            state.SkipWithError("libcurl's download failed");
            break;
        }
    }
    curl_easy_cleanup(keptSink.easy);
    countPeak(state, peak);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(log.size));
}

void LibcurlKept(benchmark::State& state) { Libcurl(state, true); }
void LibcurlFresh(benchmark::State& state) { Libcurl(state, false); }

struct KindName {
    Kind kind;
    const char* name;   // in the benchmarks' names
    const char* shown;  // in the table of ratios
};
constexpr KindName kKinds[] = {{Kind::Text, "text", "text"},
                               {Kind::TextSensors, "sensors", "text, sensors"},
                               {Kind::Binary, "binary", "binary"},
                               {Kind::TextLfFirst, "text-lf", "text, LF first"},
                               {Kind::SensorsLfFirst, "sensors-lf", "sensors, LF first"}};

// The log libcurl fetches beside ours: the same text whatever our filter keeps.
const KindName& peerOf(const KindName& kind) {
    switch (kind.kind) {
        case Kind::TextSensors: return kKinds[0];
        case Kind::SensorsLfFirst: return kKinds[3];
        default: return kind;
    }
}

std::string benchName(const char* way, const char* side, const KindName& kind) {
    return std::string("device_log/") + way + "/" + side + "/" + kind.name;
}

}  // namespace

int main(int argc, char** argv) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    qvpld_init();
    const struct {
        const char* way;
        const char* side;
        void (*run)(benchmark::State&);
    } sides[] = {{"kept", "ventrel", VentrelKept}, {"kept", "libcurl", LibcurlKept},
                 {"fresh", "ventrel", VentrelFresh}, {"fresh", "libcurl", LibcurlFresh}};
    for (const auto& side : sides)
        for (const KindName& kind : kKinds) {
            if (&peerOf(kind) != &kind && std::string(side.side) == "libcurl") continue;
            for (const long long size : kSizes)
                benchmark::RegisterBenchmark(benchName(side.way, side.side, kind).c_str(), side.run)
                    ->Args({static_cast<long long>(kind.kind), size})
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime()
                    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
        }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // With repetitions the least time of each, which a busy machine disturbs least.
    lantrix::bench::RatioReporter reporter("min");
    benchmark::RunSpecifiedBenchmarks(&reporter);

    for (const char* way : {"kept", "fresh"}) {
        std::printf("\n%-6s %-17s %-7s %12s %12s %8s %13s %11s %11s\n", way, "log", "size", "ventrel ms", "libcurl ms",
                    "ratio", "ventrel ms/MB", "ventrel MiB", "libcurl MiB");
        for (const KindName& kind : kKinds)
            for (const long long size : kSizes) {
                const std::string suffix = "/" + std::to_string(static_cast<int>(kind.kind)) + "/" + std::to_string(size);
                const KindName& peerKind = peerOf(kind);
                const std::string ourName = benchName(way, "ventrel", kind) + suffix;
                const std::string curlName = benchName(way, "libcurl", peerKind) + "/" +
                                             std::to_string(static_cast<int>(peerKind.kind)) + "/" + std::to_string(size);
                const double ours = reporter.Time(ourName);
                const double curl = reporter.Time(curlName);
                if (ours == 0 || curl == 0) continue;
                std::printf("%-6s %-17s %-7s %12.3f %12.3f %7.2fx %13.3f %11.1f %11.1f\n", way, kind.shown,
                            sizeName(size), ours, curl, ours / curl, ours / (static_cast<double>(size) / 1e6),
                            reporter.Counter(ourName, "peak_MiB"), reporter.Counter(curlName, "peak_MiB"));
            }
    }
    std::printf("\nkept: one module (one libcurl handle and string) for every download; fresh: a new one for\n"
                "each. ratio: our time over libcurl's for the same log (the aim: at most 1.20x for every log\n"
                "of 10 KB to 10 MB; \"text, sensors\" against libcurl's whole text, at most 1.30x from 100 KB);\n"
                "ms/MB stays flat when the time grows linearly with the log's size. MiB: the most memory one run\n"
                "added to the process (buffer or string included; with repetitions, that of the run shown). Below\n"
                "32 MiB the allocator may keep the memory of our worker's buffer from one run to the next, and\n"
                "our figure then misses it; a log of 48 MiB has its buffer mapped and given back on its own.\n");
    benchmark::Shutdown();
    qvpld_uninit();
    curl_global_cleanup();
    return 0;
}
