// The device side of the vendor's UDP setup protocol, written for the simulator on its own (it
// shares no code with the library that searches): recognising the search query, the 48-byte
// reply a device sends with its TEA check value, and reading a setup datagram meant for it.
//
// Reply and setup layout (multi-byte numbers big-endian, addresses in network order):
//   0-5 MAC, 6-9 IP, 10-13 mask, 14-17 filter IP, 18-21 filter mask, 22 firmware minor/patch
//   nibbles, 23 type << 3 | firmware major, 24-27 gateway, 28 flags, 29 carried byte,
//   30-31 TCP port, 32-39 carried bytes, 40-47 check value (TEA CBC-MAC over bytes 0-39).
// Models above 30 do not fit the 5-bit type: such a device answers as type 31 and names its
// model, name and type name in extension entries (type, length, value; 0xFF ends the list).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace devsim {

struct UdpKey {
    std::array<std::uint32_t, 4> words{};
};

// The query marker and the key the simulated devices share with the searching program.
struct UdpProtocolSettings {
    std::uint16_t port = 9999;
    UdpKey key;
    std::string marker;  // 16 printable characters
};

// The simulator's own test values, used unless its configuration names others.
UdpProtocolSettings defaultUdpSettings();

// 16 printable ASCII characters.
bool isQueryMarker(std::string_view marker);

// One TEA encryption (32 cycles, delta 0x9E3779B9) of the two words.
std::array<std::uint32_t, 2> teaEncrypt(std::array<std::uint32_t, 2> block, const UdpKey& key);

// The check value over bytes 0-39.
std::array<std::uint8_t, 8> udpCheckValue(std::span<const std::uint8_t> first40, const UdpKey& key);

// 32 hexadecimal digits, k0 first.
std::optional<UdpKey> parseUdpKey(std::string_view text);
std::string udpKeyText(const UdpKey& key);

// What a device says of itself in its reply.
struct UdpIdentity {
    std::array<std::uint8_t, 6> mac{};
    std::array<std::uint8_t, 4> ip{};
    std::array<std::uint8_t, 4> mask{255, 0, 0, 0};
    std::array<std::uint8_t, 4> gateway{127, 0, 0, 1};
    std::array<std::uint8_t, 4> filterIp{};
    std::array<std::uint8_t, 4> filterMask{};
    int model = 10;
    int firmwareMajor = 1, firmwareMinor = 0, firmwarePatch = 0;
    std::uint8_t flags = 0x09;  // TEA on, DHCP supported
    std::uint16_t port = 80;
    std::string name;
    std::string typeName;  // sent only by extended (type 31) devices
};

bool isSearchQuery(std::span<const std::uint8_t> datagram, std::string_view marker);

std::vector<std::uint8_t> encodeReply(const UdpIdentity& device, const UdpKey& key);

// A setup datagram addressed to the device with `mac`, when its check value verifies.
struct UdpSetup {
    std::array<std::uint8_t, 4> ip{}, mask{}, filterIp{}, filterMask{}, gateway{};
    std::uint8_t flags = 0;
    std::uint16_t port = 0;
    std::optional<std::string> name;  // from a type-2 entry
};
std::optional<UdpSetup> decodeSetup(std::span<const std::uint8_t> datagram, const std::array<std::uint8_t, 6>& mac,
                                    const UdpKey& key);

std::string dottedText(const std::array<std::uint8_t, 4>& address);

}  // namespace devsim
