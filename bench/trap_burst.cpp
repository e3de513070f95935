// Trap bursts: the program's main window on a real X server (a private Xvfb) with three devices
// (two Halcyr, one Tarvos, played by devsim on 127.0.0.2-4, each with a graph of its first
// sensor) takes SNMPv1 traps sent from each device's own address at a steady rate, one second
// per rate. Counted: the traps the program applied (its graph feed runs once for each) and the
// datagrams its trap socket dropped (the kernel's count in /proc/net/udp). Next to it, in the
// same run and with the same traps at the same rates, net-snmp's snmptrapd, which logs each
// trap it takes as one line of a file. Prints, per rate, what each side took and dropped, then
// the highest rate each took without losing a trap, and the ratio.
//
//     build/bin/bench_trap_burst
//     build/bin/bench_trap_burst --rates 2000,5000,10000 --seconds 2
//
// Without Xvfb the program's windows are drawn headless (said so in the output).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/Display.h"
#include "platform/display/tests/XvfbServer.h"
#include "core/DeviceModel.h"
#include "core/ErrorReport.h"
#include "core/MainWindowServices.h"
#include "mainwindow/ProgramComponents.h"
#include "mainwindow/frmMain.h"
#include "platform/forms/MsgBox.h"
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

std::uint16_t freeUdpPort() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof local;
    ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    ::close(fd);
    return ntohs(local.sin_port);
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

// The traps of the run, encoded once: device k's sensor row r with a changing value, each sent
// from its device's address.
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
            const Device& d = kDevices[i % 3];
            devsim::TrapV1 trap;
            trap.community = "public";
            trap.enterprise = {1, 3, 6, 1, 4, 1, 21796, 3, d.subtree};
            ::inet_pton(AF_INET, d.address, trap.agentAddress.data());
            trap.specificTrap = 1;
            trap.timeTicks = static_cast<std::uint32_t>(i);
            trap.varbinds.push_back({{1, 3, 6, 1, 4, 1, 21796, 3, d.subtree, 70, 1, 0}, devsim::SnmpValue::octets(d.mac)});
            const auto row = static_cast<std::uint32_t>(1 + (i / 3) % kSensors);
            trap.varbinds.push_back({{1, 3, 6, 1, 4, 1, 21796, 3, d.subtree, 3, 1, 6, row},
                                     devsim::SnmpValue::integer(150 + (i * 7) % 150)});
            datagrams.push_back(devsim::encodeTrap(trap));
        }
    }
    ~Sender() {
        for (const int fd : sockets) ::close(fd);
    }

    // Sends `count` traps to the port at `rate` per second, evenly spaced; returns how many the
    // system took.
    long send(std::uint16_t port, long count, long rate) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const auto start = Clock::now();
        long sent = 0;
        for (long i = 0; i < count; ++i) {
            const auto due = start + std::chrono::nanoseconds(i * 1000000000LL / rate);
            while (Clock::now() < due) {
            }
            const auto& bytes = datagrams[static_cast<std::size_t>(i) % datagrams.size()];
            if (::sendto(sockets[static_cast<std::size_t>(i % 3)], bytes.data(), bytes.size(), 0,
                         reinterpret_cast<const sockaddr*>(&to), sizeof to) == static_cast<ssize_t>(bytes.size()))
                ++sent;
        }
        return sent;
    }

    std::vector<int> sockets;
    std::vector<std::vector<std::uint8_t>> datagrams;
};

struct Outcome {
    long sent = 0;
    long taken = 0;
    unsigned long dropped = 0;
    bool lossless() const { return taken == sent && dropped == 0; }
};

