// Encoding and decoding with net-snmp (SnmpCodec.h).
//
// Only the message layer of the library is used: snmp_comstr_parse and snmp_pdu_parse read a
// request, snmp_build writes an answer or a trap. No session is opened, no MIB or configuration
// file is read.
#include "tools/devsim/SnmpCodec.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace devsim {
namespace {

// Translates between the simulator's plain SNMP types and net-snmp PDUs, and between PDUs and
// bytes. On the way in, decodeRequest() parses the message header and then the PDU, and copies the
// wanted fields into an SnmpRequest. On the way out, encodeResponse() and encodeTrap() fill a new
// PDU, add the community and varbinds, and pass it to build(). Each PDU sits in a PduPtr, so an
// early return frees it together with the memory hung on it. Failures come back as nullopt or an
// empty vector, not as exceptions.
struct PduDeleter {
    void operator()(netsnmp_pdu* pdu) const { snmp_free_pdu(pdu); }
};
using PduPtr = std::unique_ptr<netsnmp_pdu, PduDeleter>;

// net-snmp's oid is an unsigned long, which may be wider than 32 bits, so each arc is narrowed on
// its own; SNMP arcs fit in 32 bits.
Oid fromNetsnmp(const oid* arcs, std::size_t length) {
    Oid result;
    result.reserve(length);
    for (std::size_t i = 0; i < length; ++i) result.push_back(static_cast<std::uint32_t>(arcs[i]));
    return result;
}

// The element types may differ in size, so the arcs are converted into a new vector; an Oid's
// storage cannot be passed to the library as it is.
std::vector<oid> toNetsnmp(const Oid& value) { return {value.begin(), value.end()}; }

// The PDU owns its community: snmp_free_pdu() releases it with free(), so it has to come from
// malloc(). The closing NUL is copied too but not counted in community_len.
void setCommunity(netsnmp_pdu* pdu, const std::string& community) {
    pdu->community = static_cast<u_char*>(std::malloc(community.size() + 1));
    std::memcpy(pdu->community, community.c_str(), community.size() + 1);
    pdu->community_len = community.size();
}

// Adds one name and value to the end of the PDU's list. The library copies both, so the local
// buffers may go out of scope afterwards. The size argument is in bytes and must fit the C type
// that net-snmp expects for the ASN type. False means that the library added nothing, and the
// callers then give up the whole message.
bool addVarBind(netsnmp_pdu* pdu, const VarBind& bind) {
    const std::vector<oid> name = toNetsnmp(bind.oid);
    const SnmpValue& value = bind.value;
    netsnmp_variable_list* added = nullptr;
    switch (value.type) {
        case SnmpValue::Type::Integer: {
            // net-snmp reads an ASN_INTEGER from a long, so the 64-bit number is converted first
            // and the size passed is that of the long.
            const long number = static_cast<long>(value.number);
            added = snmp_pdu_add_variable(pdu, name.data(), name.size(), ASN_INTEGER, &number, sizeof number);
            break;
        }
        case SnmpValue::Type::TimeTicks: {
            const u_long ticks = static_cast<u_long>(value.number);
            added = snmp_pdu_add_variable(pdu, name.data(), name.size(), ASN_TIMETICKS, &ticks, sizeof ticks);
            break;
        }
        case SnmpValue::Type::IpAddress: {
            const std::uint32_t host = static_cast<std::uint32_t>(value.number);
            // The number is in host order, while the message wants the first octet first:
            // 0x7F000001 becomes 127, 0, 0, 1 on any byte order.
            const u_char address[4] = {static_cast<u_char>(host >> 24), static_cast<u_char>(host >> 16),
                                       static_cast<u_char>(host >> 8), static_cast<u_char>(host)};
            added = snmp_pdu_add_variable(pdu, name.data(), name.size(), ASN_IPADDRESS, address, sizeof address);
            break;
        }
        case SnmpValue::Type::OctetString:
            added = snmp_pdu_add_variable(pdu, name.data(), name.size(), ASN_OCTET_STR, value.text.data(),
                                          value.text.size());
            break;
        case SnmpValue::Type::ObjectId: {
            const std::vector<oid> target = toNetsnmp(value.objectId);
            // The value length counts bytes, not arcs: with an 8-byte oid, a target of 10 arcs is
            // passed as 80.
            added = snmp_pdu_add_variable(pdu, name.data(), name.size(), ASN_OBJECT_ID, target.data(),
                                          target.size() * sizeof(oid));
            break;
        }
        case SnmpValue::Type::Null:
            added = snmp_pdu_add_variable(pdu, name.data(), name.size(), ASN_NULL, nullptr, 0);
            break;
        // This and the next two cases carry their meaning in the type alone and have no value.
        // They belong to SNMPv2c; nothing here checks the version, so callers must keep them out
        // of version 1 answers.
        case SnmpValue::Type::NoSuchObject:
            added = snmp_pdu_add_variable(pdu, name.data(), name.size(), SNMP_NOSUCHOBJECT, nullptr, 0);
            break;
        case SnmpValue::Type::NoSuchInstance:
            added = snmp_pdu_add_variable(pdu, name.data(), name.size(), SNMP_NOSUCHINSTANCE, nullptr, 0);
            break;
        case SnmpValue::Type::EndOfMibView:
            added = snmp_pdu_add_variable(pdu, name.data(), name.size(), SNMP_ENDOFMIBVIEW, nullptr, 0);
            break;
    }
    return added != nullptr;
}

// Serialises a filled PDU into a byte vector. The PDU stays with the caller. The session is never
// opened; it is there because snmp_build() takes one as a parameter.
std::vector<std::uint8_t> build(netsnmp_pdu* pdu) {
    netsnmp_session session;
    snmp_sess_init(&session);
    session.version = pdu->version;

    std::size_t capacity = 2048;
    std::size_t length = 0;
    // snmp_build() may reallocate the buffer when the message outgrows it, which is why it takes
    // the addresses of packet and capacity. The buffer must therefore come from malloc(), and only
    // the updated values may be used after the call.
    u_char* packet = static_cast<u_char*>(std::malloc(capacity));
    if (packet == nullptr) return {};
    std::vector<std::uint8_t> bytes;
    if (snmp_build(&packet, &capacity, &length, &session, pdu) == 0) {
        // With reverse encoding (net-snmp's default) the message ends at the end of the buffer.
        const bool reverse = netsnmp_ds_get_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_REVERSE_ENCODE);
        // With a capacity of 2048 and a length of 100, a reverse-encoded message starts at offset
        // 1948. The capacity has to be the one after snmp_build(), as a grown buffer moves the
        // end.
        const u_char* start = reverse ? packet + capacity - length : packet;
        bytes.assign(start, start + length);
    }
    std::free(packet);
    return bytes;
}

}  // namespace

