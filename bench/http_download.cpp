// Nerith's HTTP download next to curl, in one run, from the same loopback server: a 1 MiB and a
// 64 MiB body (a device-like XML document), saved to a string (the synchronous Download the
// search dialog uses) and to a file (StartDownload with SaveToFile), each against curl fetching
// the same URL: into a string of this process through its standard output, and to a file.
// Prints the median times, the throughput ratios and our peak memory above what the process
// held before the download, as a multiple of the body.
//
//     build/bin/bench_http_download              (5 rounds)
//     build/bin/bench_http_download --rounds 9
//
// curl is timed twice: as a whole process (what a program that runs it pays) and by its own
// transfer clock (%{time_total}, without its start-up), the stricter comparison. Our times
// include the completion step, which the 1 ms completion timer runs at the loop's 10 ms timer
// minimum, and for a file the flush to disk (fsync) before the rename, which curl does not do;
// the last line gives what that flush costs on this disk.
#include "httpclient/BQsock.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/win/MessageLoop.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// A device-like document: short lines of XML, each ended by a line feed.
std::string bodyPattern() {
    std::string pattern;
    const std::string line = "<Sensor><ID>17</ID><Value>23.5</Value><Unit>0</Unit></Sensor>\n";
    while (pattern.size() < 256 * 1024) pattern += line;
    return pattern;
}

// An HTTP/1.0 server on a thread of its own: GET /<bytes> answers that many bytes of the
// pattern, then closes, as the devices do. It holds only the pattern, never a whole body.
class BodyServer {
public:
    BodyServer() : pattern_(bodyPattern()) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof local;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || ::listen(listener_, 4) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
            std::perror("listen");
            std::exit(1);
        }
        port_ = ntohs(local.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~BodyServer() {
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    int port() const { return port_; }
    // Bytes of the body with `size` bytes as the client sees them before decoding.
    const std::string& pattern() const { return pattern_; }

private:
    void serve() {
        while (!stop_) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                request.append(buffer, static_cast<std::size_t>(got));
            }
            const std::size_t size = std::strtoull(request.c_str() + request.find('/') + 1, nullptr, 10);
            const std::string head = "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                                     std::to_string(size) + "\r\n\r\n";
            sendAll(fd, head.data(), head.size());
            for (std::size_t sent = 0; sent < size;) {
                const std::size_t piece = std::min(size - sent, pattern_.size());
                if (!sendAll(fd, pattern_.data(), piece)) break;
                sent += piece;
            }
            ::close(fd);
        }
    }
    static bool sendAll(int fd, const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
            if (sent <= 0) return false;
            data += sent;
            size -= static_cast<std::size_t>(sent);
        }
        return true;
    }

    std::string pattern_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Peak memory of this process since the last resetPeak(), in bytes (Linux: VmHWM).
std::size_t statusField(const char* name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(name, 0) == 0) return std::strtoull(line.c_str() + std::strlen(name), nullptr, 10) * 1024;
    }
    return 0;
}
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct Run {
    double ms = 0;              // ours, or curl as a process
    double transferMs = 0;      // curl's own clock
    std::size_t extraPeak = 0;  // ours: peak above what the process held before
    bool ok = false;
};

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

    Run toString(int port, std::size_t size, std::size_t expected) {
        auto sock = fresh();
        const std::size_t before = statusField("VmRSS:");
        resetPeak();
        const auto start = Clock::now();
        const std::string body = sock->Download("http://127.0.0.1/" + std::to_string(size), port, 60000);
        Run run;
        run.ms = elapsedMs(start);
        run.extraPeak = statusField("VmHWM:") - before;
        run.ok = body.size() == expected;
        return run;
    }

    Run toFile(int port, std::size_t size, const std::string& path) {
        auto sock = fresh();
        const std::size_t before = statusField("VmRSS:");
        resetPeak();
        done_ = false;
        const auto start = Clock::now();
        sock->StartDownload("http://127.0.0.1/" + std::to_string(size), port, 60000, false, true, 1, path);
        platform::MessageLoop::pumpUntil([this] { return done_; });
        Run run;
        run.ms = elapsedMs(start);
        run.extraPeak = statusField("VmHWM:") - before;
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
};

