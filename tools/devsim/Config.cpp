// The built-in devices and the JSON configuration file (Config.h).
#include "tools/devsim/Config.h"

#include <arpa/inet.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

namespace devsim {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Texts longer than this are refused; the devices' own fields are shorter still (a name holds
// 50 bytes in the documents), but tests may want to send a longer one.
constexpr std::size_t kMaxText = 255;

// Puts the place in front of the complaint, as in "device 2: needs a family or a model". Because
// it is [[noreturn]], onOff may end in a call to it without returning a value, and deviceFromJson
// may use *family after the branch that found neither key.
[[noreturn]] void fail(const std::string& where, const std::string& what) { throw ConfigError(where + ": " + what); }

// Must run before the values of an object are read: the readers below take an absent key as "use
// the fallback", so a misspelt "adress" would otherwise quietly give the default address.
void refuseUnknownKeys(const json& object, const std::string& where, std::initializer_list<const char*> known) {
    // Checked first because contains() is false on anything but an object; a bare number in place
    // of a device would otherwise look like an object with no keys at all.
    if (!object.is_object()) fail(where, "must be an object");
    for (const auto& item : object.items()) {
        bool found = false;
        for (const char* key : known) found = found || item.key() == key;
        if (!found) fail(where, "unknown key \"" + item.key() + "\"");
    }
}

// An absent key gives the fallback, which is not measured against kMaxText; a key that is present
// with another type, null included, is refused rather than defaulted.
std::string text(const json& object, const char* key, const std::string& where, std::string fallback = {}) {
    if (!object.contains(key)) return fallback;
    const json& value = object.at(key);
    if (!value.is_string()) fail(where, std::string(key) + " must be a text");
    std::string result = value.get<std::string>();
    // size() counts bytes of UTF-8, not characters, so a text of 128 two-byte letters makes 256
    // bytes and is refused.
    if (result.size() > kMaxText) fail(where, std::string(key) + " is longer than 255 bytes");
    return result;
}

// Accepts whole numbers as well as fractions, so "min": 15 and "value": 22.5 are both read as
// double.
double real(const json& object, const char* key, const std::string& where, double fallback) {
    if (!object.contains(key)) return fallback;
    const json& value = object.at(key);
    if (!value.is_number() || !std::isfinite(value.get<double>())) fail(where, std::string(key) + " must be a number");
    return value.get<double>();
}

// Both bounds are inclusive and tested in 64 bits, before callers cast the result to a narrower
// type. With 0 to 65535, a port of 65535 passes and 65536 is refused, so the cast to uint16_t
// cannot drop bits. The fallback is returned without a range check.
std::int64_t integer(const json& object, const char* key, const std::string& where, std::int64_t low,
                     std::int64_t high, std::int64_t fallback) {
    if (!object.contains(key)) return fallback;
    const json& value = object.at(key);
    // The type test comes first: 80.0 is a floating-point number in JSON and is refused even
    // though its value is whole.
    if (!value.is_number_integer() || value.get<std::int64_t>() < low || value.get<std::int64_t>() > high) {
        fail(where, std::string(key) + " must be a whole number from " + std::to_string(low) + " to " +
                        std::to_string(high));
    }
    return value.get<std::int64_t>();
}

// Stricter than onOff below: "on", 1 and 0 are refused here, and just the JSON words true and
// false pass.
bool flag(const json& object, const char* key, const std::string& where, bool fallback) {
    if (!object.contains(key)) return fallback;
    const json& value = object.at(key);
    if (!value.is_boolean()) fail(where, std::string(key) + " must be true or false");
    return value.get<bool>();
}

// "on"/"off", 1/0 or true/false.
bool onOff(const json& object, const char* key, const std::string& where) {
    // A missing state means off, for inputs and outputs alike.
    if (!object.contains(key)) return false;
    const json& value = object.at(key);
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number_integer() && (value.get<int>() == 0 || value.get<int>() == 1)) return value.get<int>() == 1;
    if (value.is_string() && (value.get<std::string>() == "on" || value.get<std::string>() == "off")) {
        return value.get<std::string>() == "on";
    }
    // Reached by what matched none of the three forms, such as 2, "ON" or null; the words are
    // compared in lower case.
    fail(where, std::string(key) + " must be \"on\" or \"off\"");
}

