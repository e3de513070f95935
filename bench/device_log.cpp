// Ventrel's device-log download (a qvpld_ module fetching "/spilog.bin") next to libcurl fetching
// the same URL from the same loopback server, in one run: logs of 1, 4, 16 and 48 MiB of binary
// records, served as a device does (HTTP/1.0, Content-Length, then the server closes).
//
// Two ways, each the same on both sides. Kept: one module for every download, as a program that
// collects a device's log keeps it open (its receive buffer stays, sized by a first download that
// is not timed), next to one libcurl handle and one string kept likewise. Fresh: a new module for
// every download (its worker thread and its first receive buffer, sized by the announced
// Content-Length) next to a new handle and a string reserved by the Content-Length. libcurl reads
// in pieces of the size ours does (256 KiB). Times are real time (our side works on its worker
// thread). Prints, after the table, the time per download on each side, the ratio (the aim: at
// most 1.5 at 16 and 48 MiB) and our time per MiB, which stays flat when the time grows linearly
// with the size.
//
//     build/bin/bench_device_log
//     build/bin/bench_device_log --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

#include "bench/LoopbackBodyServer.h"
#include "bench/RatioReporter.h"
#include "deviceaccess/QvPld.h"

namespace {

constexpr int kSizesMiB[] = {1, 4, 16, 48};
constexpr long kReadBytes = 256 * 1024;  // what our receive loop takes from the socket at most

// One MiB of sensor records: 16 bytes each, the time going on a second a record.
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

// A device's web server that serves a log of the size last set, to any path.
std::atomic<std::size_t> logBytes{0};

lantrix::bench::LoopbackBodyServer& server() {
    static lantrix::bench::LoopbackBodyServer instance(recordPattern(), "application/octet-stream",
                                                       [](const std::string&) { return logBytes.load(); });
    return instance;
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

// The module's settings, reporting to `arrival`.
qvpld_settings moduleSettings(Arrival& arrival) {
    qvpld_settings settings;
    qvpld_clr_settings_struct(&settings);
    settings.ip = "127.0.0.1";
    settings.port = server().port();
    settings.user_data = &arrival;
    settings.callbacks.cb_bin = &onLog;
    settings.callbacks.cb_bin_error = &onFailure;
    settings.callbacks.cb_connect_error = &onFailure;
    return settings;
}

bool download(int id, Arrival& arrival, std::size_t size) {
    arrival.clear();
    return id >= 1 && qvpld_get_spilog_bin(id) == 0 && arrival.wait() == static_cast<int>(size);
}

// One module for every download, as a program that collects a device's log keeps it open: its
// receive buffer stays from one download to the next.
void VentrelKept(benchmark::State& state) {
    const std::size_t size = static_cast<std::size_t>(state.range(0)) << 20;
    logBytes = size;
    Arrival arrival;
    const qvpld_settings settings = moduleSettings(arrival);
    const int id = qvpld_open(&settings);
    // The first download sizes the buffer; it is the fresh way's to time.
    bool arrived = download(id, arrival, size);
    for (auto _ : state) {
        if (!arrived || !download(id, arrival, size)) {
            state.SkipWithError("the log did not arrive whole");
            break;
        }
    }
    qvpld_close(id);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}

// A new module for every download: its worker and its first receive buffer included.
void VentrelFresh(benchmark::State& state) {
    const std::size_t size = static_cast<std::size_t>(state.range(0)) << 20;
    logBytes = size;
    Arrival arrival;
    const qvpld_settings settings = moduleSettings(arrival);
    for (auto _ : state) {
        const int id = qvpld_open(&settings);
        const bool arrived = download(id, arrival, size);
        qvpld_close(id);
        if (!arrived) {
            state.SkipWithError("the log did not arrive whole");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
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
    const std::size_t size = static_cast<std::size_t>(state.range(0)) << 20;
    logBytes = size;
    const std::string url = "http://127.0.0.1:" + std::to_string(server().port()) + "/spilog.bin";
    const auto fetch = [&](CurlSink& sink) {
        sink.body.clear();  // its room stays
        sink.reserved = false;
        curl_easy_setopt(sink.easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(sink.easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
        curl_easy_setopt(sink.easy, CURLOPT_BUFFERSIZE, kReadBytes);
        curl_easy_setopt(sink.easy, CURLOPT_WRITEFUNCTION, &curlWrite);
        curl_easy_setopt(sink.easy, CURLOPT_WRITEDATA, &sink);
        return curl_easy_perform(sink.easy) == CURLE_OK && sink.body.size() == size;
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
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}

void LibcurlKept(benchmark::State& state) { Libcurl(state, true); }
void LibcurlFresh(benchmark::State& state) { Libcurl(state, false); }

}  // namespace

int main(int argc, char** argv) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    qvpld_init();
    const struct {
        const char* name;
        void (*run)(benchmark::State&);
    } sides[] = {{"kept/ventrel", VentrelKept}, {"kept/libcurl", LibcurlKept},
                 {"fresh/ventrel", VentrelFresh}, {"fresh/libcurl", LibcurlFresh}};
    for (const auto& side : sides)
        for (const int mib : kSizesMiB)
            benchmark::RegisterBenchmark((std::string("device_log/") + side.name).c_str(), side.run)
                ->Arg(mib)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    lantrix::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    for (const char* way : {"kept", "fresh"}) {
        std::printf("\n%-6s %-8s %12s %12s %8s %14s\n", way, "log", "ventrel ms", "libcurl ms", "ratio", "ventrel ms/MiB");
        for (const int mib : kSizesMiB) {
            const std::string suffix = "/" + std::to_string(mib) + "/real_time";
            const double ours = reporter.Time(std::string("device_log/") + way + "/ventrel" + suffix);
            const double curl = reporter.Time(std::string("device_log/") + way + "/libcurl" + suffix);
            if (ours == 0 || curl == 0) continue;
            std::printf("%-6s %4d MiB %12.2f %12.2f %7.2fx %14.3f\n", way, mib, ours, curl, ours / curl, ours / mib);
        }
    }
    std::printf("\nkept: one module (one libcurl handle and string) for every download; fresh: a new one for\n"
                "each. ratio: our time over libcurl's for the same log (the aim: at most 1.50x at 16 and 48\n"
                "MiB); ms/MiB stays flat when the time grows linearly with the log's size.\n");
    benchmark::Shutdown();
    qvpld_uninit();
    curl_global_cleanup();
    return 0;
}
