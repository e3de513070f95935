// Encoding and decoding SNMP messages with net-snmp (SnmpMessage.h).
#include "platform/controls/SnmpMessage.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/text/CodePage.h"

namespace platform::snmp {
namespace {

// Longest identifier parseOid accepts. The check comes after the push, so 128 arcs pass and a
// 129th makes the whole text fail.
constexpr std::size_t kMaxArcs = 128;

// snmp_free_pdu releases what hangs on the PDU too, the community and the variable list, so every
// early return below frees them. Those blocks must therefore come from the C allocator.
struct PduDeleter {
    void operator()(netsnmp_pdu* pdu) const { snmp_free_pdu(pdu); }
};
using PduPtr = std::unique_ptr<netsnmp_pdu, PduDeleter>;

// net-snmp writes its complaints about undecodable messages to standard error unless a log
// handler is registered; a datagram from the network is no reason to print anything.
void quietLibrary() {
    // Registering adds a handler to the library's list, and both the encoder and the decoder pass
    // here for each message; the flag keeps it to one registration, also across threads.
    static std::once_flag once;
    std::call_once(once, [] { netsnmp_register_loghandler(NETSNMP_LOGHANDLER_NONE, LOG_DEBUG); });
}

// The library's oid type can be wider than 32 bits, while an SNMP arc never exceeds 32, so the
// narrowing loses nothing.
Oid fromNetsnmp(const oid* arcs, std::size_t length) {
    Oid result;
    result.reserve(length);
    for (std::size_t i = 0; i < length; ++i) result.push_back(static_cast<std::uint32_t>(arcs[i]));
    return result;
}

// Reads exactly four bytes without a check; the caller has to guarantee them.
std::string dotted(const std::uint8_t* address) {
    return std::to_string(address[0]) + "." + std::to_string(address[1]) + "." + std::to_string(address[2]) + "." +
           std::to_string(address[3]);
}

std::string hexPairs(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Without the unsigned cast a byte from 0x80 up could be negative as a char and index
        // before the digit table.
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (i != 0) text += ':';
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

// The value of one variable binding as text.
std::string valueText(const netsnmp_variable_list& var) {
    switch (var.type) {
        case ASN_INTEGER:
            return var.val.integer ? std::to_string(*var.val.integer) : std::string();
        case ASN_COUNTER:
        case ASN_GAUGE:
        case ASN_TIMETICKS:
        case ASN_UINTEGER:
            // Unsigned 32-bit values; the decoder keeps them in a long.
            return var.val.integer ? std::to_string(static_cast<std::uint32_t>(*var.val.integer)) : std::string();
        case ASN_COUNTER64:
            if (!var.val.counter64) return {};
            // Both halves may sit in longs wider than 32 bits, so each is masked before joining.
            // High 1 and low 5 give 4294967296 + 5 = 4294967301.
            return std::to_string((static_cast<std::uint64_t>(var.val.counter64->high & 0xFFFFFFFFu) << 32) |
                                  (var.val.counter64->low & 0xFFFFFFFFu));
        case ASN_OCTET_STR:
        case ASN_OPAQUE:
            if (!var.val.string) return {};
            return octetStringText(std::string_view(reinterpret_cast<const char*>(var.val.string), var.val_len));
        case ASN_IPADDRESS:
            // An address of another length becomes the empty text, because dotted would read past
            // a shorter one.
            if (!var.val.string || var.val_len != 4) return {};
            return dotted(var.val.string);
        case ASN_OBJECT_ID:
            if (!var.val.objid) return {};
            // val_len counts bytes, not arcs: with 8-byte arcs, 80 bytes are 10 arcs.
            return formatOid(fromNetsnmp(var.val.objid, var.val_len / sizeof(oid)));
        default:
            return {};
    }
}

std::int32_t requestIdOf(long reqid) { return static_cast<std::int32_t>(reqid); }

}  // namespace

bool isException(std::uint8_t valueType) {
    return valueType == type::NoSuchObject || valueType == type::NoSuchInstance || valueType == type::EndOfMibView;
}

std::optional<Oid> parseOid(std::string_view text) {
    if (!text.empty() && text.front() == '.') text.remove_prefix(1);
    Oid result;
    // The second condition lets an empty text, or a lone dot, enter the loop once, where the empty
    // arc is refused.
    while (!text.empty() || result.empty()) {
        const std::size_t dot = text.find('.');
        const std::string_view arc = text.substr(0, dot);
        std::uint32_t value = 0;
        // Refuses the empty arc in "1..3" as well as signs, blanks and letters.
        if (arc.empty() || !std::all_of(arc.begin(), arc.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        const auto [end, error] = std::from_chars(arc.data(), arc.data() + arc.size(), value);
        // An arc above 4294967295 is all digits but overflows, and from_chars reports that here.
        if (error != std::errc() || end != arc.data() + arc.size()) return std::nullopt;
        result.push_back(value);
        if (result.size() > kMaxArcs) return std::nullopt;
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
        if (text.empty()) return std::nullopt;  // a trailing dot
    }
    // The encoding packs the first two arcs into one number, so a single arc cannot be sent.
    if (result.size() < 2) return std::nullopt;
    return result;
}

std::string formatOid(const Oid& oid) {
    std::string text;
    for (const std::uint32_t arc : oid) {
        text += '.';
        text += std::to_string(arc);
    }
    return text;
}

bool oidAfter(const Oid& later, const Oid& earlier) {
    // The arguments are swapped on purpose: the test is whether earlier sorts before later. Equal
    // identifiers give false. Arcs compare as numbers, so .1.3.10 comes after .1.3.9, which a text
    // comparison would reverse.
    return std::lexicographical_compare(earlier.begin(), earlier.end(), later.begin(), later.end());
}

std::string octetStringText(std::string_view bytes) {
    // Tab, carriage return and line feed count as control bytes too, so a text of several lines
    // comes out as hexadecimal pairs. Bytes from 0x80 up do not count; they may be letters.
    const bool binary = std::any_of(bytes.begin(), bytes.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
    if (binary) return hexPairs(bytes);
    // Converting UTF-8 to itself serves as the validity test. The bytes C3 A9 are taken as one
    // UTF-8 letter, while a lone E9 is not valid and goes on to the ANSI code page. The order
    // matters, since most UTF-8 text could also be read as ANSI.
    if (auto utf8 = convertToUtf8(bytes, "UTF-8")) return *utf8;
    return ansiToUtf8(bytes);
}

std::vector<std::uint8_t> encodeGetNext(long version, std::string_view community, std::int32_t requestId,
                                        const Oid& name) {
    quietLibrary();
    PduPtr pdu(snmp_pdu_create(SNMP_MSG_GETNEXT));
    if (!pdu) return {};
    // Any version other than kVersion2c is encoded as SNMPv1.
    pdu->version = version == kVersion2c ? SNMP_VERSION_2c : SNMP_VERSION_1;
    pdu->reqid = requestId;
    // The PDU owns this block and frees it with the C allocator, so it must not come from new. The
    // closing zero is not counted in community_len.
    pdu->community = static_cast<u_char*>(std::malloc(community.size() + 1));
    if (pdu->community == nullptr) return {};
    std::memcpy(pdu->community, community.data(), community.size());
    pdu->community[community.size()] = 0;
    pdu->community_len = community.size();
    const std::vector<oid> arcs(name.begin(), name.end());
    if (snmp_add_null_var(pdu.get(), arcs.data(), arcs.size()) == nullptr) return {};

    netsnmp_session session;
    // The session is only a structure in memory that snmp_build needs for its settings; it is
    // never opened.
    snmp_sess_init(&session);
    session.version = pdu->version;
    // Only a starting size. snmp_build may reallocate the buffer and change both packet and
    // capacity, so neither may be remembered from before the call.
    std::size_t capacity = 512;
    std::size_t length = 0;
    u_char* packet = static_cast<u_char*>(std::malloc(capacity));
    if (packet == nullptr) return {};
    std::vector<std::uint8_t> bytes;
    if (snmp_build(&packet, &capacity, &length, &session, pdu.get()) == 0) {
        // With reverse encoding (net-snmp's default) the message ends at the end of the buffer.
        const bool reverse = netsnmp_ds_get_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_REVERSE_ENCODE);
        // With capacity 512 and length 40 the reversed message starts at offset 472.
        const u_char* start = reverse ? packet + capacity - length : packet;
        bytes.assign(start, start + length);
    }
    std::free(packet);
    return bytes;
}

std::optional<Message> decodeMessage(const std::uint8_t* data, std::size_t length) {
    quietLibrary();
    // The net-snmp parsers take writable data; work on a copy.
    std::vector<u_char> bytes(data, data + length);
    u_char community[256];
    std::size_t communityLength = sizeof community;
    std::size_t remaining = bytes.size();
    long version = -1;
    // On input communityLength is the room in the buffer, on return the length found; remaining
    // shrinks to the bytes left for the PDU, which the next parser needs.
    u_char* pduStart = snmp_comstr_parse(bytes.data(), &remaining, community, &communityLength, &version);
    if (pduStart == nullptr || (version != SNMP_VERSION_1 && version != SNMP_VERSION_2c)) return std::nullopt;

    // The response type is only a starting value; snmp_pdu_parse replaces command with the type
    // found in the message.
    PduPtr pdu(snmp_pdu_create(SNMP_MSG_RESPONSE));
    if (!pdu) return std::nullopt;
    pdu->version = version;
    if (snmp_pdu_parse(pdu.get(), pduStart, &remaining) != 0) return std::nullopt;

    Message message;
    message.version = version == SNMP_VERSION_1 ? kVersion1 : kVersion2c;
    message.community.assign(reinterpret_cast<const char*>(community), communityLength);
    switch (pdu->command) {
        case SNMP_MSG_RESPONSE:
            message.kind = Message::Kind::Response;
            break;
        case SNMP_MSG_TRAP:
            message.kind = Message::Kind::TrapV1;
            break;
        case SNMP_MSG_TRAP2:
            message.kind = Message::Kind::TrapV2;
            break;
        // Other PDU types, a get request for example, still decode, so the caller has to look at
        // kind.
        default:
            message.kind = Message::Kind::Other;
            break;
    }
    // An SNMPv1 trap has its own layout without request id and error fields; those keep their
    // defaults in the message.
    if (message.kind == Message::Kind::TrapV1) {
        if (pdu->enterprise) message.enterprise = fromNetsnmp(pdu->enterprise, pdu->enterprise_length);
        message.agentAddress = dotted(pdu->agent_addr);
        message.genericTrap = pdu->trap_type;
        message.specificTrap = pdu->specific_type;
        message.timeStamp = static_cast<std::uint32_t>(pdu->time);
    } else {
        message.requestId = requestIdOf(pdu->reqid);
        message.errorStatus = pdu->errstat;
        message.errorIndex = pdu->errindex;
    }
    for (const netsnmp_variable_list* var = pdu->variables; var != nullptr; var = var->next_variable) {
        VarBind bind;
        bind.oid = fromNetsnmp(var->name, var->name_length);
        bind.type = var->type;
        bind.text = valueText(*var);
        message.varbinds.push_back(std::move(bind));
    }
    return message;
}

}  // namespace platform::snmp