void showSnmpLibraryMessages(bool show) {
    // Without any handler net-snmp falls back to standard error; a handler that drops
    // everything keeps it quiet.
    netsnmp_register_loghandler(show ? NETSNMP_LOGHANDLER_STDERR : NETSNMP_LOGHANDLER_NONE, LOG_DEBUG);
}

// Works in two steps: snmp_comstr_parse() reads version and community and returns where the PDU
// starts, then snmp_pdu_parse() reads the rest from there. Other PDU types still decode, as
// Command::Other, and are left to the caller to judge.
std::optional<SnmpRequest> decodeRequest(const std::uint8_t* data, std::size_t length) {
    // The net-snmp parsers take non-const data; work on a copy.
    std::vector<u_char> message(data, data + length);
    u_char community[256];
    // In and out: the buffer's size before the call, the community's length after it. In the same
    // way, remaining shrinks to the bytes left for the PDU.
    std::size_t communityLength = sizeof community;
    std::size_t remaining = message.size();
    long version = -1;
    u_char* pduStart = snmp_comstr_parse(message.data(), &remaining, community, &communityLength, &version);
    if (pduStart == nullptr || (version != SNMP_VERSION_1 && version != SNMP_VERSION_2c)) return std::nullopt;

    // The GET type is only a starting value; parsing replaces it with the command found in the
    // message.
    PduPtr pdu(snmp_pdu_create(SNMP_MSG_GET));
    if (!pdu) return std::nullopt;
    pdu->version = version;
    if (snmp_pdu_parse(pdu.get(), pduStart, &remaining) != 0) return std::nullopt;

    SnmpRequest request;
    request.version = version == SNMP_VERSION_1 ? kSnmpVersion1 : kSnmpVersion2c;
    // Taken by length, so the community does not depend on a closing NUL.
    request.community.assign(reinterpret_cast<const char*>(community), communityLength);
    request.requestId = pdu->reqid;
    switch (pdu->command) {
        case SNMP_MSG_GET:
            request.command = SnmpRequest::Command::Get;
            break;
        case SNMP_MSG_GETNEXT:
            request.command = SnmpRequest::Command::GetNext;
            break;
        default:
            request.command = SnmpRequest::Command::Other;
            break;
    }
    // Only the names are kept, in message order and with duplicates, so an answer can follow the
    // request varbind by varbind.
    for (netsnmp_variable_list* var = pdu->variables; var != nullptr; var = var->next_variable) {
        request.oids.push_back(fromNetsnmp(var->name, var->name_length));
    }
    return request;
}

std::vector<std::uint8_t> encodeResponse(const SnmpRequest& request, const SnmpResponse& response) {
    PduPtr pdu(snmp_pdu_create(SNMP_MSG_RESPONSE));
    if (!pdu) return {};
    pdu->version = request.version == kSnmpVersion1 ? SNMP_VERSION_1 : SNMP_VERSION_2c;
    // A manager matches an answer to its question by the request id, so it must be returned
    // unchanged.
    pdu->reqid = request.requestId;
    pdu->errstat = response.errorStatus;
    pdu->errindex = response.errorIndex;
    setCommunity(pdu.get(), request.community);
    for (const VarBind& bind : response.varbinds) {
        // One varbind that cannot be added drops the whole message; a partial answer is not sent
        // out as if complete.
        if (!addVarBind(pdu.get(), bind)) return {};
    }
    return build(pdu.get());
}

std::vector<std::uint8_t> encodeTrap(const TrapV1& trap) {
    PduPtr pdu(snmp_pdu_create(SNMP_MSG_TRAP));
    if (!pdu) return {};
    pdu->version = SNMP_VERSION_1;
    const std::vector<oid> enterprise = toNetsnmp(trap.enterprise);
    // The PDU frees its enterprise itself, so it gets a copy of its own instead of a pointer into
    // the local vector.
    pdu->enterprise = snmp_duplicate_objid(enterprise.data(), enterprise.size());
    pdu->enterprise_length = enterprise.size();
    // Both sides hold the four octets in network order, so they are copied without a swap.
    std::memcpy(pdu->agent_addr, trap.agentAddress.data(), trap.agentAddress.size());
    pdu->trap_type = trap.genericTrap;
    pdu->specific_type = trap.specificTrap;
    pdu->time = trap.timeTicks;
    setCommunity(pdu.get(), trap.community);
    for (const VarBind& bind : trap.varbinds) {
        if (!addVarBind(pdu.get(), bind)) return {};
    }
    return build(pdu.get());
}

}  // namespace devsim