// The row has no default, unlike the other fields of an entry, because it becomes the key in the
// device's map. The range begins at 1 and ends at the largest 32-bit value; the fallback passed to
// integer() is not used, since the key is known to be there.
std::uint32_t rowOf(const json& object, const std::string& where) {
    if (!object.contains("row")) fail(where, "row is missing");
    return static_cast<std::uint32_t>(integer(object, "row", where, 1, 4294967295LL, 1));
}

// Builds one sensor from its entry. The row has already been read by rowsFromJson and comes in as
// a parameter, but it must stay in the list of known keys or each entry would be refused for
// having it.
Sensor sensorFromJson(const json& object, std::uint32_t row, const std::string& where) {
    refuseUnknownKeys(object, where, {"row", "id", "name", "unit", "value", "min", "max", "state", "calib"});
    Sensor sensor;
    // Without an id the sensor is numbered after its row, so row 3 gets id 3 and, from the next
    // line, the name "Sensor 3".
    sensor.id = static_cast<int>(integer(object, "id", where, 0, 2147483647, row));
    sensor.name = text(object, "name", where, "Sensor " + std::to_string(row));
    if (object.contains("unit")) {
        const json& unit = object.at("unit");
        // Stays empty unless one of the two forms below is recognised, so an unknown code, an
        // unknown name and a value of another type end in the same message. Without a unit key the
        // default of Sensor stands.
        std::optional<int> code;
        if (unit.is_number_integer() && isUnitCode(unit.get<int>())) code = unit.get<int>();
        if (unit.is_string()) code = unitFromName(unit.get<std::string>());
        if (!code) fail(where, "unit must be a unit code (0-9, 11) or a unit name such as \"celsius\"");
        sensor.unit = *code;
    }
    sensor.value = real(object, "value", where, 0.0);
    sensor.min = real(object, "min", where, -999.9);
    sensor.max = real(object, "max", where, 999.9);
    sensor.calib = real(object, "calib", where, 0.0);
    if (object.contains("state")) {
        // The type is tested before get<std::string>(), which would throw the JSON library's own
        // exception on a number; this way a wrong type and an unknown word both come out as the
        // ConfigError below.
        const auto state = object.at("state").is_string() ? sensorStateFromName(object.at("state").get<std::string>())
                                                          : std::nullopt;
        if (!state) fail(where, "state must be auto, invalid, normal, out-of-range-low, out-of-range-high, "
                                "alarm-low or alarm-high");
        sensor.state = *state;
    }
    // Starts equal to the configured value; setSensor in ControlChannel.cpp keeps the same pairing
    // when a command gives a new value, so the two must be assigned together.
    sensor.restingValue = sensor.value;
    return sensor;
}

// Follows the pattern of sensorFromJson: unknown keys first, then a name made from the row if none
// is given, then the state, which is off when left out. Without an alarm key the default of Input
// stands.
Input inputFromJson(const json& object, std::uint32_t row, const std::string& where) {
    refuseUnknownKeys(object, where, {"row", "name", "state", "alarm"});
    Input input;
    input.name = text(object, "name", where, "Input " + std::to_string(row));
    input.on = onOff(object, "state", where);
    if (object.contains("alarm")) {
        // As with a sensor's state, a value that is not a text becomes "nothing found" instead of
        // an exception of the JSON library.
        const auto alarm = object.at("alarm").is_string() ? inputAlarmFromName(object.at("alarm").get<std::string>())
                                                          : std::nullopt;
        if (!alarm) fail(where, "alarm must be none, when-on or when-off");
        input.alarm = *alarm;
    }
    return input;
}

// An output has no alarm; it has a lock instead, which must be written as true or false, while the
// state also takes "on", "off", 1 and 0.
Output outputFromJson(const json& object, std::uint32_t row, const std::string& where) {
    refuseUnknownKeys(object, where, {"row", "name", "state", "locked"});
    Output output;
    output.name = text(object, "name", where, "Output " + std::to_string(row));
    output.on = onOff(object, "state", where);
    output.locked = flag(object, "locked", where, false);
    return output;
}