// curl fetches the URL into `output`, or with an empty one into a string of this process
// through a pipe, as a program that runs curl for a document would.
Run curl(int port, std::size_t size, const std::string& output) {
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/" + std::to_string(size);
    int out[2];
    int report[2];
    if (::pipe(out) != 0 || ::pipe(report) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, report[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, report[0]);
    const std::string target = output.empty() ? "-" : output;
    const char* argv[] = {"curl", "-s", "-0", "-o", target.c_str(), "-w", "%{stderr}%{time_total} %{size_download}",
                          url.c_str(), nullptr};
    pid_t pid = 0;
    const auto start = Clock::now();
    const int spawned = posix_spawnp(&pid, "curl", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(report[1]);
    std::string body;
    body.reserve(output.empty() ? size : 0);
    std::vector<char> buffer(1 << 16);
    ssize_t got;
    while ((got = ::read(out[0], buffer.data(), buffer.size())) > 0) body.append(buffer.data(), static_cast<std::size_t>(got));
    std::string printed;
    while ((got = ::read(report[0], buffer.data(), buffer.size())) > 0) printed.append(buffer.data(), static_cast<std::size_t>(got));
    ::close(out[0]);
    ::close(report[0]);
    Run run;
    if (spawned != 0) return run;
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.ms = elapsedMs(start);
    double seconds = 0;
    unsigned long long bytes = 0;
    std::sscanf(printed.c_str(), "%lf %llu", &seconds, &bytes);
    run.transferMs = seconds * 1000;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && bytes == size && (!output.empty() || body.size() == size);
    return run;
}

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
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    // Large blocks always come from (and go back to) the system, so each run's peak is its own.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);

    BodyServer server;
    Ours ours;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("bench-http-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string ourFile = (folder / "ours.bin").string();
    const std::string curlFile = (folder / "curl.bin").string();

    std::printf("%-17s %8s %8s %8s %9s %9s %7s %9s %10s %7s\n", "body, target", "ours ms", "curl ms", "curl own",
                "ours MB/s", "curl MB/s", "ratio", "ratio own", "our peak", "x body");
    bool allOk = true;
    for (const std::size_t mib : {1u, 64u}) {
        const std::size_t size = std::size_t{mib} << 20;
        // A string copy is decoded: each line feed gains a CR.
        const auto& pattern = server.pattern();
        const std::size_t lineFeeds =
            static_cast<std::size_t>(std::count(pattern.begin(), pattern.end(), '\n')) * (size / pattern.size()) +
            static_cast<std::size_t>(std::count(pattern.begin(), pattern.begin() + static_cast<long>(size % pattern.size()), '\n'));
        for (const bool toFile : {false, true}) {
            std::vector<Run> mine, theirs;
            for (int r = 0; r < rounds; ++r) {
                mine.push_back(toFile ? ours.toFile(server.port(), size, ourFile)
                                      : ours.toString(server.port(), size, size + lineFeeds));
                theirs.push_back(curl(server.port(), size, toFile ? curlFile : std::string()));
                allOk = allOk && mine.back().ok && theirs.back().ok;
            }
            const double ourMs = median(mine, [](const Run& r) { return r.ms; });
            const double curlMs = median(theirs, [](const Run& r) { return r.ms; });
            const double curlOwnMs = median(theirs, [](const Run& r) { return r.transferMs; });
            const double peak = median(mine, [](const Run& r) { return r.extraPeak; });
            const std::string name = std::to_string(mib) + " MiB, " + (toFile ? "file" : "string");
            const double megabytes = static_cast<double>(size) / 1e6;
            std::printf("%-17s %8.1f %8.1f %8.1f %9.0f %9.0f %6.2fx %8.2fx %6.1f MiB %6.2fx\n", name.c_str(), ourMs,
                        curlMs, curlOwnMs, megabytes / ourMs * 1000, megabytes / curlOwnMs * 1000, curlMs / ourMs,
                        curlOwnMs / ourMs, peak / 1048576.0, peak / static_cast<double>(size));
        }
    }
    std::printf("\nratio: our throughput over curl's (1.00x = as fast; above 1 = faster), curl timed as a process;\n"
                "ratio own: the same against curl's own transfer clock (curl MB/s is by that clock). our peak:\n"
                "the most memory the download added to the process, body included; x body: over the body.\n");
    std::printf("fsync of a 64 MiB file on this disk: %.1f ms (in our file times, not in curl's)\n",
                fsyncMs(curlFile, std::size_t{64} << 20, server.pattern()));
    std::filesystem::remove_all(folder);
    if (!allOk) std::printf("\nA DOWNLOAD FAILED: the figures above are not valid.\n");
    return allOk ? 0 : 1;
}
