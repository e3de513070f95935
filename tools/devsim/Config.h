// The simulator's configuration: its ports, community, optional user and password, trap
// destination, drift, and the devices it plays.
//
// It comes from the built-in default (three devices on 127.0.0.2-4, one per family), or from a
// JSON file given with --config, then from the command line (CommandLine.h). The file's form:
//
//   { "snmp_port": 161, "http_port": 80, "community": "public",
//     "user": "", "password": "", "trap_destination": "127.0.0.1:162", "drift_seconds": 0,
//     "devices": [ { "family": "Halcyr", "model": 10, "mac": "02:4F:53:00:00:02",
//                    "name": "Server room", "address": "127.0.0.2", "http_port": 8080,
//                    "firmware": "3.4.2", "xml_version": "2.34", "prefixed_root": false,
//                    "snmp_access": true,
//                    "sensors": [ { "row": 1, "id": 1, "name": "Temperature", "unit": "celsius",
//                                   "value": 22.5, "min": 15, "max": 30, "state": "auto" } ],
//                    "inputs":  [ { "row": 1, "name": "Door", "state": "off", "alarm": "when-on" } ],
//                    "outputs": [ { "row": 2, "name": "Fan", "state": "on", "locked": false } ],
//                    "faults":  [ "snmp-delay ms=500" ] } ],
//     "udp_port": 9999, "udp_key": "<32 hexadecimal digits>", "udp_marker": "<16 characters>" }
//
// Every key but "devices" and a device's "family" or "model" may be left out. Unknown keys are
// refused, so a misspelt key does not go unnoticed.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "tools/devsim/DeviceState.h"
#include "tools/devsim/Sockets.h"
#include "tools/devsim/UdpSetupProtocol.h"

namespace devsim {

class ConfigError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct SimulatorConfig {
    std::uint16_t snmpPort = 161;   // 0: a free port, shared by all devices
    std::uint16_t httpPort = 80;    // for devices without their own; 0: a free port
    std::string community = "public";
    std::string user;
    std::string password;
    std::optional<Endpoint> trapDestination;
    std::chrono::milliseconds driftInterval{0};  // 0: no drift
    bool verbose = false;
    // The UDP setup protocol: port (0: a free one), the test key and query marker the devices
    // share with the searching program (the simulator's own test values unless configured).
    UdpProtocolSettings udp = defaultUdpSettings();
    std::vector<Device> devices;
    // Where the devices keep what their UDP setups told them across runs (KeptSetups.h); empty:
    // they forget it when the simulator ends.
    std::string statePath;
};

// Three devices, one per family, on 127.0.0.2, 127.0.0.3 and 127.0.0.4.
SimulatorConfig builtInConfig();

SimulatorConfig configFromJson(const nlohmann::json& json);  // throws ConfigError
SimulatorConfig loadConfigFile(const std::string& path);     // throws ConfigError
// The configuration as the file form, keys in the file's order; a password is shown as
// "********".
nlohmann::ordered_json configToJson(const SimulatorConfig& config);
nlohmann::ordered_json deviceToJson(const Device& device);

// Checks what concerns the devices together (addresses and MACs unique, at least one device);
// throws ConfigError.
void validateConfig(const SimulatorConfig& config);

}  // namespace devsim

namespace devsim {

// The position of the device that a text names: its number from 1 in the list, its address or
// its MAC (in any letter case, ":" or "-"); nothing when no device matches.
std::optional<std::size_t> findDevice(const std::vector<Device>& devices, std::string_view reference);

}  // namespace devsim