// Reads one of the three lists of a device. The read function is called with the entry, its row
// and the place for messages, and makes the item. The map is ordered by row, so entries written as
// rows 3, 1, 2 are later walked as 1, 2, 3, and gaps between rows are kept.
template <typename Item, typename Read>
std::map<std::uint32_t, Item> rowsFromJson(const json& device, const char* key, const std::string& where, Read read) {
    std::map<std::uint32_t, Item> rows;
    // A missing list is the same as an empty one: the device simply has no such rows.
    if (!device.contains(key)) return rows;
    if (!device.at(key).is_array()) fail(where, std::string(key) + " must be a list");
    for (const json& entry : device.at(key)) {
        const std::string entryWhere = where + " " + key;
        // Tested before rowOf, which would report "row is missing" for an entry that is not an
        // object.
        if (!entry.is_object()) fail(entryWhere, "each entry must be an object");
        const std::uint32_t row = rowOf(entry, entryWhere);
        // From here on messages can name the row, as in "device 1 sensors row 2: unknown key";
        // until the row was read, the place was just "device 1 sensors".
        const std::string rowWhere = entryWhere + " row " + std::to_string(row);
        // Needed because emplace leaves an existing row untouched: the second entry for row 2
        // would vanish without a word.
        if (rows.contains(row)) fail(rowWhere, "appears twice");
        rows.emplace(row, read(entry, row, rowWhere));
    }
    return rows;
}

// A locally administered MAC address made of the address's lower three bytes.
std::string defaultMac(const std::string& address) {
    // The address must already have been checked, since no failure is handled here; deviceFromJson
    // does that just before the call. The port plays no part in the result.
    const sockaddr_in where = socketAddress(address, 0);
    const std::uint32_t host = ntohl(where.sin_addr.s_addr);
    char mac[32];
    std::snprintf(mac, sizeof mac, "02:4F:53:%02X:%02X:%02X", (host >> 16) & 0xFF, (host >> 8) & 0xFF, host & 0xFF);
    return mac;
}

// Makes one device from its entry in the list. The order matters: the family is settled first
// because the XML version and the name default to something derived from it, and the address comes
// before the MAC and the name for the same reason. Checks across devices are left to
// validateConfig.
Device deviceFromJson(const json& object, std::size_t index) {
    // Messages count devices from 1, as findDevice does, while index starts at 0.
    const std::string where = "device " + std::to_string(index + 1);
    refuseUnknownKeys(object, where,
                      {"family", "model", "mac", "name", "address", "http_port", "firmware", "xml_version",
                       "prefixed_root", "snmp_access", "old_firmware", "sensors", "inputs", "outputs",
                       "faults"});
    Device device;
    std::optional<Family> family;
    if (object.contains("family")) {
        family = object.at("family").is_string() ? familyFromName(object.at("family").get<std::string>()) : std::nullopt;
        if (!family) fail(where, "family must be Halcyr, Tarvos or Vessik");
    }
    if (object.contains("model")) {
        device.model = static_cast<int>(integer(object, "model", where, 0, 32767, 0));
        // With both keys given they must agree; the model is not silently preferred over the
        // family. With a model alone, the family follows from it.
        if (family && familyOfModel(device.model) != *family) {
            fail(where, "model " + std::to_string(device.model) + " is not a " + std::string(familyName(*family)) +
                            " model");
        }
        family = familyOfModel(device.model);
    } else if (family) {
        device.model = defaultModel(*family);
    } else {
        fail(where, "needs a family or a model");
    }
    // Set on every path that gets here: by the model, by the family key, or else fail() has
    // thrown.
    device.family = *family;

    device.address = text(object, "address", where, "127.0.0." + std::to_string(index + 2));
    if (!isLoopbackAddress(device.address)) fail(where, "address " + device.address + " is not in 127.0.0.0/8");
    const std::string mac = text(object, "mac", where, defaultMac(device.address));
    // Stored in the normal form because validateConfig and findDevice compare MACs as plain texts;
    // one address written in two ways would otherwise count as two.
    const auto normalized = normalizeMac(mac);
    if (!normalized) fail(where, "mac \"" + mac + "\" is not six hex pairs joined by \":\"");
    device.mac = *normalized;
    device.name = text(object, "name", where, std::string(familyName(device.family)) + " at " + device.address);
    // 0, also the default, means the device has no HTTP port of its own and uses the shared one;
    // deviceToJson leaves the key out in that case.
    device.httpPort = static_cast<std::uint16_t>(integer(object, "http_port", where, 0, 65535, 0));
    device.firmware = text(object, "firmware", where, "1.0.0");
    device.xmlVersion = text(object, "xml_version", where, defaultXmlVersion(device.family));
    device.prefixedRoot = flag(object, "prefixed_root", where, false);
    device.snmpAccess = flag(object, "snmp_access", where, true);
    device.oldFirmware = flag(object, "old_firmware", where, false);
    device.sensors = rowsFromJson<Sensor>(object, "sensors", where, sensorFromJson);
    device.inputs = rowsFromJson<Input>(object, "inputs", where, inputFromJson);
    device.outputs = rowsFromJson<Output>(object, "outputs", where, outputFromJson);
    if (object.contains("faults")) {
        if (!object.at("faults").is_array()) fail(where, "faults must be a list of texts");
        for (const json& fault : object.at("faults")) {
            if (!fault.is_string()) fail(where, "faults must be a list of texts");
            // parseFault reports a bad text as std::invalid_argument; it is turned into a
            // ConfigError here so that callers have one type to catch and the message names the
            // device.
            try {
                device.faults.push_back(parseFault(fault.get<std::string>()));
            } catch (const std::invalid_argument& error) {
                fail(where, error.what());
            }
        }
    }
    return device;
}

