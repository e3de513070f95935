// Printing a parsed trap's objects for the decoder (SnmpTrapPdu.h).
#include "deviceaccess/SnmpTrapPdu.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "deviceaccess/SnmpTrapTexts.h"

namespace ventrel {
namespace {

// Valid UTF-8 without control characters: text that net-snmp would print in hex only because
// its bytes above 127 are not printable in the C locale.
bool isPrintableUtf8(const u_char* bytes, size_t length) {
    for (size_t i = 0; i < length;) {
        const u_char lead = bytes[i];
        if (lead < 0x80) {
            if (lead < 0x20 || lead == 0x7F) return false;
            ++i;
            continue;
        }
        size_t extra = 0;
        if (lead >= 0xC2 && lead <= 0xDF) extra = 1;
        else if (lead >= 0xE0 && lead <= 0xEF) extra = 2;
        else if (lead >= 0xF0 && lead <= 0xF4) extra = 3;
        else return false;
        if (length - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) return false;
        }
        const u_char second = bytes[i + 1];
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) || (lead == 0xF0 && second < 0x90) ||
            (lead == 0xF4 && second >= 0x90)) {
            return false;  // overlong forms, surrogates, beyond U+10FFFF
        }
        i += extra + 1;
    }
    return true;
}

// Copies the printed text, cut to 99 characters, into a 100-byte field.
void cutInto(char (&field)[QVSNMP_TEXT_SIZE], const TrapPrintBuffer& buffer, size_t length) {
    std::memset(field, 0, sizeof field);
    if (buffer.data != nullptr) std::memcpy(field, buffer.data, std::min(length, sizeof field - 1));
}

void printObject(TrapPrintBuffer& buffer, const netsnmp_variable_list& var, char (&oid)[QVSNMP_TEXT_SIZE],
                 char (&value)[QVSNMP_TEXT_SIZE]) {
    size_t length = 0;
    if (sprint_realloc_objid(&buffer.data, &buffer.size, &length, 1, var.name, var.name_length) == 0) length = 0;
    cutInto(oid, buffer, length);

    length = 0;
    if (sprint_realloc_value(&buffer.data, &buffer.size, &length, 1, var.name, var.name_length, &var) == 0) length = 0;
    // A name in UTF-8 (a device named in Portuguese) is text, as the devices mean it.
    constexpr char kHex[] = "Hex-STRING: ";
    if (var.type == ASN_OCTET_STR && length >= sizeof kHex - 1 &&
        std::memcmp(buffer.data, kHex, sizeof kHex - 1) == 0 && isPrintableUtf8(var.val.string, var.val_len)) {
        // Printed as net-snmp prints a printable string, cut to 99 characters.
        std::memset(value, 0, sizeof value);
        constexpr char kString[] = "STRING: \"";
        size_t used = sizeof kString - 1;
        std::memcpy(value, kString, used);
        const size_t copied = std::min<size_t>(var.val_len, sizeof value - 1 - used);
        std::memcpy(value + used, var.val.string, copied);
        used += copied;
        if (used < sizeof value - 1) value[used] = '"';
        return;
    }
    cutInto(value, buffer, length);
}

// Format notes, version 2c (carried as version-1 traps the way RFC 3584 maps them): the first
// two objects are sysUpTime.0 and snmpTrapOID.0; the trap identifier is either a standard trap
// snmpTraps.N (generic-trap N - 1) or an enterprise's trap, whose last arc is the specific-trap
// number (generic-trap 6). snmpTrapEnterprise.0 only repeats the enterprise. None of the three
// is one of the device's objects, so the decoder never sees them.
constexpr oid kSysUpTime[] = {1, 3, 6, 1, 2, 1, 1, 3, 0};
constexpr oid kSnmpTrapOid[] = {1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0};
constexpr oid kSnmpTrapEnterprise[] = {1, 3, 6, 1, 6, 3, 1, 1, 4, 3, 0};
constexpr oid kSnmpTraps[] = {1, 3, 6, 1, 6, 3, 1, 1, 5};

template <std::size_t N>
bool named(const netsnmp_variable_list& var, const oid (&name)[N]) {
    return netsnmp_oid_equals(var.name, var.name_length, name, N) == 0;
}

bool isV2HeaderObject(const netsnmp_variable_list& var) {
    return named(var, kSysUpTime) || named(var, kSnmpTrapOid) || named(var, kSnmpTrapEnterprise);
}

