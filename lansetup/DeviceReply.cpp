// Reply checks and the filling of a device record from a reply; called for every datagram the
// search collects, and by the fuzz target with any bytes at all.
#include "lansetup/DeviceReply.h"

#include "lansetup/DeviceTypes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace lorvik {
namespace {

// Decides whether a datagram may become a device record, then decodes it. checkDeviceReply must
// accept a datagram before fillDeviceRecord sees it, since the latter reads the 48 fixed bytes
// without testing the length again. The fixed part is decoded first; the type found there then
// picks either the entries the device appended or the built-in tables, and both paths write into
// the same record.
constexpr std::uint8_t kEndMarker = 0xFF;

enum ExtensionType : std::uint8_t {
    kExtFlags = 1,
    kExtName = 2,
    kExtTypeName = 3,
    kExtType = 4,
    kExtPort2 = 5,
    kExtValue6 = 6,
    kExtValue7 = 7,
};

// High byte first: 0x1F 0x90 gives 0x1F90, which is 8080.
std::uint16_t readU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

// Copies at most width - 1 bytes of `value` into a text field and terminates it.
void copyCut(char* field, std::size_t width, const std::uint8_t* value, std::size_t length) {
    // One byte is kept for the terminator, so a 120-byte name leaves 99 characters in the 100-byte
    // field.
    const std::size_t kept = std::min(length, width - 1);
    std::memcpy(field, value, kept);
    field[kept] = '\0';
}

// Overwrites seven fields at once, one per bit, and ignores bit 7: 0x05 sets setup_key_flag and
// ext_bit2 and clears the other five.
void applyFlagsEntry(qvudps_module& record, std::uint8_t flags) {
    record.setup_key_flag = flags & 1;
    record.port2_flag = (flags >> 1) & 1;
    record.ext_bit2 = (flags >> 2) & 1;
    record.ext_bit3 = (flags >> 3) & 1;
    record.ext_bit4 = (flags >> 4) & 1;
    record.ext_bit5 = (flags >> 5) & 1;
    record.ext_bit6 = (flags >> 6) & 1;
}

// Type 31: walks the entries from byte 48. The walk stops at the end marker, at an entry that
// does not fit in the datagram, and at an entry too short for its type; unknown types are skipped.
void applyExtensionEntries(std::span<const std::uint8_t> d, qvudps_module& record) {
    std::size_t at = kRecordLength;
    while (at < d.size() && d[at] != kEndMarker) {
        // Both header bytes must be present before the length is read; this also keeps the
        // subtraction below from wrapping round.
        if (d.size() - at < 2) return;
        const std::uint8_t type = d[at];
        const std::size_t length = d[at + 1];
        // In a 60-byte datagram an entry at 48 has 60 - 48 - 2 = 10 value bytes left: length 10
        // passes, 11 ends the walk. Entries already applied stay in the record.
        if (d.size() - at - 2 < length) return;
        const std::uint8_t* value = d.data() + at + 2;

        switch (type) {
        case kExtFlags:
            if (length < 1) return;
            applyFlagsEntry(record, value[0]);
            break;
        case kExtName:
            copyCut(record.name, sizeof record.name, value, length);
            // Raised even for an entry of length 0, which leaves the name empty.
            record.name_flag = 1;
            break;
        case kExtTypeName:
            copyCut(record.type_name, sizeof record.type_name, value, length);
            break;
        case kExtType:
        case kExtPort2:
        case kExtValue6:
        case kExtValue7: {
            if (length < 2) return;
            const std::uint16_t number = readU16(value);
            if (type == kExtType) record.type = number;  // the type name is not looked up again
            if (type == kExtPort2) record.port2 = number;
            if (type == kExtValue6) record.ext_value6 = number;
            if (type == kExtValue7) record.ext_value7 = number;
            break;
        }
        default:
            break;
        }
        // Steps by the declared length, so surplus value bytes are skipped, and by at least 2, so
        // the loop must end.
        at += 2 + length;
    }
}

// Every type but 31: the capability tables stand in for the entries the device does not send.
void applyCapabilityTables(qvudps_module& record) {
    const int type = record.type;
    record.port2_flag = inSecondPortTable(type) ? 1 : 0;
    if (record.port2_flag) record.port2 = record.port;
    record.ext_bit2 = inBit2Table(type) ? 1 : 0;
    const std::uint8_t bit346 = inBit346Table(type) ? 1 : 0;
    record.ext_bit3 = bit346;
    record.ext_bit4 = bit346;
    record.ext_bit6 = bit346;
    record.name_flag = inNameTable(type) ? 1 : 0;
    record.ext_bit5 = 1;
    record.ext_value6 = 99;
    record.ext_value7 = 0;
    record.setup_key_flag = 0;
}

}  // namespace

