// Nerith's HTTP download next to libcurl, in one run, from the same loopback server: bodies of
// 1 KiB to 64 MiB (a device-like XML document), saved to a string (the synchronous Download
// the search dialog uses) and to a file (StartDownload with SaveToFile), each against
// libcurl's easy interface fetching the same URL inside this process (HTTP/1.0, the server
// closes): into a string through its write callback, and into a file, once with a new handle
// per transfer (as we make a new object per download) and once with one handle kept for every
// transfer; libcurl reads in pieces of the size ours does (64 KiB). Rounds interleave the sides.
// Prints the median time per download, the ratio to the faster libcurl, the page faults per
// download of each side and our peak memory above what the process held before the download,
// as a multiple of the body. The allocator runs with its defaults on both sides, as in the
// program.
//
//     build/bin/bench_http_download              (5 rounds)
//     build/bin/bench_http_download --rounds 9
//     build/bin/bench_http_download --sizes 1,1024    (bodies in KiB)
//     build/bin/bench_http_download --targets string  (or file; both by default)
//
// Our times include the completion step (the loop's next turn) and, for a string, the text
// decoding every download into a string does (UTF-8, a CR before each line feed); for a file,
// the replacement of the old file (a temporary file flushed to disk and renamed), which the
// libcurl side does the same way (the last line gives what a flush costs on this disk). Small
// bodies are timed over many downloads per round.
#include "bench/LoopbackBodyServer.h"
#include "bench/PeakMemory.h"
#include "httpclient/BQsock.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/win/MessageLoop.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kReadBytes = 64 * 1024;  // what our receive loop takes from the socket at a time

// A device-like document: short lines of XML, each ended by a line feed.
std::string bodyPattern() {
    std::string pattern;
    const std::string line = "<Sensor><ID>17</ID><Value>23.5</Value><Unit>0</Unit></Sensor>\n";
    while (pattern.size() < 256 * 1024) pattern += line;
    return pattern;
}

// GET /<bytes> answers that many bytes of the pattern, then the server closes, as the devices do.
std::size_t requestedBytes(const std::string& request) {
    return std::strtoull(request.c_str() + request.find('/') + 1, nullptr, 10);
}

using lantrix::bench::resetPeak;
using lantrix::bench::statusField;

struct Run {
    double ms = 0;
    long pageFaults = 0;
    std::size_t extraPeak = 0;  // ours: peak above what the process held before
    bool ok = false;
};

