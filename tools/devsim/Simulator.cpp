// Wiring the simulator together (Simulator.h).
#include "tools/devsim/Simulator.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <stdexcept>

#include "tools/devsim/KeptSetups.h"
#include "tools/devsim/SnmpCodec.h"

namespace devsim {
namespace {

// Documents are read into 20,000-byte buffers by some clients.
constexpr std::size_t kDocumentLimit = 19999;

}  // namespace

// drifts_ runs parallel to config_.devices and driftSteps() uses one index for both, so the device
// list must keep its size and order from here on. The first device's Drift is built with 1, the
// second's with 2, the same numbers on each run.
Simulator::Simulator(SimulatorConfig config) : config_(std::move(config)) {
    for (std::size_t i = 0; i < config_.devices.size(); ++i) drifts_.emplace_back(static_cast<std::uint32_t>(i + 1));
}

// Members are destroyed in reverse order of declaration, so the agents and web servers go before
// loop_, config_ and httpSettings_. They hold references to these, and an agent unwatches its
// socket in its destructor, so loop_ must stay declared ahead of them.
Simulator::~Simulator() = default;

// Works in stages: bind the SNMP and web sockets, fill the settings with the ports, then build the
// agents and servers that take the sockets over. A port that cannot be bound throws before the
// first agent or server exists. announce(), sendTrap() and moveDevice() use what is built here, so
// they need open() to have run.
void Simulator::open() {
    std::vector<Device>& devices = config_.devices;
    showSnmpLibraryMessages(config_.verbose);

    std::vector<std::string> addresses;
    for (const Device& device : devices) addresses.push_back(device.address);
    snmpPort_ = config_.snmpPort;
    std::vector<UniqueFd> snmpSockets = openOnSharedPort(addresses, SOCK_DGRAM, snmpPort_);

    // Devices without a port of their own share the simulator's HTTP port.
    std::vector<std::string> sharing;
    for (const Device& device : devices) {
        if (device.httpPort == 0) sharing.push_back(device.address);
    }
    std::uint16_t sharedPort = config_.httpPort;
    std::vector<UniqueFd> sharedSockets = openOnSharedPort(sharing, SOCK_STREAM, sharedPort);

    std::vector<UniqueFd> httpSockets;
    std::size_t nextShared = 0;
    // Sized once, before a server is built: HttpServer keeps a reference to its element, and a
    // later growth of the vector would leave those references dangling.
    httpSettings_.resize(devices.size());
    for (std::size_t i = 0; i < devices.size(); ++i) {
        std::uint16_t port = devices[i].httpPort;
        if (port == 0) {
            port = sharedPort;
            // sharedSockets holds entries just for the devices without a port of their own, so it
            // needs its own counter. With device ports 0, 8081, 0 the third device takes
            // sharedSockets[1], not [2].
            httpSockets.push_back(std::move(sharedSockets[nextShared++]));
        } else {
            httpSockets.push_back(std::move(openOnSharedPort({devices[i].address}, SOCK_STREAM, port).front()));
        }
        httpSettings_[i] = HttpSettings{config_.user, config_.password,
                                        DocumentContext{snmpPort_, port, config_.trapDestination, config_.user}};
    }

    for (std::size_t i = 0; i < devices.size(); ++i) {
        agents_.push_back(std::make_unique<SnmpAgent>(loop_, devices[i], config_.community, std::move(snmpSockets[i]),
                                                      config_.verbose));
        httpServers_.push_back(std::make_unique<HttpServer>(loop_, devices[i], httpSettings_[i],
                                                            std::move(httpSockets[i]), config_.verbose));
    }
    std::vector<std::uint16_t> tcpPorts;
    // In device order, like the index that the move callback below receives.
    for (const HttpSettings& settings : httpSettings_) tcpPorts.push_back(settings.documents.httpPort);
    udpServer_ = std::make_unique<UdpSetupServer>(
        loop_, devices, tcpPorts, config_.udp, stdout,
        [this](std::size_t index, const std::string& address) { return moveDevice(index, address); },
        [this] { keepSetups(); });
    udpServer_->open();
    control_ = std::make_unique<ControlChannel>(loop_, STDIN_FILENO, *this);
    warnAboutLargeDocuments();
    scheduleDrift();
}

// Gives false when either socket cannot be bound. The device then stays fully on its old address:
// the agent and web server still hold their old sockets, and a new SNMP socket already opened is
// closed as `snmp` goes out of scope.
bool Simulator::moveDevice(std::size_t index, const std::string& address) {
    // Both sockets on the new address first; only then does anything change.
    UniqueFd snmp, http;
    try {
        // A local copy is handed over here, and likewise for the HTTP port below, so the stored
        // ports that announce() prints stay as they are.
        std::uint16_t snmpPort = snmpPort_;
        snmp = std::move(openOnSharedPort({address}, SOCK_DGRAM, snmpPort).front());
        std::uint16_t httpPort = httpSettings_[index].documents.httpPort;
        http = std::move(openOnSharedPort({address}, SOCK_STREAM, httpPort).front());
    } catch (const SocketError&) {
        return false;
    }
    agents_[index]->replaceSocket(std::move(snmp));
    httpServers_[index]->replaceListener(std::move(http));
    config_.devices[index].address = address;
    return true;
}

// Writes the state of the whole device list, not just of the device that changed. A failed write
// is a warning and the simulator runs on.
void Simulator::keepSetups() const {
    if (config_.statePath.empty()) return;
    std::string error;
    if (!writeKeptSetups(config_.statePath, config_.devices, error))
        std::fprintf(stderr, "devsim: warning: the devices' setups are not kept: %s\n", error.c_str());
}

void Simulator::announce(std::FILE* out) const {
    for (std::size_t i = 0; i < config_.devices.size(); ++i) {
        const Device& device = config_.devices[i];
        std::fprintf(out,
                     "devsim device %zu address=%s snmp-port=%u http-port=%u udp-port=%u family=%s model=%d mac=%s\n",
                     i + 1, device.address.c_str(), snmpPort_, httpSettings_[i].documents.httpPort, udpServer_->port(),
                     std::string(familyName(device.family)).c_str(), device.model, device.mac.c_str());
    }
    std::fprintf(out, "devsim ready devices=%zu\n", config_.devices.size());
    // Standard output into a pipe or file is buffered in blocks, so without the flush a program
    // waiting for the ready line might not see it.
    std::fflush(out);
}

void Simulator::run() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    // signalfd() delivers only signals that are blocked; an unblocked SIGTERM would take its
    // default action and end the process at once.
    UniqueFd signalFd(::signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK));
    if (!signalFd) throw std::runtime_error("cannot watch the signals");
    loop_.watch(signalFd.get(), POLLIN, [this](short) { loop_.stop(); });
    loop_.run();
    // Must come before signalFd leaves scope and closes the descriptor, or the loop would go on
    // holding a closed one.
    loop_.unwatch(signalFd.get());
}

