// From a PDU that net-snmp has parsed to the trap decoder: each object's identifier and value
// printed as text by MIB names, cut to 99 characters, in the order the trap carries them.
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

// Only SNMPv1 trap PDUs are traps; anything else reaching the receiver is ignored.
bool isTrapPdu(const snmp_pdu& pdu);

// Feeds the trap to `decoder` and calls the callback of its kind; the kind.
SnmpTrapDecoder::Kind decodeTrapPdu(SnmpTrapDecoder& decoder, const snmp_pdu& pdu, const char* sourceAddress,
                                    std::int32_t sourcePort, const qvsnmp_callbacks& callbacks);

struct PduDeleter {
    void operator()(snmp_pdu* pdu) const;
};
using PduPointer = std::unique_ptr<snmp_pdu, PduDeleter>;

// A datagram parsed as an SNMP message (community and PDU); null when net-snmp refuses it.
PduPointer parseTrapDatagram(const std::uint8_t* data, std::size_t size);

}  // namespace ventrel
