// Builds device replies for the tests: a 48-byte record from named fields, signed with a test
// key, optionally followed by extension entries.
#pragma once

#include "lansetup/DeviceReply.h"
#include "lansetup/Tea.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

#include <cstdint>
#include <string>
#include <vector>

namespace lorvik::testing {

// A key of the tests' own; devices in the tests share it.
inline qvudps_tea_key testKey() {
    return {0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210, kTeaDelta};
}

// The defaults make a complete record, so a test sets only the fields it is about. The functions
// that add to tail return the reply for chaining, and bytes() leaves the fields as they are, so
// one Reply can be built again with another key.
struct Reply {
    MacBytes mac{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    std::string ip = "127.0.0.2";
    std::string mask = "255.0.0.0";
    std::string filterIp = "0.0.0.0";
    std::string filterMask = "0.0.0.0";
    std::string gateway = "127.0.0.1";
    std::uint8_t fwByte = 0x12;  // minor 1, patch 2
    int type = 10;
    int fwMajor = 3;
    std::uint8_t flags = 0x19;   // TEA, DHCP supported, DHCP on
    std::uint8_t byte29 = 0x07;
    std::uint16_t port = 80;
    std::string opaque = "OPAQUE01";
    std::vector<std::uint8_t> tail;  // extension entries and whatever follows byte 47

    // Appends type, length and value: type 5 with the text "Lab" gives 05 03 4c 61 62. The length
    // is a single byte, so a value must not exceed 255 bytes.
    Reply& withEntry(std::uint8_t entryType, const std::vector<std::uint8_t>& value) {
        tail.push_back(entryType);
        tail.push_back(static_cast<std::uint8_t>(value.size()));
        tail.insert(tail.end(), value.begin(), value.end());
        return *this;
    }
    Reply& withText(std::uint8_t entryType, const std::string& text) {
        return withEntry(entryType, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    // Adds a lone 0xFF with no length byte, so it belongs after the last entry.
    Reply& ended() {
        tail.push_back(0xFF);
        return *this;
    }

    std::vector<std::uint8_t> bytes(const qvudps_tea_key& key = testKey()) const {
        std::vector<std::uint8_t> d(48, 0);
        std::copy(mac.begin(), mac.end(), d.begin());
        putAddress(ip, d.data() + 6);
        putAddress(mask, d.data() + 10);
        putAddress(filterIp, d.data() + 14);
        putAddress(filterMask, d.data() + 18);
        d[22] = fwByte;
        // The type takes the upper five bits and the major version the lower three: 10 and 3 give
        // 0x53. A type above 31 would lose its high bits.
        d[23] = static_cast<std::uint8_t>((type << 3) | (fwMajor & 7));
        putAddress(gateway, d.data() + 24);
        d[28] = flags;
        d[29] = byte29;
        // High byte first: port 80 becomes 00 50.
        d[30] = static_cast<std::uint8_t>(port >> 8);
        d[31] = static_cast<std::uint8_t>(port);
        // Takes exactly eight characters, so opaque must never be shorter.
        std::copy_n(opaque.begin(), 8, d.begin() + 32);
        // The check covers bytes 0 to 39, so every field must be in place before this line.
        const auto check = checkValue(d.data(), key);
        std::copy(check.begin(), check.end(), d.begin() + 40);
        // The tail comes after signing, so changing an entry leaves the check value as it was.
        d.insert(d.end(), tail.begin(), tail.end());
        return d;
    }

    static void putAddress(const std::string& text, std::uint8_t* out) {
        in_addr a{};
        inet_pton(AF_INET, text.c_str(), &a);
        std::memcpy(out, &a.s_addr, 4);
    }
};

inline in_addr addressOf(const std::string& text) {
    in_addr a{};
    inet_pton(AF_INET, text.c_str(), &a);
    return a;
}

}  // namespace lorvik::testing
