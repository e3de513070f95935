// The state file of the devices' setups (KeptSetups.h).
#include "tools/devsim/KeptSetups.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/runtime/AtomicFile.h"
#include "tools/devsim/Config.h"
#include "tools/devsim/Sockets.h"
#include "tools/devsim/UdpSetupProtocol.h"

namespace devsim {
namespace {

using nlohmann::json;

// Reads a required dotted IPv4 address. inet_pton() returns 1 only for a complete address, so a
// missing key, a value that is no text, "127.0.0" or an empty text ends in ConfigError, and the
// caller needs no check of its own.
std::array<std::uint8_t, 4> addressBytes(const json& entry, const char* key, const std::string& where) {
    in_addr address{};
    if (!entry.contains(key) || !entry.at(key).is_string() ||
        inet_pton(AF_INET, entry.at(key).get<std::string>().c_str(), &address) != 1) {
        throw ConfigError(where + ": " + key + " must be a dotted IPv4 address");
    }
    std::array<std::uint8_t, 4> bytes{};
    std::memcpy(bytes.data(), &address.s_addr, 4);
    return bytes;
}

// Accepts 0 up to and including `high`. readKept() narrows the result to the field's type, so
// `high` must fit that type: 65535 for the 16-bit port, 255 for the 8-bit flags.
std::int64_t number(const json& entry, const char* key, std::int64_t high, const std::string& where) {
    if (!entry.contains(key) || !entry.at(key).is_number_integer() || entry.at(key).get<std::int64_t>() < 0 ||
        entry.at(key).get<std::int64_t>() > high) {
        throw ConfigError(where + ": " + key + " must be a whole number from 0 to " + std::to_string(high));
    }
    return entry.at(key).get<std::int64_t>();
}

std::string text(const json& entry, const char* key, const std::string& where) {
    if (!entry.contains(key) || !entry.at(key).is_string()) throw ConfigError(where + ": " + key + " must be a text");
    return entry.at(key).get<std::string>();
}

// The devices' part of a whole file, checked before anything is applied.
struct Kept {
    std::string mac;
    std::string address;
    std::string name;
    NetworkSetup setup;
};

// Returns the complete list or throws. One bad entry at the end of the file therefore stops the
// whole file before applyKeptSetups() has changed a device.
std::vector<Kept> readKept(const std::string& path, std::istream& file) {
    json object;
    try {
        object = json::parse(file);
    } catch (const json::exception& error) {
        throw ConfigError(path + ": not valid JSON: " + error.what());
    }
    if (!object.is_object() || !object.contains("devices") || !object.at("devices").is_array())
        throw ConfigError(path + ": must be an object with a list \"devices\"");
    std::vector<Kept> kept;
    for (const json& entry : object.at("devices")) {
        // An entry is either added or ends the reading, so kept.size() + 1 is its place in the
        // file counted from 1: with two entries taken, the message names "device 3".
        const std::string where = path + ": device " + std::to_string(kept.size() + 1);
        if (!entry.is_object()) throw ConfigError(where + ": must be an object");
        Kept device;
        // applyKeptSetups() compares MACs as plain strings, so the file's spelling is brought to
        // the normalized form first.
        const std::optional<std::string> mac = normalizeMac(text(entry, "mac", where));
        if (!mac) throw ConfigError(where + ": mac is no MAC address");
        device.mac = *mac;
        device.address = text(entry, "address", where);
        device.name = text(entry, "name", where);
        device.setup.mask = addressBytes(entry, "mask", where);
        device.setup.gateway = addressBytes(entry, "gateway", where);
        device.setup.filterIp = addressBytes(entry, "filter_ip", where);
        device.setup.filterMask = addressBytes(entry, "filter_mask", where);
        device.setup.port = static_cast<std::uint16_t>(number(entry, "port", 65535, where));
        device.setup.flags = static_cast<std::uint8_t>(number(entry, "flags", 255, where));
        kept.push_back(std::move(device));
    }
    return kept;
}

}  // namespace

void applyKeptSetups(const std::string& path, std::vector<Device>& devices, std::FILE* warnings) {
    // ENOENT alone counts as having no state file. When access() fails for another reason, the
    // code goes on to the open below, which reports a file it cannot read instead of silently
    // starting with the configured values.
    if (::access(path.c_str(), F_OK) != 0 && errno == ENOENT) return;
    std::ifstream file(path);
    if (!file) throw ConfigError("cannot read the state file " + path);
    applyKeptSetups(file, path, devices, warnings);
}

void applyKeptSetups(std::istream& content, const std::string& path, std::vector<Device>& devices,
                     std::FILE* warnings) {
    // Entries take effect in file order, so with the same MAC listed twice the later entry
    // overwrites name and setup.
    for (const Kept& kept : readKept(path, content)) {
        Device* device = nullptr;
        for (Device& candidate : devices)
            if (candidate.mac == kept.mac) device = &candidate;
        if (!device) continue;
        // Name and network setup are taken before the address is looked at, so a device whose kept
        // address is refused still gets them.
        device->name = kept.name;
        device->networkSetup = kept.setup;
        bool free = isLoopbackAddress(kept.address) && kept.address != "127.255.255.255";
        // The comparison uses the addresses the devices have at this moment, including those set
        // by earlier entries. The device itself is left out, or keeping its present address would
        // count as a clash.
        for (const Device& other : devices) free = free && (&other == device || other.address != kept.address);
        if (free) {
            device->address = kept.address;
        } else if (kept.address != device->address) {
            std::fprintf(warnings, "devsim: warning: %s keeps %s for %s, which it cannot take; it stays at %s\n",
                         path.c_str(), kept.address.c_str(), kept.mac.c_str(), device->address.c_str());
        }
    }
}

bool writeKeptSetups(const std::string& path, const std::vector<Device>& devices, std::string& error) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Device& device : devices) {
        // A device without a networkSetup has taken none and is left out, so on the next start it
        // follows the configuration again.
        if (!device.networkSetup) continue;
        const NetworkSetup& setup = *device.networkSetup;
        list.push_back({{"mac", device.mac},
                        {"address", device.address},
                        {"name", device.name},
                        {"mask", dottedText(setup.mask)},
                        {"gateway", dottedText(setup.gateway)},
                        {"filter_ip", dottedText(setup.filterIp)},
                        {"filter_mask", dottedText(setup.filterMask)},
                        {"port", setup.port},
                        {"flags", setup.flags}});
    }
    // The ordered JSON type keeps the keys in the order written here. With no device to list, the
    // result is an empty "devices" array, which readKept() accepts.
    const std::string content = nlohmann::ordered_json{{"devices", list}}.dump(2) + "\n";
    if (!platform::replaceFileContent(path, content)) {
        error = "cannot replace " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace devsim
