// Starts the device simulator from a test, on free loopback ports, and drives it.
//
//   #include "tools/devsim/testing/DevsimProcess.h"      (link the target devsim_testing)
//
//   devsim::testing::DevsimProcess sim;                   // the built-in three devices
//   devsim::testing::DevsimProcess lab(configJson, {"--user", "admin", "--password-file", path});
//   const auto& halcyr = sim.device(1);                   // 127.0.0.2, its ports, MAC, family
//   runProgram({"snmpwalk", "-v1", "-c", "public", halcyr.snmpTarget(), ".1.3.6.1.4.1.21796.3.3.3.1.6"});
//   runProgram({"curl", "-s", halcyr.url("/values.xml")});
//   sim.command("set 1 sensor 1 value=31.5");             // "ok" (throws on an "error ..." answer)
//   sim.command("trap 1 sensor 1 to=127.0.0.1:" + std::to_string(port));
//   sim.command("fault 1 snmp-silent");
//
// With a configuration (JSON text, see tools/devsim/Config.h) the devices come from it (written to a temporary
// file); the ports are always chosen free ("--snmp-port 0 --http-port 0": one SNMP port shared
// by all devices, one HTTP port shared by those without their own). The constructor returns
// when devsim has printed "devsim ready", so everything listens; it throws std::runtime_error
// when devsim does not start. The destructor ends devsim with SIGTERM.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/tests/TempFolder.h"
#include "tools/devsim/testing/ChildProcess.h"

namespace devsim::testing {

struct DevsimDevice {
    int number = 0;  // from 1, as the commands name it
    std::string address;
    std::uint16_t snmpPort = 0;
    std::uint16_t httpPort = 0;
    std::uint16_t udpPort = 0;
    std::string family;  // "Halcyr", "Tarvos" or "Vessik"
    int model = 0;
    std::string mac;

    std::string snmpTarget() const { return address + ":" + std::to_string(snmpPort); }
    std::string url(std::string_view path) const {
        return "http://" + address + ":" + std::to_string(httpPort) + std::string(path);
    }
};

class DevsimProcess {
public:
    // configJson: the devices and settings (empty: the built-in devices); arguments: more
    // options, such as {"--fault", "1 snmp-silent"}; endAtSyscalls: system calls at which the
    // kernel ends devsim (ChildProcess.h).
    explicit DevsimProcess(const std::string& configJson = {}, const std::vector<std::string>& moreArguments = {},
                           const std::vector<long>& endAtSyscalls = {}) {
        std::vector<std::string> arguments{binary(), "--snmp-port", "0", "--http-port", "0", "--udp-port", "0"};
        if (!configJson.empty()) {
            const std::string config = folder_.emplace("devsim-test").file("devsim.json");
            std::ofstream(config) << configJson;
            arguments.push_back("--config");
            arguments.push_back(config);
        }
        arguments.insert(arguments.end(), moreArguments.begin(), moreArguments.end());
        process_ = std::make_unique<ChildProcess>(arguments, std::vector<std::string>{}, endAtSyscalls);

        const auto lines = process_->readUntil("devsim ready", std::chrono::seconds(20));
        if (!lines) throw std::runtime_error("devsim did not start (see its message above)");
        for (const std::string& line : *lines) {
            if (line.rfind("devsim device ", 0) == 0) devices_.push_back(parseDeviceLine(line));
        }
    }
    ~DevsimProcess() { process_->stop(); }
    DevsimProcess(const DevsimProcess&) = delete;
    DevsimProcess& operator=(const DevsimProcess&) = delete;

    const std::vector<DevsimDevice>& devices() const { return devices_; }
    const DevsimDevice& device(int number) const { return devices_.at(static_cast<std::size_t>(number - 1)); }
    std::uint16_t snmpPort() const { return devices_.front().snmpPort; }
    pid_t pid() const { return process_->pid(); }

    // Sends one control command and gives its answer line; an answer that begins with "error"
    // throws std::runtime_error (use tryCommand to look at it instead).
    std::string command(std::string_view line) {
        std::string answer = tryCommand(line);
        if (answer.rfind("ok", 0) != 0) throw std::runtime_error("devsim: " + std::string(line) + ": " + answer);
        return answer;
    }
    std::string tryCommand(std::string_view line) {
        process_->writeLine(line);
        const auto answer = process_->readLine(std::chrono::seconds(10));
        if (!answer) throw std::runtime_error("devsim did not answer " + std::string(line));
        return *answer;
    }

    // The next line devsim prints by itself (such as "devsim setup ..."), or nothing in time.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout) { return process_->readLine(timeout); }

    // Waits for devsim to end by itself; its wait status, or nothing while it still runs.
    std::optional<int> waitForEnd(std::chrono::milliseconds timeout) { return process_->waitForEnd(timeout); }

    // Ends devsim with the signal; its exit code (0 for a clean end).
    int stop(int signal = SIGTERM) { return process_->stop(signal); }

    // The devsim program this build made.
    static std::string binary() {
#ifdef LANTRIX_DEVSIM_PATH
        return LANTRIX_DEVSIM_PATH;
#else
        return "devsim";
#endif
    }

private:
    static DevsimDevice parseDeviceLine(const std::string& line) {
        // devsim device N address=A snmp-port=P http-port=H family=F model=M mac=X
        DevsimDevice device;
        std::istringstream words(line.substr(std::string_view("devsim device ").size()));
        words >> device.number;
        std::string word;
        while (words >> word) {
            const auto equals = word.find('=');
            const std::string key = word.substr(0, equals);
            const std::string value = word.substr(equals + 1);
            if (key == "address") device.address = value;
            if (key == "snmp-port") device.snmpPort = static_cast<std::uint16_t>(std::stoi(value));
            if (key == "http-port") device.httpPort = static_cast<std::uint16_t>(std::stoi(value));
            if (key == "udp-port") device.udpPort = static_cast<std::uint16_t>(std::stoi(value));
            if (key == "family") device.family = value;
            if (key == "model") device.model = std::stoi(value);
            if (key == "mac") device.mac = value;
        }
        return device;
    }

    std::unique_ptr<ChildProcess> process_;
    std::vector<DevsimDevice> devices_;
    std::optional<::platform::testing::TempFolder> folder_;  // holds the configuration given
};

}  // namespace devsim::testing
