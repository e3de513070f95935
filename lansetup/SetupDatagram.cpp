// Builds and signs the setup datagram; the setup job sends it.
#include "lansetup/SetupDatagram.h"

#include "lansetup/DeviceTypes.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace lorvik {
namespace {

// Turns a setup record into the bytes sent to one device. The five address texts are parsed first
// and any failure returns at once, so `found` changes only when nothing can refuse any more. After
// that the flags are merged, the record is filled at fixed offsets, the check value is computed,
// and an extended device gets its name entry appended.
constexpr std::uint8_t kNameEntry = 2;
constexpr std::uint8_t kEndMarker = 0xFF;

}  // namespace

bool parseAddressField(const char* field, std::size_t width, std::uint8_t out[4]) {
    char text[32];
    // The smaller of `width` and 31 bounds the read, so a field without a NUL is not overrun and
    // the terminator has room. A text cut at 31 is still longer than the longest dotted address
    // (15), so it cannot pass.
    const std::size_t length = strnlen(field, std::min(width, sizeof text - 1));
    std::memcpy(text, field, length);
    text[length] = '\0';
    in_addr address{};
    if (inet_pton(AF_INET, text, &address) != 1) return false;
    std::memcpy(out, &address.s_addr, 4);
    return true;
}

SetupDatagram buildSetupDatagram(qvudps_module& found, const MacBytes& mac, const qvudps_module& request,
                                 const qvudps_tea_key& searchKey, const qvudps_tea_key& setupKey) {
    SetupDatagram result;
    std::uint8_t ip[4], mask[4], filterIp[4], filterMask[4], gateway[4];
    if (!parseAddressField(request.ip, sizeof request.ip, ip)) {
        result.refusal = "IP address not valid";
    } else if (!parseAddressField(request.mask, sizeof request.mask, mask)) {
        result.refusal = "Mask not valid";
    } else if (!parseAddressField(request.gateway, sizeof request.gateway, gateway)) {
        result.refusal = "Gateway not valid";
    } else if (!parseAddressField(request.filter_ip, sizeof request.filter_ip, filterIp)) {
        result.refusal = "Filter IP not valid";
    } else if (!parseAddressField(request.filter_mask, sizeof request.filter_mask, filterMask)) {
        result.refusal = "Filter mask not valid";
    }
    if (result.refusal != nullptr) return result;

    // Bits 0-2, 4 and 5 follow the request; 3 (DHCP supported), 6 and 7 stay as received.
    std::uint8_t flags = found.flags_byte[0] & 0xC8;
    // Only the lowest bit of each value counts, so 2 means off. Received 0xCF keeps 0xC8; with
    // only nvt and dhcp set, 0x02 and 0x10 join it and give 0xDA.
    flags |= (request.tea & 1) | (request.nvt & 1) << 1 | (request.tcp_setup & 1) << 2 |
             (request.dhcp & 1) << 4 | (request.set_default & 1) << 5;
    found.flags_byte[0] = flags;

    const bool extended = (found.type_byte >> 3) == kExtendedType;
    const std::size_t nameLength = extended ? strnlen(request.name, sizeof request.name - 1) : 0;
    std::vector<std::uint8_t>& d = result.bytes;
    d.assign(kRecordLength, 0);
    std::copy(mac.begin(), mac.end(), d.begin());
    std::copy_n(ip, 4, d.begin() + 6);
    std::copy_n(mask, 4, d.begin() + 10);
    std::copy_n(filterIp, 4, d.begin() + 14);
    std::copy_n(filterMask, 4, d.begin() + 18);
    d[22] = found.fw_byte;
    d[23] = found.type_byte;
    std::copy_n(gateway, 4, d.begin() + 24);
    d[28] = flags;
    d[29] = found.byte29[0];
    // High byte first: port 8080 (0x1F90) is stored as 0x1F, 0x90.
    d[30] = static_cast<std::uint8_t>(request.port >> 8);
    d[31] = static_cast<std::uint8_t>(request.port);
    std::copy_n(found.opaque, sizeof found.opaque, d.begin() + 32);

    // Computed before the name is appended, so it does not cover the name entry.
    const auto check = checkValue(d.data(), found.setup_key_flag ? setupKey : searchKey);
    std::copy(check.begin(), check.end(), d.begin() + kCheckOffset);

    if (extended) {
        // The name "AB" appends 02 02 41 42 FF, without a NUL; an empty name still appends 02 00
        // FF.
        d.push_back(kNameEntry);
        d.push_back(static_cast<std::uint8_t>(nameLength));
        d.insert(d.end(), request.name, request.name + nameLength);
        d.push_back(kEndMarker);
    }
    return result;
}

}  // namespace lorvik