// Page faults of this process so far (minor ones: pages the system hands out afresh).
long pageFaults() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double elapsedMs(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

class Ours {
public:
    Ours() {
        sink_->on(nerith::dispid::Downloaded, [this](std::span<platform::Variant>) { done_ = true; });
        sink_->on(nerith::dispid::ErrorR, [this](std::span<platform::Variant> args) {
            std::fprintf(stderr, "ErrorR %d\n", args[0].toLong());
            done_ = true;
        });
    }

    void measurePeak(bool on) { measurePeak_ = on; }

    Run toString(int port, std::size_t size, std::size_t expected) {
        auto sock = fresh();
        const std::size_t before = measurePeak_ ? statusField("VmRSS:") : 0;
        if (measurePeak_) resetPeak();
        const long faults = pageFaults();
        const auto start = Clock::now();
        const std::string body = sock->Download("http://127.0.0.1/" + std::to_string(size), port, 60000);
        Run run;
        run.ms = elapsedMs(start);
        run.pageFaults = pageFaults() - faults;
        if (measurePeak_) run.extraPeak = statusField("VmHWM:") - before;
        run.ok = body.size() == expected;
        return run;
    }

    Run toFile(int port, std::size_t size, const std::string& path) {
        auto sock = fresh();
        const std::size_t before = measurePeak_ ? statusField("VmRSS:") : 0;
        if (measurePeak_) resetPeak();
        done_ = false;
        const long faults = pageFaults();
        const auto start = Clock::now();
        sock->StartDownload("http://127.0.0.1/" + std::to_string(size), port, 60000, false, true, 1, path);
        platform::MessageLoop::pumpUntil([this] { return done_; });
        Run run;
        run.ms = elapsedMs(start);
        run.pageFaults = pageFaults() - faults;
        if (measurePeak_) run.extraPeak = statusField("VmHWM:") - before;
        run.ok = std::filesystem::file_size(path) == size;
        return run;
    }

private:
    platform::Ref<nerith::BQsock> fresh() {
        auto sock = platform::makeObject<nerith::BQsock>();
        sock->setCallback(platform::unknownOf(sink_));
        return sock;
    }

    platform::Ref<platform::EventSink> sink_ = platform::makeObject<platform::EventSink>(nerith::iidBQsockEvents);
    bool done_ = false;
    bool measurePeak_ = false;
};

// libcurl fetches the URL into `output`, or with an empty one into a string of this process,
// with a new easy handle or with the one it keeps. Both sides do the same work around the
// transfer: the string is reserved by the announced Content-Length, as ours is; the file
// replaces the old one as ours does (a temporary file in the same folder, flushed to disk,
// renamed over the target, the folder flushed).
class Curl {
public:
    Curl() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        kept_ = curl_easy_init();
    }
    ~Curl() {
        curl_easy_cleanup(kept_);
        curl_global_cleanup();
    }

    Run fetch(int port, std::size_t size, const std::string& output, bool keptHandle) {
        const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/" + std::to_string(size);
        const long faults = pageFaults();
        const auto start = Clock::now();
        Sink sink;
        sink.easy = keptHandle ? kept_ : curl_easy_init();
        curl_easy_setopt(sink.easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(sink.easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
        curl_easy_setopt(sink.easy, CURLOPT_BUFFERSIZE, kReadBytes);
        curl_easy_setopt(sink.easy, CURLOPT_WRITEFUNCTION, &Curl::write);
        curl_easy_setopt(sink.easy, CURLOPT_WRITEDATA, &sink);
        const std::string temporary = output + ".part";
        if (!output.empty()) sink.fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        const CURLcode result = curl_easy_perform(sink.easy);
        curl_off_t bytes = 0;
        curl_easy_getinfo(sink.easy, CURLINFO_SIZE_DOWNLOAD_T, &bytes);
        if (!keptHandle) curl_easy_cleanup(sink.easy);
        bool saved = output.empty();
        if (sink.fd >= 0) {
            saved = ::fsync(sink.fd) == 0 && ::close(sink.fd) == 0 && ::rename(temporary.c_str(), output.c_str()) == 0;
            const int folder = ::open(std::filesystem::path(output).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folder >= 0) {
                ::fsync(folder);
                ::close(folder);
            }
        }
        Run run;
        run.ms = elapsedMs(start);
        run.pageFaults = pageFaults() - faults;
        run.ok = result == CURLE_OK && saved && static_cast<std::size_t>(bytes) == size &&
                 (!output.empty() || sink.body.size() == size);
        return run;
    }

private:
    struct Sink {
        CURL* easy = nullptr;
        std::string body;
        bool reserved = false;
        int fd = -1;
    };

    static std::size_t write(char* data, std::size_t one, std::size_t count, void* target) {
        auto& sink = *static_cast<Sink*>(target);
        const std::size_t bytes = one * count;
        if (sink.fd >= 0) {
            for (std::size_t done = 0; done < bytes;) {
                const ssize_t written = ::write(sink.fd, data + done, bytes - done);
                if (written <= 0) return 0;
                done += static_cast<std::size_t>(written);
            }
            return bytes;
        }
        if (!sink.reserved) {
            curl_off_t length = -1;
            curl_easy_getinfo(sink.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            if (length > 0) sink.body.reserve(static_cast<std::size_t>(length));
            sink.reserved = true;
        }
        sink.body.append(data, bytes);
        return bytes;
    }

    CURL* kept_ = nullptr;
};

// What flushing a file of `size` bytes to disk costs here, in ms.
double fsyncMs(const std::string& path, std::size_t size, const std::string& pattern) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    for (std::size_t written = 0; written < size; written += pattern.size())
        if (::write(fd, pattern.data(), std::min(pattern.size(), size - written)) < 0) break;
    const auto start = Clock::now();
    ::fsync(fd);
    const double ms = elapsedMs(start);
    ::close(fd);
    return ms;
}

template <class Get>
double median(std::vector<Run>& runs, Get get) {
    std::vector<double> values;
    for (const Run& r : runs) values.push_back(static_cast<double>(get(r)));
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    std::vector<std::size_t> sizesKiB = {1, 16, 1024, 2048, 8 * 1024, 64 * 1024};
    std::vector<bool> targets = {false, true};  // to a string, to a file
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
        if (std::string(argv[i]) == "--targets" && std::string(argv[i + 1]) != "both")
            targets = {std::string(argv[i + 1]) == "file"};
        if (std::string(argv[i]) == "--sizes") {
            sizesKiB.clear();
            for (const char* p = argv[i + 1]; *p != '\0';) {
                char* end = nullptr;
                const unsigned long long kib = std::strtoull(p, &end, 10);
                if (end == p) break;
                if (kib > 0) sizesKiB.push_back(kib);
                p = *end == ',' ? end + 1 : end;
            }
        }
    }
    lantrix::bench::LoopbackBodyServer server(bodyPattern(), "text/xml", requestedBytes);
    Ours ours;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("bench-http-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string ourFile = (folder / "ours.bin").string();
    const std::string curlFile = (folder / "curl.bin").string();

    std::printf("%-16s %9s %9s %9s %7s %9s %9s %9s %10s %7s\n", "body, target", "ours ms", "curl ms", "kept ms",
                "ratio", "ours pf", "curl pf", "kept pf", "our peak", "x body");
    bool allOk = true;
    Curl curl;
    // Memory first, one download of each kind, each download's peak above what the process
    // held before it.
    ours.measurePeak(true);
    std::vector<std::pair<std::size_t, std::size_t>> peaks;  // string, file
    for (const std::size_t kib : sizesKiB) {
        const std::size_t size = kib << 10;
        const Run string = ours.toString(server.port(), size, 0);
        const Run file = targets.back() ? ours.toFile(server.port(), size, ourFile) : Run{};
        peaks.emplace_back(string.extraPeak, file.extraPeak);
    }
    ours.measurePeak(false);
    for (std::size_t k = 0; k < sizesKiB.size(); ++k) {
        const std::size_t kib = sizesKiB[k];
        const std::size_t size = kib << 10;
        // Small downloads take well under a millisecond: each round times many of them.
        const int repeat = size <= (16u << 10) ? 200 : size <= (2u << 20) ? 10 : 1;
        // A string copy is decoded: each line feed gains a CR.
        const auto& pattern = server.pattern();
        const std::size_t lineFeeds =
            static_cast<std::size_t>(std::count(pattern.begin(), pattern.end(), '\n')) * (size / pattern.size()) +
            static_cast<std::size_t>(std::count(pattern.begin(), pattern.begin() + static_cast<long>(size % pattern.size()), '\n'));
        for (const bool toFile : targets) {
            std::vector<Run> mine, fresh, kept;
            for (int r = 0; r < rounds; ++r) {
                for (int i = 0; i < repeat; ++i) {
                    mine.push_back(toFile ? ours.toFile(server.port(), size, ourFile)
                                          : ours.toString(server.port(), size, size + lineFeeds));
                    fresh.push_back(curl.fetch(server.port(), size, toFile ? curlFile : std::string(), false));
                    kept.push_back(curl.fetch(server.port(), size, toFile ? curlFile : std::string(), true));
                    allOk = allOk && mine.back().ok && fresh.back().ok && kept.back().ok;
                }
            }
            const auto ms = [](const Run& r) { return r.ms; };
            const auto faults = [](const Run& r) { return r.pageFaults; };
            const double ourMs = median(mine, ms), freshMs = median(fresh, ms), keptMs = median(kept, ms);
            const auto peak = static_cast<double>(toFile ? peaks[k].second : peaks[k].first);
            const std::string name = (kib < 1024 ? std::to_string(kib) + " KiB, " : std::to_string(kib >> 10) + " MiB, ") +
                                     (toFile ? "file" : "string");
            std::printf("%-16s %9.3f %9.3f %9.3f %6.2fx %9.0f %9.0f %9.0f %6.1f MiB %6.2fx\n", name.c_str(), ourMs,
                        freshMs, keptMs, ourMs / std::min(freshMs, keptMs), median(mine, faults), median(fresh, faults),
                        median(kept, faults), peak / 1048576.0, peak / static_cast<double>(size));
        }
    }
    std::printf("\ncurl: libcurl with a new handle per transfer; kept: with one handle for all. ratio: our time over\n"
                "the faster libcurl's (1.00x = as fast; below 1 = faster). pf: page faults per download (memory\n"
                "the system hands out afresh). our peak: the most memory the download added to the process, body\n"
                "included; x body: over the body.\n");
    if (targets.back())
        std::printf("fsync of a 64 MiB file on this disk: %.1f ms (in both sides' file times)\n",
                    fsyncMs(curlFile, std::size_t{64} << 20, server.pattern()));
    std::filesystem::remove_all(folder);
    if (!allOk) std::printf("\nA DOWNLOAD FAILED: the figures above are not valid.\n");
    return allOk ? 0 : 1;
}
