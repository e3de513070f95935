// Trap bursts: the program's main window on a real X server (a private Xvfb) with three devices
// (two Halcyr, one Tarvos, played by devsim on 127.0.0.2-4, each with a graph of its first
// sensor) takes SNMPv1 traps sent from each device's own address at a steady rate, for bursts of
// 1 s and of 10 s per rate, in two series: "burst", the traps spread over the four sensors of
// each device (a quarter of them into a graphed sensor), and "graphed", every trap into the
// first device's graphed sensor, whose 30-second graph window then holds every one of them.
// Counted: the traps the program applied (its graph feed runs once for each), the datagrams its
// trap socket dropped (the kernel's count in /proc/net/udp), and the CPU time per trap of the
// program (without the sending thread) and of the X server. Next to it, in the same run and with
// the same traps at the same rates, interleaved, net-snmp's snmptrapd, which logs each trap it
// takes as one line of a file, with the same receive queue as the program's trap socket (its
// serverRecvBuf; both sizes are printed as the kernel reports them) and without keeping the
// traps in its notification log table (doNotRetainNotificationLogs: by default it keeps every
// trap it takes there, which costs it about half its time; the program keeps none either).
// The sender sleeps to each trap's due time, so it takes no core from the receivers. Prints, per
// series and burst length, the highest rate each side took without losing a trap and the ratio,
// and the CPU per trap at 1,000 traps/s.
//
//     build/bin/bench_trap_burst
//     build/bin/bench_trap_burst --rates 2000,5000,10000 --seconds 10
//     build/bin/bench_trap_burst --benchmark_filter=graphed
//
// Without Xvfb the program's windows are drawn headless (said so in the output).
#include <arpa/inet.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <time.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/RatioReporter.h"
#include "platform/display/Display.h"
#include "platform/display/tests/XvfbServer.h"
#include "core/DeviceModel.h"
#include "core/ErrorReport.h"
#include "core/MainWindowServices.h"
#include "mainwindow/ProgramComponents.h"
#include "mainwindow/frmMain.h"
#include "platform/forms/MsgBox.h"
#include "platform/net/ReceiveQueue.h"
#include "platform/net/testing/LoopbackPorts.h"
#include "platform/runtime/tests/TempFolder.h"
#include "platform/win/MessageLoop.h"
#include "tools/devsim/SnmpCodec.h"
#include "tools/devsim/testing/ChildProcess.h"
#include "tools/devsim/testing/DevsimProcess.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Device {
    const char* family;  // devsim's name
    std::uint32_t subtree;  // 3 Halcyr, 4 Tarvos
    int model;
    const char* mac;
    const char* address;
};
const Device kDevices[] = {
    {"Halcyr", 3, 10, "02:4F:53:00:00:02", "127.0.0.2"},
    {"Halcyr", 3, 10, "02:4F:53:00:00:03", "127.0.0.3"},
    {"Tarvos", 4, 2, "02:4F:53:00:00:04", "127.0.0.4"},
};
constexpr int kSensors = 4;

std::string devicesJson() {
    std::string json = R"({ "devices": [)";
    for (const Device& d : kDevices) {
        json += std::string(&d == kDevices ? "" : ",") + R"({ "family": ")" + d.family + R"(", "model": )" +
                std::to_string(d.model) + R"(, "mac": ")" + d.mac + R"(", "name": "Room )" + (d.address + 8) +
                R"(", "address": ")" + d.address + R"(", "sensors": [)";
        for (int s = 1; s <= kSensors; ++s) {
            json += std::string(s > 1 ? "," : "") + R"({ "row": )" + std::to_string(s) + R"(, "id": )" +
                    std::to_string(s) + R"(, "name": "Sensor )" + std::to_string(s) +
                    R"(", "unit": "celsius", "value": 21.5, "min": 10, "max": 30 })";
        }
        json += R"(], "inputs": [ { "row": 1, "name": "Door" } ], "outputs": [ { "row": 1, "name": "Fan" } ] })";
    }
    return json + "] }";
}

