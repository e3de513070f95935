// The setup datagram that changes one device's network settings.
//
// It has the 48-byte layout of a reply: the found device's MAC bytes, firmware and type bytes,
// flags, carried bytes and opaque bytes, with the new addresses and port of the setup record,
// signed with the setup key when the device asks for it (setup_key_flag) and with the search key
// otherwise. A device of type 31 also gets its new name as a type-2 entry and the end marker.
// Address texts are parsed strictly: a text that is not an IPv4 address refuses the setup, so a
// typing error can never send 255.255.255.255 to a device.
#pragma once

#include "lansetup/DeviceReply.h"
#include "lansetup/QvUdps.h"
#include "lansetup/Tea.h"

#include <cstdint>
#include <vector>

namespace lorvik {

struct SetupDatagram {
    std::vector<std::uint8_t> bytes;  // empty when refused
    const char* refusal = nullptr;    // why, as the last-error text
};

// Builds the datagram for the found device `found` (whose MAC bytes are `mac`) from the setup
// record `request`. On success the flag bits the setup sets are written into found.flags_byte,
// where they stay; a refused setup changes nothing.
SetupDatagram buildSetupDatagram(qvudps_module& found, const MacBytes& mac, const qvudps_module& request,
                                 const qvudps_tea_key& searchKey, const qvudps_tea_key& setupKey);

// Parses a dotted IPv4 text held in a field of `width` bytes (read no further) into network-order
// bytes; false when it is not an address.
bool parseAddressField(const char* field, std::size_t width, std::uint8_t out[4]);

}  // namespace lorvik