// The built-in devices, in the file form: one per family, each with rows 1, 2, 3... without a
// gap, so the demo shows every item of every device (a gap before a named row ends the program's
// display pass for that device); outputs to switch on the Halcyr and the Tarvos. The tests that
// need gaps play tools/devsim/testing/GapDevices.h.
constexpr const char* kBuiltInDevices = R"json({ "devices": [
  { "family": "Halcyr", "model": 10, "mac": "02:4F:53:00:00:02", "name": "Server room", "address": "127.0.0.2",
    "firmware": "3.4.2", "prefixed_root": true,
    "sensors": [
      { "row": 1, "id": 1, "name": "Temperature", "unit": "celsius", "value": 22.5, "min": 15, "max": 30 },
      { "row": 2, "id": 2, "name": "Humidity", "unit": "percent", "value": 45, "min": 20, "max": 70 },
      { "row": 3, "id": 3, "name": "Supply voltage", "unit": "volt", "value": 230, "min": 207, "max": 253 } ],
    "inputs": [ { "row": 1, "name": "Door", "state": "off", "alarm": "when-on" },
                { "row": 2, "name": "Smoke", "state": "off", "alarm": "when-on" } ],
    "outputs": [ { "row": 1, "name": "Siren", "state": "off" },
                 { "row": 2, "name": "Fan", "state": "on" },
                 { "row": 3, "name": "Door lock", "state": "off", "locked": true } ] },
  { "family": "Tarvos", "model": 2, "mac": "02:4F:53:00:00:03", "name": "Cold store", "address": "127.0.0.3",
    "firmware": "2.1.0",
    "sensors": [
      { "row": 1, "id": 1, "name": "Freezer", "unit": "celsius", "value": -18.5, "min": -25, "max": -15 },
      { "row": 2, "id": 2, "name": "Room temperature", "unit": "celsius", "value": 4, "min": 0, "max": 8 } ],
    "inputs": [ { "row": 1, "name": "Compressor fault", "state": "off", "alarm": "when-on" },
                { "row": 2, "name": "Door", "state": "on", "alarm": "when-off" } ],
    "outputs": [ { "row": 1, "name": "Alarm light", "state": "off" },
                 { "row": 2, "name": "Defrost", "state": "off" } ] },
  { "family": "Vessik", "model": 33, "mac": "02:4F:53:00:00:04", "name": "Greenhouse", "address": "127.0.0.4",
    "firmware": "1.2.0",
    "sensors": [
      { "row": 1, "id": 1, "name": "Air temperature", "unit": "celsius", "value": 21.5, "min": 10, "max": 35 },
      { "row": 2, "id": 2, "name": "Air humidity", "unit": "percent", "value": 60, "min": 30, "max": 90 },
      { "row": 3, "id": 3, "name": "Soil temperature", "unit": "celsius", "value": 18, "min": 5, "max": 30 } ] }
] })json";

}  // namespace

// Takes the same way as a configuration file, so the built-in devices pass the same checks, and
// the ports, community and other settings missing from the text get configFromJson's defaults.
SimulatorConfig builtInConfig() { return configFromJson(json::parse(kBuiltInDevices)); }