// The version-2 trap's identifier: the value of its second object, snmpTrapOID.0.
const netsnmp_variable_list* v2TrapIdentifier(const snmp_pdu& pdu) {
    const netsnmp_variable_list* first = pdu.variables;
    if (first == nullptr || !named(*first, kSysUpTime)) return nullptr;
    const netsnmp_variable_list* second = first->next_variable;
    if (second == nullptr || !named(*second, kSnmpTrapOid) || second->type != ASN_OBJECT_ID) return nullptr;
    if (second->val.objid == nullptr || second->val_len < sizeof(oid)) return nullptr;
    return second;
}

void v2GenericAndSpecific(const netsnmp_variable_list& identifier, TrapHeader& header) {
    const oid* arcs = identifier.val.objid;
    const std::size_t count = identifier.val_len / sizeof(oid);
    constexpr std::size_t standard = sizeof kSnmpTraps / sizeof(oid);
    if (count == standard + 1 && netsnmp_oid_equals(arcs, standard, kSnmpTraps, standard) == 0 && arcs[standard] >= 1 &&
        arcs[standard] <= 6) {
        header.genericTrap = static_cast<std::int32_t>(arcs[standard] - 1);
        header.specificTrap = 0;
        return;
    }
    header.genericTrap = 6;
    header.specificTrap = static_cast<std::int32_t>(std::min<oid>(arcs[count - 1], 0x7FFFFFFF));
}

}  // namespace

const char* trapRefusal(const snmp_pdu& pdu) {
    if (pdu.command == SNMP_MSG_TRAP) return nullptr;
    if (pdu.command == SNMP_MSG_TRAP2) {
        return v2TrapIdentifier(pdu) != nullptr ? nullptr : "a version 2 trap without sysUpTime.0 and snmpTrapOID.0";
    }
    return "not a trap";
}

SnmpTrapDecoder::Kind decodeTrapPdu(SnmpTrapDecoder& decoder, TrapPrintBuffer& buffer, const snmp_pdu& pdu,
                                    const char* sourceAddress, std::int32_t sourcePort,
                                    const qvsnmp_callbacks& callbacks) {
    TrapHeader header;
    if (pdu.community != nullptr) {
        header.community = reinterpret_cast<const char*>(pdu.community);
        header.communityLength = pdu.community_len;
    }
    const bool v2 = pdu.command == SNMP_MSG_TRAP2;
    if (v2) {
        const netsnmp_variable_list* identifier = v2TrapIdentifier(pdu);
        if (identifier == nullptr) return SnmpTrapDecoder::Kind::Unclassified;
        v2GenericAndSpecific(*identifier, header);
    } else {
        header.genericTrap = static_cast<std::int32_t>(pdu.trap_type);
        header.specificTrap = static_cast<std::int32_t>(pdu.specific_type);
    }
    header.sourceAddress = sourceAddress;
    header.sourcePort = sourcePort;
    decoder.begin(header);
    char oidText[QVSNMP_TEXT_SIZE];
    char value[QVSNMP_TEXT_SIZE];
    for (const netsnmp_variable_list* var = pdu.variables; var != nullptr; var = var->next_variable) {
        if (v2 && isV2HeaderObject(*var)) continue;
        printObject(buffer, *var, oidText, value);
        decoder.add(oidText, value);
    }
    return decoder.finish(callbacks);
}

TrapPrintBuffer::~TrapPrintBuffer() { std::free(data); }

void PduDeleter::operator()(snmp_pdu* pdu) const { snmp_free_pdu(pdu); }

PduPointer parseTrapDatagram(const std::uint8_t* data, std::size_t size) {
    u_char community[256];
    size_t communityLength = sizeof community;
    long version = 0;
    size_t remaining = size;
    u_char* start = snmp_comstr_parse(const_cast<u_char*>(data), &remaining, community, &communityLength, &version);
    if (start == nullptr || (version != SNMP_VERSION_1 && version != SNMP_VERSION_2c)) return nullptr;
    PduPointer pdu(snmp_pdu_create(SNMP_MSG_TRAP));
    if (!pdu) return nullptr;
    pdu->version = version;
    pdu->community = static_cast<u_char*>(std::malloc(communityLength + 1));
    if (pdu->community == nullptr) return nullptr;
    std::memcpy(pdu->community, community, communityLength);
    pdu->community[communityLength] = 0;
    pdu->community_len = communityLength;
    if (snmp_pdu_parse(pdu.get(), start, &remaining) != 0) return nullptr;
    return pdu;
}

}  // namespace ventrel
