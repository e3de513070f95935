// What the search dialog's tests against simulated devices share: the simulated local network
// (a device the program knows, a new healthy one, one without SNMP access and a Vessik device),
// the settings that let the LAN library find them, and a clock that follows real time.
#pragma once

#include <string>

#include "platform/base/tests/ClockFollowingRealTime.h"
#include "tools/devsim/testing/DevsimProcess.h"

namespace lantrix::testing {

inline constexpr const char* kKnown = "02:4F:53:00:00:22";
inline constexpr const char* kNew = "02:4F:53:00:00:23";
inline constexpr const char* kNoSnmp = "02:4F:53:00:00:24";
inline constexpr const char* kVessik = "02:4F:53:00:00:25";

// Four devices: one the program knows (added by URL before, so "R"), a new healthy Tarvos, a
// device whose setup gives no SNMP access, and a Vessik device whose air sensor is above its
// upper limit.
inline constexpr const char* kLanDevices = R"json({ "devices": [
  { "family": "Halcyr", "model": 10, "mac": "02:4F:53:00:00:22", "name": "Known", "address": "127.0.0.22",
    "sensors": [ { "row": 1, "id": 1, "name": "Temperature", "unit": "celsius", "value": 22.5, "min": 15, "max": 30 } ] },
  { "family": "Tarvos", "model": 2, "mac": "02:4F:53:00:00:23", "name": "New", "address": "127.0.0.23",
    "sensors": [ { "row": 1, "id": 1, "name": "Room", "unit": "celsius", "value": 4, "min": 0, "max": 8 } ] },
  { "family": "Halcyr", "model": 10, "mac": "02:4F:53:00:00:24", "name": "Closed", "address": "127.0.0.24",
    "snmp_access": false },
  { "family": "Vessik", "model": 33, "mac": "02:4F:53:00:00:25", "name": "Greenhouse", "address": "127.0.0.25",
    "sensors": [ { "row": 1, "id": 1, "name": "Air", "unit": "celsius", "value": 30, "min": 10, "max": 25 },
                 { "row": 2, "id": 2, "name": "Humidity", "unit": "percent", "value": 60, "min": 30, "max": 90 } ] }
] })json";

// Lorvik.ini: the search key and marker the simulator shares with the program, and its port.
inline std::string lorvikSettings(const devsim::testing::DevsimProcess& sim) {
    return "[Udps]\r\nBroadcastAddress=127.255.255.255\r\nBindAddress=127.0.0.1\r\nPort=" +
           std::to_string(sim.device(1).udpPort) +
           "\r\nSearchKey=4C414E545249582D544553542D4B4559\r\nQueryMarker=LANTRIX-TEST-Q01\r\n";
}

// The program's settings: the simulator's SNMP port and the known device, stored as added by URL
// (not found by a search), its MAC written in lower case.
inline std::string knownDeviceSettings(const devsim::testing::DevsimProcess& sim) {
    return "[DEF]\r\nSNMPport=" + std::to_string(sim.snmpPort()) +
           "\r\n[DEVICES]\r\nND=1\r\nD1_IP=127.0.0.22\r\nD1_MAC=02:4f:53:00:00:22\r\nD1_Port=" +
           std::to_string(sim.device(1).httpPort) +
           "\r\nD1_Gateway=\r\nD1_IPmask=\r\nD1_DevType=10\r\nD1_Name=Known\r\nD1_Firmware=1.0\r\n"
           "D1_Arms=True\r\nD1_Aut=False\r\nD1_Top=300\r\nD1_Left=450\r\n";
}

// The dialog's downloads wait synchronously for the simulator: while a download waits, nothing
// else could move the clock that bounds it, nor the antenna's ticks around it.
using platform::testing::ClockFollowingRealTime;

}  // namespace lantrix::testing