std::string settingsText(std::uint16_t snmpPort, std::uint16_t trapPort) {
    std::string text = "[DEF]\r\nSNMPport=" + std::to_string(snmpPort) + "\r\nSNMPtrapPort=" + std::to_string(trapPort) +
                       "\r\nSNMPrequest=0:30:00\r\n[DEVICES]\r\nND=3\r\n";
    int n = 0;
    for (const Device& d : kDevices) {
        const std::string k = "D" + std::to_string(++n);
        text += k + "_IP=" + d.address + "\r\n" + k + "_MAC=" + d.mac + "\r\n" + k + "_Port=80\r\n" + k +
                "_Gateway=\r\n" + k + "_IPmask=\r\n" + k + "_DevType=" + std::to_string(d.model) + "\r\n" + k +
                "_Name=Room " + (d.address + 8) + "\r\n" + k + "_Firmware=1.0\r\n" + k + "_Arms=True\r\n" + k +
                "_Aut=False\r\n" + k + "_Top=" + std::to_string(300 + 2400 * (n - 1)) + "\r\n" + k + "_Left=" +
                std::to_string(300 + 3000 * (n - 1)) + "\r\n";
    }
    text += "[GRAPHS]\r\nNG=3\r\n";
    n = 0;
    for (const Device& d : kDevices) {
        const std::string k = "G" + std::to_string(++n);
        text += k + "_SensorID=1\r\n" + k + "_SensorDesc=Sensor 1\r\n" + k + "_DevMac=" + d.mac + "\r\n" + k +
                "_Type=0\r\n" + k + "_Unit=0\r\n";
    }
    return text;
}

// Datagrams the kernel dropped on the UDP socket bound to `port` (the last field of its line
// in /proc/net/udp).
unsigned long udpDrops(std::uint16_t port) {
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line);
    char wanted[8];
    std::snprintf(wanted, sizeof wanted, ":%04X", port);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local;
        fields >> slot >> local;
        if (local.size() < 5 || local.compare(local.size() - 5, 5, wanted) != 0) continue;
        std::string field, last;
        while (fields >> field) last = field;
        return std::strtoul(last.c_str(), nullptr, 10);
    }
    return 0;
}

// The traps of a series.
enum class Series { Spread, Graphed };

