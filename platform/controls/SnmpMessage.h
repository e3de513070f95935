// SNMP messages of the SNMP control, to bytes and back, by net-snmp's own encoder and decoder.
//
// The SNMP control (SnmpC.h) does its own UDP input and output, so that its byte totals count the
// real datagrams; this file is where it meets the net-snmp library: a get-next request is
// encoded here, and an answer or a trap is decoded here into identifiers and values written as
// the program compares them:
// - identifiers in dotted form with a leading dot (".1.3.6.1.4.1.21796.3.3.3.1.6.1");
// - integers, counters, gauges and time ticks as plain decimal numbers ("215", "-18");
// - octet strings as they are when they are text (UTF-8, or the "ANSI" code page Windows-1252
//   when they are not valid UTF-8); an octet string holding control bytes (a MAC address sent as
//   its six bytes) as upper-case hexadecimal pairs joined by ":" ("02:4F:53:00:00:02");
// - IP addresses dotted, object identifiers as above, null and the exception values
//   (noSuchObject, noSuchInstance, endOfMibView) as the empty text.
// No session is opened and no MIB or configuration file is read: only the message layer is used.
// A datagram that is not an SNMPv1 or SNMPv2c message decodes to nothing; net-snmp's complaints
// about it are not printed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::snmp {

using Oid = std::vector<std::uint32_t>;

// The message versions as they stand on the wire.
constexpr long kVersion1 = 0;
constexpr long kVersion2c = 1;

// Error status codes the control itself gives.
constexpr long kNoError = 0;
constexpr long kNoSuchName = 2;
constexpr long kGenErr = 5;

// Value types (ASN.1 tags) of a variable binding.
namespace type {
constexpr std::uint8_t Integer = 0x02;
constexpr std::uint8_t OctetString = 0x04;
constexpr std::uint8_t Null = 0x05;
constexpr std::uint8_t ObjectId = 0x06;
constexpr std::uint8_t IpAddress = 0x40;
constexpr std::uint8_t Counter = 0x41;
constexpr std::uint8_t Gauge = 0x42;
constexpr std::uint8_t TimeTicks = 0x43;
constexpr std::uint8_t Opaque = 0x44;
constexpr std::uint8_t Counter64 = 0x46;
constexpr std::uint8_t NoSuchObject = 0x80;
constexpr std::uint8_t NoSuchInstance = 0x81;
constexpr std::uint8_t EndOfMibView = 0x82;
}  // namespace type

// True for the three exception values of SNMPv2c (the object or the view has ended).
bool isException(std::uint8_t valueType);

// Reads "1.3.6.1" or ".1.3.6.1": at least two arcs, at most 128, each a decimal number up to
// 4294967295. Nothing for any other text.
std::optional<Oid> parseOid(std::string_view text);
// The dotted form with a leading dot.
std::string formatOid(const Oid& oid);
// True when `later` comes after `earlier` in SNMP order (arc by arc; a longer identifier that
// begins with the shorter one comes after it).
bool oidAfter(const Oid& later, const Oid& earlier);

struct VarBind {
    Oid oid;
    std::uint8_t type = type::Null;
    std::string text;  // the value as described above
};

struct Message {
    enum class Kind { Response, TrapV1, TrapV2, Other };

    Kind kind = Kind::Other;
    long version = kVersion1;
    std::string community;
    std::int32_t requestId = 0;
    long errorStatus = kNoError;
    long errorIndex = 0;
    // An SNMPv1 trap's own fields.
    Oid enterprise;
    std::string agentAddress;  // dotted
    long genericTrap = 0;
    long specificTrap = 0;
    std::uint32_t timeStamp = 0;
    std::vector<VarBind> varbinds;
};

// A get-next request for one identifier. Empty when net-snmp cannot encode it.
std::vector<std::uint8_t> encodeGetNext(long version, std::string_view community, std::int32_t requestId,
                                        const Oid& oid);

// Any SNMPv1 or SNMPv2c message; nothing for other bytes.
std::optional<Message> decodeMessage(const std::uint8_t* data, std::size_t length);

// The text of an octet string value, as described above.
std::string octetStringText(std::string_view bytes);

}  // namespace platform::snmp
