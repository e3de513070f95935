// The running simulator: its devices with their SNMP agents, web servers and drift, the
// control channel on standard input, and the signals that end it.
//
// main() builds the configuration, opens the simulator (every socket is bound before anything
// is announced), announces the devices on standard output and runs it until SIGTERM, SIGINT
// or the quit command.
#pragma once

#include <cstdio>
#include <memory>
#include <vector>

#include "tools/devsim/Config.h"
#include "tools/devsim/ControlChannel.h"
#include "tools/devsim/Drift.h"
#include "tools/devsim/EventLoop.h"
#include "tools/devsim/HttpServer.h"
#include "tools/devsim/SnmpAgent.h"
#include "tools/devsim/UdpSetupServer.h"

namespace devsim {

class Simulator : public SimulatorControl {
public:
    explicit Simulator(SimulatorConfig config);
    ~Simulator() override;

    // Binds every device's SNMP and HTTP sockets; throws SocketError when one cannot be bound.
    void open();
    // "devsim device N address=... snmp-port=... http-port=... family=... model=... mac=..." for
    // each device, then "devsim ready devices=N".
    void announce(std::FILE* out) const;
    // Serves until SIGTERM, SIGINT or quit. The signals must be blocked in every thread before.
    void run();

    std::vector<Device>& devices() override { return config_.devices; }
    std::string sendTrap(std::size_t device, TrapItem item, std::uint32_t row,
                         const std::optional<Endpoint>& to) override;
    void driftSteps(int count) override;
    void setDriftInterval(std::chrono::milliseconds interval) override;
    void quit() override { loop_.stop(); }

private:
    // A setup moved device `index` to `address`: its SNMP and web sockets follow it.
    bool moveDevice(std::size_t index, const std::string& address);
    // A device took a setup: the state file (if any) keeps what every device was told.
    void keepSetups() const;
    void scheduleDrift();
    void warnAboutLargeDocuments() const;

    SimulatorConfig config_;
    EventLoop loop_;
    std::uint16_t snmpPort_ = 0;
    std::vector<HttpSettings> httpSettings_;  // one per device
    std::vector<std::unique_ptr<SnmpAgent>> agents_;
    std::vector<std::unique_ptr<HttpServer>> httpServers_;
    std::unique_ptr<UdpSetupServer> udpServer_;
    std::vector<Drift> drifts_;
    std::unique_ptr<ControlChannel> control_;
    EventLoop::TimerId driftTimer_ = 0;
};

}  // namespace devsim