// The traps of the run, encoded once: device k's sensor row r with a changing value, each sent
// from its device's address; for the graphed series the first device's first sensor only.
struct Sender {
    Sender() {
        for (const Device& d : kDevices) {
            const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in local{};
            local.sin_family = AF_INET;
            ::inet_pton(AF_INET, d.address, &local.sin_addr);
            if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
                std::perror("bind to a device's address");
                std::exit(1);
            }
            int size = 4 << 20;
            ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
            sockets.push_back(fd);
        }
        for (int i = 0; i < 600; ++i) {
            spread.push_back(trap(kDevices[i % 3], 1 + (i / 3) % kSensors, i));
            graphed.push_back(trap(kDevices[0], 1, i));
        }
    }
    ~Sender() {
        for (const int fd : sockets) ::close(fd);
    }

    static std::vector<std::uint8_t> trap(const Device& d, int row, int i) {
        devsim::TrapV1 trap;
        trap.community = "public";
        trap.enterprise = {1, 3, 6, 1, 4, 1, 21796, 3, d.subtree};
        ::inet_pton(AF_INET, d.address, trap.agentAddress.data());
        trap.specificTrap = 1;
        trap.timeTicks = static_cast<std::uint32_t>(i);
        trap.varbinds.push_back({{1, 3, 6, 1, 4, 1, 21796, 3, d.subtree, 70, 1, 0}, devsim::SnmpValue::octets(d.mac)});
        trap.varbinds.push_back({{1, 3, 6, 1, 4, 1, 21796, 3, d.subtree, 3, 1, 6, static_cast<std::uint32_t>(row)},
                                 devsim::SnmpValue::integer(150 + (i * 7) % 150)});
        return devsim::encodeTrap(trap);
    }

    // Sends `count` traps to the port at `rate` per second, evenly spaced, sleeping to each due
    // time (a trap already late goes at once); returns how many the system took, and the CPU time
    // the sending took in `cpuSeconds`.
    long send(Series series, std::uint16_t port, long count, long rate, double* cpuSeconds = nullptr) {
        ::prctl(PR_SET_TIMERSLACK, 1UL);  // wake at the due time, not up to 50 us after it
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const double cpuBefore = threadCpuSeconds();
        timespec start{};
        ::clock_gettime(CLOCK_MONOTONIC, &start);
        long sent = 0;
        for (long i = 0; i < count; ++i) {
            const long long offset = start.tv_nsec + i * 1000000000LL / rate;
            const timespec due{start.tv_sec + static_cast<time_t>(offset / 1000000000LL), static_cast<long>(offset % 1000000000LL)};
            while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
            }
            const auto& datagrams = series == Series::Graphed ? graphed : spread;
            const auto& bytes = datagrams[static_cast<std::size_t>(i) % datagrams.size()];
            const int from = series == Series::Graphed ? sockets[0] : sockets[static_cast<std::size_t>(i % 3)];
            if (::sendto(from, bytes.data(), bytes.size(), 0,
                         reinterpret_cast<const sockaddr*>(&to), sizeof to) == static_cast<ssize_t>(bytes.size()))
                ++sent;
        }
        if (cpuSeconds) *cpuSeconds = threadCpuSeconds() - cpuBefore;
        return sent;
    }

    static double threadCpuSeconds() {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    }

    std::vector<int> sockets;  // one for each device's address
    std::vector<std::vector<std::uint8_t>> spread;
    std::vector<std::vector<std::uint8_t>> graphed;
};

struct Outcome {
    long sent = 0;
    long taken = 0;
    unsigned long dropped = 0;
    double receiverCpu = 0;  // seconds: the program without the sender, or snmptrapd
    double serverCpu = 0;    // seconds of the X server (the program's side only)
    bool lossless() const { return taken == sent && dropped == 0; }
};

