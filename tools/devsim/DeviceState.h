// The state of one simulated device: who it is (family, model code, MAC, name, address) and what
// it measures and switches (sensor, input and output rows, which may have gaps).
//
// Every protocol of the simulator (the SNMP agent and traps, the XML documents over HTTP) reads
// this one state and encodes it in its own way, so SNMP, traps and documents always agree; the
// control channel, the output-switching POST and the drift change it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/devsim/DeviceLog.h"
#include "tools/devsim/Faults.h"

namespace devsim {

// The device families with their family codes.
enum class Family { Halcyr = 1, Tarvos = 2, Vessik = 3 };

std::string_view familyName(Family family);
std::optional<Family> familyFromName(std::string_view name);  // letter case ignored
// Model codes 2 and 15 are Tarvos devices, 33 and 52 Vessik devices, every other code Halcyr.
Family familyOfModel(int model);
int defaultModel(Family family);

// Unit codes of the sensors (pTypeUnits); there is no code 10.
namespace unit {
constexpr int kCelsius = 0;
constexpr int kFahrenheit = 1;
constexpr int kKelvin = 2;
constexpr int kPercent = 3;
constexpr int kVolt = 4;
constexpr int kMilliampere = 5;
constexpr int kNoUnit = 6;
constexpr int kPulse = 7;
constexpr int kSwitch = 8;
constexpr int kDewPoint = 9;
constexpr int kPressure = 11;
}  // namespace unit
bool isUnitCode(int code);
std::optional<int> unitFromName(std::string_view name);  // "celsius", "percent", ...
std::string_view unitName(int code);

// A sensor's condition. Auto follows the value: inside the limits normal, below the lower limit
// alarm low, above the upper limit alarm high. Invalid means the sensor has no valid reading.
enum class SensorState { Auto, Invalid, Normal, OutOfRangeLow, OutOfRangeHigh, AlarmLow, AlarmHigh };
std::string_view sensorStateName(SensorState state);
std::optional<SensorState> sensorStateFromName(std::string_view name);

struct Sensor {
    int id = 0;            // the sensor's identifier on the device
    std::string name;
    int unit = unit::kCelsius;
    double value = 0.0;    // in the sensor's unit
    double min = 0.0;      // alarm limits, in the sensor's unit
    double max = 0.0;
    SensorState state = SensorState::Auto;
    double restingValue = 0.0;  // the value the drift wanders around (the configured value)
    double calib = 0.0;         // the calibration offset a setup POST gives it
};

// When a binary input raises an alarm.
enum class InputAlarm { None, WhenOn, WhenOff };
std::string_view inputAlarmName(InputAlarm alarm);
std::optional<InputAlarm> inputAlarmFromName(std::string_view name);

struct Input {
    std::string name;
    bool on = false;
    InputAlarm alarm = InputAlarm::None;
};

struct Output {
    std::string name;
    bool on = false;
    bool locked = false;
};

// The temperature range entry of setup.xml ("TempRangeSet", ID 65): none until a POST sets it.
struct TempRange {
    std::string name;
    double min = 0.0;
    double max = 0.0;
    double calib = 0.0;
};

// What a device keeps of the last setup it took over the UDP setup protocol, beside its address
// and name (fields of its own): what it then reports of itself in its search replies.
struct NetworkSetup {
    std::array<std::uint8_t, 4> mask{};
    std::array<std::uint8_t, 4> gateway{};
    std::array<std::uint8_t, 4> filterIp{};
    std::array<std::uint8_t, 4> filterMask{};
    std::uint16_t port = 0;  // the web port it reports
    std::uint8_t flags = 0;
    friend bool operator==(const NetworkSetup&, const NetworkSetup&) = default;
};

struct Device {
    Family family = Family::Halcyr;
    int model = 10;
    std::string mac;       // upper-case hex pairs joined by ":"
    std::string name;
    std::string address;   // dotted IPv4 text inside 127.0.0.0/8
    std::uint16_t httpPort = 0;  // 0: the simulator's HTTP port
    std::string firmware = "1.0.0";
    std::string xmlVersion;      // "XmlVer" of the documents
    bool prefixedRoot = false;   // documents begin "<val:Root"/"<set:Root" instead of "<Root>"
    bool snmpAccess = true;      // setup.xml lists an SNMP access entry (a monitoring program needs one)
    // Rows by table index (from 1); gaps are allowed.
    std::map<std::uint32_t, Sensor> sensors;
    std::map<std::uint32_t, Input> inputs;
    std::map<std::uint32_t, Output> outputs;
    std::optional<TempRange> tempRange;
    // Old firmware numbers the entries of its documents, and reads the entries posted to it, by
    // their position in the list (Idx), not by their row or ID.
    bool oldFirmware = false;
    std::vector<Fault> faults;
    DeviceLog log;  // served at /spilog.bin and /spilog.txt
    std::vector<std::string> posts;  // the bodies of the latest setup POSTs, oldest first
    std::optional<NetworkSetup> networkSetup;  // none until its first UDP setup
};

// How many posted bodies a device keeps.
constexpr std::size_t kKeptPosts = 100;

// Auto resolved from the value and the limits.
SensorState effectiveState(const Sensor& sensor);
bool inputInAlarm(const Input& input);

// Upper-case hex pairs joined by ":" from any letter case and ":" or "-" separators;
// nothing for a text that is not a MAC address.
std::optional<std::string> normalizeMac(std::string_view text);
std::string defaultXmlVersion(Family family);

}  // namespace devsim