// `to` takes precedence over the configured destination. `index` counts from 0, and at() throws
// for one out of range. The trap leaves through the device's own agent, so it carries that agent's
// uptime and comes from that device's socket.
std::string Simulator::sendTrap(std::size_t index, TrapItem item, std::uint32_t row,
                                const std::optional<Endpoint>& to) {
    const std::optional<Endpoint> destination = to ? to : config_.trapDestination;
    if (!destination) throw std::invalid_argument("no trap destination: give to=ADDRESS:PORT or --trap-destination");
    const Device& device = config_.devices.at(index);
    const TrapV1 trap = buildTrap(device, item, row, config_.community, agents_.at(index)->uptimeTicks());
    const std::vector<std::uint8_t> datagram = encodeTrap(trap);
    if (datagram.empty() || !agents_.at(index)->send(socketAddress(destination->address, destination->port), datagram)) {
        throw std::runtime_error("the trap could not be sent to " + destination->text());
    }
    return destination->text();
}

// One step moves and logs each device once before the next step begins. The time is read per step,
// so several steps asked for together can log rounds with the same second.
void Simulator::driftSteps(int count) {
    for (int step = 0; step < count; ++step) {
        const auto now = static_cast<std::int32_t>(std::time(nullptr));
        for (std::size_t i = 0; i < config_.devices.size(); ++i) {
            drifts_[i].step(config_.devices[i]);
            appendLogRound(config_.devices[i], now);  // the device logs what it measured
        }
    }
}

// The pending timer is cancelled first, or two chains of drift would run side by side. An interval
// of 0 or less stops the drift, as scheduleDrift() then sets no timer.
void Simulator::setDriftInterval(std::chrono::milliseconds interval) {
    config_.driftInterval = interval;
    loop_.cancel(driftTimer_);
    driftTimer_ = 0;
    scheduleDrift();
}

void Simulator::scheduleDrift() {
    if (config_.driftInterval.count() <= 0) return;
    // Each firing does one step and then sets the next timer, reading the interval afresh.
    driftTimer_ = loop_.after(config_.driftInterval, [this] {
        driftSteps(1);
        scheduleDrift();
    });
}

void Simulator::warnAboutLargeDocuments() const {
    for (std::size_t i = 0; i < config_.devices.size(); ++i) {
        const Device& device = config_.devices[i];
        const std::size_t values = valuesDocument(device).size();
        const std::size_t setup = setupDocument(device, httpSettings_[i].documents).size();
        // A document of 19,999 bytes passes and one of 20,000 is reported. The check runs once, in
        // open(), with the values the devices start with.
        if (values > kDocumentLimit || setup > kDocumentLimit) {
            std::fprintf(stderr,
                         "devsim: warning: %s serves documents of %zu and %zu bytes; some clients read at most %zu\n",
                         device.address.c_str(), values, setup, kDocumentLimit);
        }
    }
}

}  // namespace devsim