// The program: its main window and the traps it applied.
class Program {
public:
    Program(std::uint16_t trapPort) : trapPort_(trapPort) {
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

    Outcome run(Sender& sender, long rate, double seconds) {
        const long count = static_cast<long>(static_cast<double>(rate) * seconds);
        const long before = applied_;
        const unsigned long dropsBefore = udpDrops(trapPort_);
        std::atomic<long> sent{-1};
        std::thread sending([&] { sent = sender.send(trapPort_, count, rate); });
        platform::MessageLoop::pumpUntil([&] { return sent >= 0; }, std::chrono::milliseconds(static_cast<long>(seconds * 1000) + 5000));
        sending.join();
        // What is still queued is taken now; stop once nothing came for a while.
        long last = -1;
        while (applied_ != last) {
            last = applied_;
            platform::MessageLoop::pumpUntil([] { return false; }, 300ms);
        }
        return {sent, applied_ - before, udpDrops(trapPort_) - dropsBefore};
    }

private:
    std::uint16_t trapPort_;
    lantrix::frmMain form_;
    long applied_ = 0;
};

// net-snmp's trap daemon logging one line per trap.
class TrapDaemon {
public:
    TrapDaemon(const platform::testing::TempFolder& folder, std::uint16_t port)
        : port_(port), log_(folder.file("snmptrapd.log")) {
        const std::string config = folder.file("snmptrapd.conf");
        std::ofstream(config) << "disableAuthorization yes\n";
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

    Outcome run(Sender& sender, long rate, double seconds) {
        const long count = static_cast<long>(static_cast<double>(rate) * seconds);
        const long before = lines();
        const unsigned long dropsBefore = udpDrops(port_);
        const long sent = sender.send(port_, count, rate);
        long last = -1;
        for (long now = lines(); now != last; now = lines()) {
            last = now;
            std::this_thread::sleep_for(300ms);
        }
        return {sent, last - before, udpDrops(port_) - dropsBefore};
    }

private:
    long lines() const {
        std::ifstream log(log_);
        return static_cast<long>(std::count(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>(), '\n'));
    }

    std::uint16_t port_;
    std::string log_;
    std::unique_ptr<devsim::testing::ChildProcess> daemon_;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> rates = {1000, 2000, 3000, 5000, 7500, 10000, 15000, 20000};
    double seconds = 1;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--seconds") seconds = std::max(0.1, std::atof(argv[i + 1]));
        if (std::string(argv[i]) == "--rates") {
            rates.clear();
            std::istringstream list(argv[i + 1]);
            std::string item;
            while (std::getline(list, item, ','))
                if (std::atol(item.c_str()) > 0) rates.push_back(std::atol(item.c_str()));
        }
    }

    xtest::Xvfb xvfb("1280x800x24");
    if (xvfb.display().empty() || !platform::display::useDisplay(xvfb.display())) ::setenv("LANTRIX_HEADLESS", "1", 1);
    devsim::testing::DevsimProcess sim(devicesJson());
    platform::testing::TempFolder folder;
    ::setenv("LANTRIX_APP_PATH", folder.path().c_str(), 1);
    ::setenv("LANTRIX_APP_EXENAME", "Lantrix", 1);
    const std::uint16_t programPort = freeUdpPort();
    std::ofstream(folder.file("Lantrix.ini")) << settingsText(sim.device(1).snmpPort, programPort);
    // The icon library is the one built beside this benchmark, as beside the program.

    Program program(programPort);
    if (!program.waitForDevices()) {
        std::fprintf(stderr, "the program did not read its three devices (sensors: %zu %zu %zu) or does not listen for traps\n",
                     lantrix::gDevices.upperBound() >= 1 ? lantrix::gDevices[1].Sensores.upperBound() : 0,
                     lantrix::gDevices.upperBound() >= 2 ? lantrix::gDevices[2].Sensores.upperBound() : 0,
                     lantrix::gDevices.upperBound() >= 3 ? lantrix::gDevices[3].Sensores.upperBound() : 0);
        return 1;
    }
    TrapDaemon daemon(folder, freeUdpPort());
    Sender sender;

    std::printf("display: %s; 3 devices, 1 graph each, %.1f s per rate\n",
                xvfb.display().empty() ? "headless (no Xvfb)" : ("Xvfb " + xvfb.display()).c_str(), seconds);
    std::printf("%8s | %8s %8s %8s | %8s %8s %8s\n", "traps/s", "ours", "", "", "snmptrapd", "", "");
    std::printf("%8s | %8s %8s %8s | %8s %8s %8s\n", "", "sent", "applied", "dropped", "sent", "logged", "dropped");
    long oursBest = 0, theirsBest = 0;
    for (const long rate : rates) {
        const Outcome ours = program.run(sender, rate, seconds);
        const Outcome theirs = daemon.run(sender, rate, seconds);
        std::printf("%8ld | %8ld %8ld %8lu | %8ld %8ld %8lu\n", rate, ours.sent, ours.taken, ours.dropped, theirs.sent,
                    theirs.taken, theirs.dropped);
        if (ours.lossless()) oursBest = std::max(oursBest, rate);
        if (theirs.lossless()) theirsBest = std::max(theirsBest, rate);
    }
    std::printf("\nhighest rate without loss: ours %ld traps/s, snmptrapd %ld traps/s", oursBest, theirsBest);
    if (theirsBest > 0) std::printf(", ours/snmptrapd %.2fx", static_cast<double>(oursBest) / static_cast<double>(theirsBest));
    std::printf("\n(of the rates tried: %s)\n", [&] {
        std::string list;
        for (const long r : rates) list += (list.empty() ? "" : ", ") + std::to_string(r);
        return list;
    }().c_str());
    return 0;
}