// Reads the shared settings, then the devices, then checks the devices against each other. The
// fields verbose and statePath have no key in the file and keep their defaults here.
SimulatorConfig configFromJson(const json& object) {
    refuseUnknownKeys(object, "configuration",
                      {"snmp_port", "http_port", "community", "user", "password", "trap_destination",
                       "drift_seconds", "devices", "udp_port", "udp_key", "udp_marker"});
    const std::string where = "configuration";
    SimulatorConfig config;
    config.snmpPort = static_cast<std::uint16_t>(integer(object, "snmp_port", where, 0, 65535, 161));
    config.httpPort = static_cast<std::uint16_t>(integer(object, "http_port", where, 0, 65535, 80));
    config.community = text(object, "community", where, "public");
    config.user = text(object, "user", where);
    config.password = text(object, "password", where);
    if (object.contains("trap_destination")) {
        // The ConfigError thrown by text() is a runtime_error, not an invalid_argument, so it
        // passes this handler unchanged and does not get the "trap_destination: " prefix twice
        // over.
        try {
            config.trapDestination = parseLoopbackEndpoint(text(object, "trap_destination", where));
        } catch (const std::invalid_argument& error) {
            fail(where, std::string("trap_destination: ") + error.what());
        }
    }
    // Seconds may have a fraction and are rounded to whole milliseconds: 0.25 becomes 250, and a
    // missing key becomes 0, which means no drift.
    config.driftInterval = std::chrono::milliseconds(
        std::llround(1000.0 * real(object, "drift_seconds", where, 0.0)));
    if (config.driftInterval.count() < 0) fail(where, "drift_seconds must not be negative");
    // The fallback is the value already in config.udp, which began as defaultUdpSettings(); the
    // marker below is treated alike, and the key is replaced only if the file has one.
    config.udp.port = static_cast<std::uint16_t>(integer(object, "udp_port", where, 0, 65535, config.udp.port));
    if (object.contains("udp_key")) {
        const std::optional<UdpKey> key = parseUdpKey(text(object, "udp_key", where));
        if (!key) fail(where, "udp_key must be 32 hexadecimal digits");
        config.udp.key = *key;
    }
    config.udp.marker = text(object, "udp_marker", where, config.udp.marker);
    // Tested even when the file has no marker, so the value kept from the defaults has to meet the
    // same rule.
    if (!isQueryMarker(config.udp.marker)) fail(where, "udp_marker must be 16 printable characters");
    if (!object.contains("devices") || !object.at("devices").is_array()) fail(where, "devices must be a list");
    const json& devices = object.at("devices");
    for (std::size_t i = 0; i < devices.size(); ++i) config.devices.push_back(deviceFromJson(devices.at(i), i));
    // Has to come last, since it compares finished devices, including the addresses and MACs that
    // were filled in by default.
    validateConfig(config);
    return config;
}

// Adds the path to what went wrong. The two try blocks stay apart so that a text that is not JSON
// and a configuration that breaks a rule give different messages.
SimulatorConfig loadConfigFile(const std::string& path) {
    std::ifstream file(path);
    if (!file) throw ConfigError("cannot read " + path);
    json object;
    try {
        object = json::parse(file);
    } catch (const json::parse_error& error) {
        throw ConfigError(path + ": not valid JSON: " + error.what());
    }
    try {
        return configFromJson(object);
    } catch (const ConfigError& error) {
        // Wraps the message once more, giving for example "sim.json: device 2: model 40 is not a
        // Tarvos model" when such a pair is refused.
        throw ConfigError(path + ": " + error.what());
    }
}

