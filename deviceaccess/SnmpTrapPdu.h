// From a PDU that net-snmp has parsed to the trap decoder: each object's identifier and value
// printed as text by MIB names, cut to 99 characters, in the order the trap carries them.
// Version-1 traps are decoded as they come; version-2c traps as the version-1 traps they stand for.
//
// Called by the receiver's post-parse hook, and by the fuzz target and tests, which first parse
// a datagram with parseTrapDatagram as the receiver's session would. Run under netSnmpLock().
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "deviceaccess/SnmpTrapDecoder.h"

struct snmp_pdu;

namespace ventrel {

// Null for a trap the decoder takes (a version-1 trap, or a version-2c trap that begins with
// sysUpTime.0 and snmpTrapOID.0); otherwise why the message is not one.
const char* trapRefusal(const snmp_pdu& pdu);

// Feeds the trap to `decoder` and calls the callback of its kind; the kind. A version-2c trap
// takes its generic- and specific-trap numbers from its trap identifier, and its first objects
// (sysUpTime.0, snmpTrapOID.0, snmpTrapEnterprise.0) are left out.
// Where net-snmp prints an object's identifier and value (it grows the buffer as it needs). One
// receiver keeps one for its life, so printing a trap allocates only when an object is longer
// than any before it.
struct TrapPrintBuffer {
    TrapPrintBuffer() = default;
    TrapPrintBuffer(const TrapPrintBuffer&) = delete;
    TrapPrintBuffer& operator=(const TrapPrintBuffer&) = delete;
    ~TrapPrintBuffer();
    unsigned char* data = nullptr;
    std::size_t size = 0;
};

SnmpTrapDecoder::Kind decodeTrapPdu(SnmpTrapDecoder& decoder, TrapPrintBuffer& buffer, const snmp_pdu& pdu,
                                    const char* sourceAddress, std::int32_t sourcePort,
                                    const qvsnmp_callbacks& callbacks);

struct PduDeleter {
    void operator()(snmp_pdu* pdu) const;
};
using PduPointer = std::unique_ptr<snmp_pdu, PduDeleter>;

// A version-1 or 2c datagram parsed as an SNMP message (community and PDU); null when net-snmp
// refuses it.
PduPointer parseTrapDatagram(const std::uint8_t* data, std::size_t size);

}  // namespace ventrel