// CPU seconds a process has used so far (user and system), from /proc/<pid>/stat.
double processCpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int n = 3; n <= 15 && fields >> field; ++n) {
        if (n == 14) user = std::strtoull(field.c_str(), nullptr, 10);
        if (n == 15) system = std::strtoull(field.c_str(), nullptr, 10);
    }
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double selfCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The receive queue of the UDP socket bound to `port` as the kernel reports it (its rb figure
// in `ss -m`), 0 when it cannot tell.
long receiveQueueBytes(std::uint16_t port) {
    const std::string command = "ss -H -u -a -n -m 'sport = :" + std::to_string(port) + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return 0;
    std::string text;
    char chunk[512];
    while (std::fgets(chunk, sizeof chunk, pipe)) text += chunk;
    ::pclose(pipe);
    const auto at = text.find(",rb");
    return at == std::string::npos ? 0 : std::atol(text.c_str() + at + 3);
}

// The program: its main window and the traps it applied.
class Program {
public:
    Program(std::uint16_t trapPort, pid_t xServer) : trapPort_(trapPort), xServer_(xServer) {
        lantrix::setErrorReporter([](const std::string& operation, const std::string& extra) {
            std::fprintf(stderr, "error report: %s %s\n", operation.c_str(), extra.c_str());
        });
        lantrix::registerProgramComponents();
        form_.Show();
    }
    ~Program() {
        platform::forms::MsgBoxHook hook({platform::forms::vbYes});  // "exit?" yes
        form_.Unload();
    }

    // Waits until the first poll has read every device.
    bool waitForDevices() {
        const auto read = [] {
            if (lantrix::gDevices.upperBound() < 3) return false;
            for (std::size_t d = 1; d <= 3; ++d)
                if (lantrix::gDevices[d].Sensores.upperBound() < kSensors) return false;
            return true;
        };
        platform::MessageLoop::pumpUntil(read, 30s);
        if (!read()) return false;
        // From now on every applied trap passes the graph feed once.
        auto services = lantrix::mainWindowServices();
        auto feed = services.ActualizarGraficoComDados;
        services.ActualizarGraficoComDados = [this, feed](const std::string& devMac, const std::string& itemId,
                                                          const std::string& itemName, const std::string& devName,
                                                          std::int32_t kind, double max, double min, double value) {
            ++applied_;
            return feed(devMac, itemId, itemName, devName, kind, max, min, value);
        };
        lantrix::setMainWindowServices(services);
        return form_.SnmpC->TrapsListening();
    }

    Outcome run(Sender& sender, Series series, long rate, double seconds) {
        const long count = static_cast<long>(static_cast<double>(rate) * seconds);
        const long before = applied_;
        const unsigned long dropsBefore = udpDrops(trapPort_);
        const double cpuBefore = selfCpuSeconds();
        const double serverBefore = xServer_ ? processCpuSeconds(xServer_) : 0;
        std::atomic<long> sent{-1};
        double senderCpu = 0;
        std::thread sending([&] { sent = sender.send(series, trapPort_, count, rate, &senderCpu); });
        platform::MessageLoop::pumpUntil([&] { return sent >= 0; }, std::chrono::milliseconds(static_cast<long>(seconds * 1000) + 5000));
        sending.join();
        // What is still queued is taken now; stop once nothing came for a while.
        long last = -1;
        while (applied_ != last) {
            last = applied_;
            platform::MessageLoop::pumpUntil([] { return false; }, 300ms);
        }
        Outcome outcome{sent, applied_ - before, udpDrops(trapPort_) - dropsBefore};
        outcome.receiverCpu = selfCpuSeconds() - cpuBefore - senderCpu;
        outcome.serverCpu = xServer_ ? processCpuSeconds(xServer_) - serverBefore : 0;
        return outcome;
    }

    std::uint16_t port() const { return trapPort_; }

private:
    std::uint16_t trapPort_;
    pid_t xServer_;
    lantrix::frmMain form_;
    long applied_ = 0;
};

// net-snmp's trap daemon logging one line per trap, with a receive queue of `queueBytes` (as
// asked of the kernel, which keeps twice that for its bookkeeping), keeping no trap in its
// notification log table.
class TrapDaemon {
public:
    TrapDaemon(const platform::testing::TempFolder& folder, std::uint16_t port, long queueBytes)
        : port_(port), log_(folder.file("snmptrapd.log")) {
        const std::string config = folder.file("snmptrapd.conf");
        std::ofstream(config) << "disableAuthorization yes\ndoNotRetainNotificationLogs yes\n[snmp] serverRecvBuf "
                              << queueBytes << "\n";
        daemon_ = std::make_unique<devsim::testing::ChildProcess>(
            std::vector<std::string>{"snmptrapd", "-f", "-n", "-C", "-c", config, "-M", "/nonexistent", "-m", "",
                                     "-Lf", log_, "-F", "%a\\n", "udp:127.0.0.1:" + std::to_string(port)},
            std::vector<std::string>{"SNMP_PERSISTENT_DIR=" + folder.path().string(),
                                     "SNMPCONFPATH=" + folder.path().string()});
        for (int i = 0; i < 100 && udpBound() == false; ++i) std::this_thread::sleep_for(50ms);
    }

    bool udpBound() const {
        std::ifstream table("/proc/net/udp");
        std::string text((std::istreambuf_iterator<char>(table)), std::istreambuf_iterator<char>());
        char wanted[16];
        std::snprintf(wanted, sizeof wanted, ":%04X ", port_);
        return text.find(wanted) != std::string::npos;
    }

    Outcome run(Sender& sender, Series series, long rate, double seconds) {
        const long count = static_cast<long>(static_cast<double>(rate) * seconds);
        const long before = lines();
        const unsigned long dropsBefore = udpDrops(port_);
        const double cpuBefore = processCpuSeconds(daemon_->pid());
        const long sent = sender.send(series, port_, count, rate);
        long last = -1;
        for (long now = lines(); now != last; now = lines()) {
            last = now;
            std::this_thread::sleep_for(300ms);
        }
        Outcome outcome{sent, last - before, udpDrops(port_) - dropsBefore};
        outcome.receiverCpu = processCpuSeconds(daemon_->pid()) - cpuBefore;
        return outcome;
    }

    std::uint16_t port() const { return port_; }

private:
    long lines() const {
        std::ifstream log(log_);
        return static_cast<long>(std::count(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>(), '\n'));
    }

    std::uint16_t port_;
    std::string log_;
    std::unique_ptr<devsim::testing::ChildProcess> daemon_;
};

struct Sides {
    Program* program = nullptr;
    TrapDaemon* daemon = nullptr;
    Sender* sender = nullptr;
};
Sides sides;

// One burst of `rate` traps per second for `seconds` to one side; the counters say what it took
// and dropped (lossless 1 when it took every trap) and its CPU microseconds per trap sent.
void Burst(benchmark::State& state, Series series, bool ours, long rate, double seconds) {
    Outcome outcome;
    for (auto _ : state)
        outcome = ours ? sides.program->run(*sides.sender, series, rate, seconds)
                       : sides.daemon->run(*sides.sender, series, rate, seconds);
    const double perTrap = outcome.sent > 0 ? 1e6 / static_cast<double>(outcome.sent) : 0;
    state.counters["sent"] = static_cast<double>(outcome.sent);
    state.counters["taken"] = static_cast<double>(outcome.taken);
    state.counters["dropped"] = static_cast<double>(outcome.dropped);
    state.counters["lossless"] = outcome.lossless() ? 1 : 0;
    state.counters["us_per_trap"] = outcome.receiverCpu * perTrap;
    state.counters["x_us_per_trap"] = outcome.serverCpu * perTrap;  // 0 for snmptrapd, which shows nothing
}

const char* seriesName(Series series) { return series == Series::Graphed ? "graphed" : "burst"; }

std::string burstName(Series series, double seconds, long rate, bool ours) {
    char name[64];
    std::snprintf(name, sizeof name, "%s_%gs/%ld/%s", seriesName(series), seconds, rate, ours ? "ours" : "snmptrapd");
    return name;
}

// The names of the runs as the table shows them.
std::string runName(Series series, double seconds, long rate, bool ours) {
    return burstName(series, seconds, rate, ours) + "/iterations:1";
}

std::vector<long> parseList(const char* text) {
    std::vector<long> list;
    std::istringstream items(text);
    std::string item;
    while (std::getline(items, item, ','))
        if (std::atof(item.c_str()) > 0) list.push_back(std::atol(item.c_str()));
    return list;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> rates = {1000, 2000, 3000, 5000, 7500, 10000, 15000, 20000};
    std::vector<long> durations = {1, 10};
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--seconds" || arg == "--rates") && i + 1 < argc) {
            auto list = parseList(argv[++i]);
            if (!list.empty()) (arg == "--rates" ? rates : durations) = std::move(list);
        } else {
            rest.push_back(argv[i]);
        }
    }
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) return 1;

    xtest::Xvfb xvfb("1280x800x24");
    if (xvfb.display().empty() || !platform::display::useDisplay(xvfb.display())) ::setenv("LANTRIX_HEADLESS", "1", 1);
    devsim::testing::DevsimProcess sim(devicesJson());
    platform::testing::TempFolder folder;
    ::setenv("LANTRIX_APP_PATH", folder.path().c_str(), 1);
    ::setenv("LANTRIX_APP_EXENAME", "Lantrix", 1);
    const platform::testing::ReservedPort reservedProgramPort(SOCK_DGRAM);
    const std::uint16_t programPort = reservedProgramPort.port();
    std::ofstream(folder.file("Lantrix.ini")) << settingsText(sim.device(1).snmpPort, programPort);
    // The icon library is the one built beside this benchmark, as beside the program.

    Program program(programPort, xvfb.display().empty() ? 0 : xvfb.pid());
    if (!program.waitForDevices()) {
        std::fprintf(stderr, "the program did not read its three devices (sensors: %zu %zu %zu) or does not listen for traps\n",
                     lantrix::gDevices.upperBound() >= 1 ? lantrix::gDevices[1].Sensores.upperBound() : 0,
                     lantrix::gDevices.upperBound() >= 2 ? lantrix::gDevices[2].Sensores.upperBound() : 0,
                     lantrix::gDevices.upperBound() >= 3 ? lantrix::gDevices[3].Sensores.upperBound() : 0);
        return 1;
    }
    // snmptrapd asks for what the program's socket was given (the kernel reports twice the
    // asked size; an unknown size leaves the program's request).
    const long programQueue = receiveQueueBytes(programPort);
    const platform::testing::ReservedPort daemonPort(SOCK_DGRAM);
    TrapDaemon daemon(folder, daemonPort.port(),
                      programQueue > 0 ? programQueue / 2 : platform::net::kLargeReceiveQueue);
    Sender sender;
    sides = {&program, &daemon, &sender};

    std::printf("display: %s; 3 devices, 1 graph each; receive queues: ours %ld bytes, snmptrapd %ld bytes; "
                "snmptrapd keeps no notification log (doNotRetainNotificationLogs yes)\n",
                xvfb.display().empty() ? "headless (no Xvfb)" : ("Xvfb " + xvfb.display()).c_str(), programQueue,
                receiveQueueBytes(daemon.port()));
    const Series allSeries[] = {Series::Spread, Series::Graphed};
    for (const Series series : allSeries)
        for (const long seconds : durations)
            for (const long rate : rates)
                for (const bool ours : {true, false})
                    benchmark::RegisterBenchmark(
                        burstName(series, static_cast<double>(seconds), rate, ours).c_str(),
                        [=](benchmark::State& state) { Burst(state, series, ours, rate, static_cast<double>(seconds)); })
                        ->Iterations(1)
                        ->Unit(benchmark::kMillisecond);
    lantrix::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-14s %12s %12s %14s\n", "series", "ours", "snmptrapd", "ours/snmptrapd");
    for (const Series series : allSeries) {
        for (const long seconds : durations) {
            long oursBest = 0, theirsBest = 0;
            bool ran = false;
            for (const long rate : rates) {
                const double s = static_cast<double>(seconds);
                ran = ran || reporter.Counter(runName(series, s, rate, true), "sent") > 0;
                if (reporter.Counter(runName(series, s, rate, true), "lossless") == 1) oursBest = std::max(oursBest, rate);
                if (reporter.Counter(runName(series, s, rate, false), "lossless") == 1) theirsBest = std::max(theirsBest, rate);
            }
            if (!ran) continue;
            std::printf("%-14s %12ld %12ld", (std::string(seriesName(series)) + " " + std::to_string(seconds) + " s").c_str(),
                        oursBest, theirsBest);
            if (theirsBest > 0) std::printf(" %13.2fx", static_cast<double>(oursBest) / static_cast<double>(theirsBest));
            std::printf("   highest rate without loss (traps/s)\n");
        }
    }
    for (const Series series : allSeries) {
        for (const long seconds : durations) {
            const double s = static_cast<double>(seconds);
            const double ours = reporter.Counter(runName(series, s, 1000, true), "us_per_trap");
            const double server = reporter.Counter(runName(series, s, 1000, true), "x_us_per_trap");
            const double theirs = reporter.Counter(runName(series, s, 1000, false), "us_per_trap");
            if (theirs <= 0) continue;
            std::printf("CPU per trap at 1000/s, %s %ld s: ours %.1f us + X server %.1f us, snmptrapd %.1f us: %.2fx\n",
                        seriesName(series), seconds, ours, server, theirs, (ours + server) / theirs);
        }
    }
    benchmark::Shutdown();
    return 0;
}
