// A device's answer to the search query, turned into a device record.
//
// Reply layout (multi-byte numbers big-endian, addresses in network order):
//   0-5 MAC, 6-9 IP, 10-13 mask, 14-17 filter IP, 18-21 filter mask,
//   22 firmware minor (bits 7-4) and patch (bits 3-0), 23 type (bits 7-3) and major (bits 2-0),
//   24-27 gateway, 28 flags, 29 carried byte, 30-31 TCP port, 32-39 carried bytes,
//   40-47 check value; type 31 appends extension entries (type, length n, n bytes) up to 0xFF.
// A reply counts only when it has 48 bytes, its check value verifies with the search key, and it
// comes from the address its record names (a device answers for itself, never for another).
#pragma once

#include "lansetup/QvUdps.h"
#include "lansetup/Tea.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include <netinet/in.h>

namespace lorvik {

using MacBytes = std::array<std::uint8_t, 6>;

constexpr std::size_t kRecordLength = 48;
constexpr std::size_t kReceiveBufferSize = 512;  // a longer datagram is a failed receive

enum class ReplyVerdict {
    Accepted,
    TooShort,       // fewer than 48 bytes
    BadCheck,       // bytes 40-47 do not verify with the search key
    ForeignSource,  // sent from another address than the IP in its record
};

// Whether a received datagram may become a device record.
ReplyVerdict checkDeviceReply(std::span<const std::uint8_t> datagram, const in_addr& source,
                              const qvudps_tea_key& searchKey);

// Fills `record` (cleared by the caller) and `mac` from an accepted reply: the 48-byte record,
// then either its extension entries (type 31) or the capability tables of its type.
void fillDeviceRecord(std::span<const std::uint8_t> datagram, qvudps_module& record, MacBytes& mac);

// Appends `count` bytes as text to `text` (holding `textSize` bytes, NUL-terminated): count 6
// gives the MAC text ("%02X" joined by ":"), count 4 an address text ("%i" joined by ".").
void qvudps_bytes_to_text(const std::uint8_t* bytes, char* text, std::size_t textSize, int count);

}  // namespace lorvik
