// Fuzz target for the simulator's state file (what its devices keep of their UDP setups), which a
// kill or the operator may have left cut or changed: read into two configured devices, it is
// taken or refused with a ConfigError, never anything else. What it gives the devices holds to
// what they may take: each stays at a loopback address of its own, as the sockets read it.
#include <arpa/inet.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tools/devsim/Config.h"
#include "tools/devsim/KeptSetups.h"

namespace {

std::vector<devsim::Device> configuredDevices() {
    std::vector<devsim::Device> devices(2);
    devices[0].mac = "02:4F:53:00:00:04";
    devices[0].address = "127.0.0.14";
    devices[1].mac = "02:4F:53:00:00:05";
    devices[1].address = "127.0.0.15";
    return devices;
}

// The address as the sockets take it: the text up to its first NUL.
std::uint32_t boundAddress(const std::string& address) {
    in_addr parsed{};
    if (inet_pton(AF_INET, address.c_str(), &parsed) != 1) __builtin_trap();
    return ntohl(parsed.s_addr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::FILE* const warnings = std::fopen("/dev/null", "w");
    std::istringstream content(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<devsim::Device> devices = configuredDevices();
    try {
        devsim::applyKeptSetups(content, "state.json", devices, warnings);
    } catch (const devsim::ConfigError&) {
        return 0;
    }
    const std::uint32_t first = boundAddress(devices[0].address);
    const std::uint32_t second = boundAddress(devices[1].address);
    if ((first >> 24) != 127 || (second >> 24) != 127 || first == second) __builtin_trap();
    return 0;
}