// Writes the device's present settings, with later changes by control commands included, under the
// keys that deviceFromJson reads. A new device key therefore has to be added in both functions and
// to the list of known keys. The ordered JSON type keeps the keys in the order they are inserted.
ordered_json deviceToJson(const Device& device) {
    ordered_json object{{"family", familyName(device.family)},
                {"model", device.model},
                {"mac", device.mac},
                {"name", device.name},
                {"address", device.address},
                {"firmware", device.firmware},
                {"xml_version", device.xmlVersion},
                {"prefixed_root", device.prefixedRoot},
                {"old_firmware", device.oldFirmware}};
    // This key and the next are written just when they differ from the reader's defaults (0 and
    // true), so leaving them out loses nothing.
    if (device.httpPort != 0) object["http_port"] = device.httpPort;
    if (!device.snmpAccess) object["snmp_access"] = false;
    // Created before the loop so that a device without sensors shows an empty list instead of
    // lacking the key; the inputs, outputs and faults below follow suit.
    object["sensors"] = ordered_json::array();
    for (const auto& [row, sensor] : device.sensors) {
        object["sensors"].push_back({{"row", row},
                                     {"id", sensor.id},
                                     {"name", sensor.name},
                                     {"unit", unitName(sensor.unit)},
                                     {"value", sensor.value},
                                     {"min", sensor.min},
                                     {"max", sensor.max},
                                     {"state", sensorStateName(sensor.state)},
                                     {"calib", sensor.calib}});
    }
    object["inputs"] = ordered_json::array();
    for (const auto& [row, input] : device.inputs) {
        object["inputs"].push_back({{"row", row},
                                    {"name", input.name},
                                    {"state", input.on ? "on" : "off"},
                                    {"alarm", inputAlarmName(input.alarm)}});
    }
    object["outputs"] = ordered_json::array();
    for (const auto& [row, output] : device.outputs) {
        object["outputs"].push_back(
            {{"row", row}, {"name", output.name}, {"state", output.on ? "on" : "off"}, {"locked", output.locked}});
    }
    object["faults"] = ordered_json::array();
    for (const Fault& fault : device.faults) object["faults"].push_back(formatFault(fault));
    return object;
}

// A display form of the configuration: the password is masked and a configured UDP key is left
// out, so it cannot restore those two. An empty password stays empty, which still tells whether
// one is set.
ordered_json configToJson(const SimulatorConfig& config) {
    ordered_json object{{"snmp_port", config.snmpPort},
                {"http_port", config.httpPort},
                {"community", config.community},
                {"user", config.user},
                {"password", config.password.empty() ? "" : "********"},
                {"drift_seconds", static_cast<double>(config.driftInterval.count()) / 1000.0}};
    if (config.trapDestination) object["trap_destination"] = config.trapDestination->text();
    object["udp_port"] = config.udp.port;
    // A configured key is never shown; devsim's own test key is public (README.md).
    if (udpKeyText(config.udp.key) == udpKeyText(defaultUdpSettings().key)) object["udp_key"] = udpKeyText(config.udp.key);
    object["udp_marker"] = config.udp.marker;
    object["devices"] = ordered_json::array();
    for (const Device& device : config.devices) object["devices"].push_back(deviceToJson(device));
    return object;
}

// Stops at the first broken rule. Ports are not looked at: two devices at one address are refused
// even if their HTTP ports differ. A password without a user is accepted; the reverse is not.
void validateConfig(const SimulatorConfig& config) {
    if (config.devices.empty()) throw ConfigError("configuration: no devices");
    std::set<std::string> addresses;
    std::set<std::string> macs;
    for (const Device& device : config.devices) {
        // insert() reports in .second whether the text was new, so one call both tests for a
        // duplicate and records the address for the devices that follow.
        if (!addresses.insert(device.address).second) {
            throw ConfigError("configuration: two devices at " + device.address);
        }
        if (!macs.insert(device.mac).second) throw ConfigError("configuration: two devices with MAC " + device.mac);
    }
    if (!config.user.empty() && config.password.empty()) {
        throw ConfigError("configuration: a user needs a password");
    }
}

}  // namespace devsim

namespace devsim {

std::optional<std::size_t> findDevice(const std::vector<Device>& devices, std::string_view reference) {
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(reference.data(), reference.data() + reference.size(), number);
    if (!reference.empty() && error == std::errc() && end == reference.data() + reference.size()) {
        if (number >= 1 && number <= devices.size()) return number - 1;
        // A number out of range, such as 0 or 4 with three devices, ends the search; it is not
        // tried as an address or a MAC.
        return std::nullopt;
    }
    // Empty when the text is no MAC, and the loop then compares addresses alone. The device's own
    // MAC is already in normal form, so the two can be compared directly.
    const auto mac = normalizeMac(reference);
    for (std::size_t i = 0; i < devices.size(); ++i) {
        if (devices[i].address == reference || (mac && devices[i].mac == *mac)) return i;
    }
    return std::nullopt;
}

}  // namespace devsim