void qvudps_bytes_to_text(const std::uint8_t* bytes, char* text, std::size_t textSize, int count) {
    std::size_t used = strnlen(text, textSize);
    for (int i = 0; i < count && used + 1 < textSize; ++i) {
        char part[8];
        const int written = count == 6 ? std::snprintf(part, sizeof part, i ? ":%02X" : "%02X", bytes[i])
                                       : std::snprintf(part, sizeof part, i ? ".%i" : "%i", bytes[i]);
        // A piece that would not fit with its terminator is dropped whole, so the text ends after
        // a complete byte. Six MAC bytes make 17 characters and just fit the 18-byte field.
        if (written <= 0 || used + static_cast<std::size_t>(written) >= textSize) break;
        std::memcpy(text + used, part, static_cast<std::size_t>(written) + 1);
        used += static_cast<std::size_t>(written);
    }
}

ReplyVerdict checkDeviceReply(std::span<const std::uint8_t> datagram, const in_addr& source,
                              const qvudps_tea_key& searchKey) {
    // The length test comes first because the address is read from bytes 6-9 and the check value
    // sits in bytes 40-47.
    if (datagram.size() < kRecordLength) return ReplyVerdict::TooShort;
    if (!qvudps_check_reply(datagram.data(), searchKey)) return ReplyVerdict::BadCheck;
    if (std::memcmp(&source.s_addr, datagram.data() + 6, 4) != 0) return ReplyVerdict::ForeignSource;
    return ReplyVerdict::Accepted;
}

void fillDeviceRecord(std::span<const std::uint8_t> datagram, qvudps_module& record, MacBytes& mac) {
    const std::uint8_t* d = datagram.data();

    std::copy_n(d, mac.size(), mac.begin());
    // qvudps_bytes_to_text appends, so each target is emptied first; a text left from before would
    // stay in front.
    record.mac[0] = '\0';
    qvudps_bytes_to_text(d, record.mac, sizeof record.mac, 6);
    record.ip[0] = record.mask[0] = record.filter_ip[0] = record.filter_mask[0] = record.gateway[0] = '\0';
    qvudps_bytes_to_text(d + 6, record.ip, sizeof record.ip, 4);
    qvudps_bytes_to_text(d + 10, record.mask, sizeof record.mask, 4);
    qvudps_bytes_to_text(d + 14, record.filter_ip, sizeof record.filter_ip, 4);
    qvudps_bytes_to_text(d + 18, record.filter_mask, sizeof record.filter_mask, 4);
    qvudps_bytes_to_text(d + 24, record.gateway, sizeof record.gateway, 4);

    const std::uint8_t flags = d[28];
    record.flags_byte[0] = flags;
    record.byte29[0] = d[29];
    record.fw_byte = d[22];
    record.type_byte = d[23];
    std::memcpy(record.opaque, d + 32, sizeof record.opaque);
    std::memcpy(record.check, d + 40, sizeof record.check);
    record.name[0] = '\0';
    record.tea = flags & 1;
    record.nvt = (flags >> 1) & 1;
    record.tcp_setup = (flags >> 2) & 1;
    record.dhcp_support = (flags >> 3) & 1;
    record.dhcp = (flags >> 4) & 1;
    record.set_default = (flags >> 5) & 1;
    // Bytes 22 and 23 each hold two numbers: 0x4A and 0xFA give major 2, minor 4, patch 10 and
    // type 31, so the firmware text is "2.4.10".
    record.fw_major = d[23] & 7;
    record.fw_minor = d[22] >> 4;
    record.fw_patch = d[22] & 15;
    record.type = d[23] >> 3;
    qvudps_device_type_name(record.type_name, record.type);
    std::snprintf(record.firmware, sizeof record.firmware, "%i.%i.%i", record.fw_major, record.fw_minor,
                  record.fw_patch);
    record.port = readU16(d + 30);

    // Runs last: the tables copy record.port into port2, and a type-name entry must replace the
    // name looked up above.
    if (record.type == kExtendedType)
        applyExtensionEntries(datagram, record);
    else
        applyCapabilityTables(record);
}

}  // namespace lorvik
