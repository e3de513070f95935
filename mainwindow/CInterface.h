// One row of the computer's network interface table, as the status panel reads it: one
// property per field of the row. Counters are stored bit for bit as signed 32-bit numbers, as
// the table's readers have always shown them; the running totals of the reader (CIpHelper.h)
// are kept apart, 64 bits wide.
#pragma once

#include <cstdint>
#include <string>

#include "platform/runtime/OleDate.h"

namespace lantrix {

struct CInterface {
    std::string InterfaceDescription;
    std::int32_t OutputQueueLength = 0;
    std::int32_t OutgoingErrors = 0;
    std::int32_t DiscardedOutgoingPackets = 0;
    std::int32_t NonunicastPacketsSent = 0;
    std::int32_t UnicastPacketsSent = 0;
    std::int32_t OctetsSent = 0;
    std::int32_t UnknownProtocolPackets = 0;
    std::int32_t IncomingErrors = 0;
    std::int32_t DiscardedIncomingPackets = 0;
    std::int32_t NonunicastPacketsReceived = 0;
    std::int32_t MaximumTransmissionUnit = 0;
    std::int32_t UnicastPacketsReceived = 0;
    std::int32_t OctetsReceived = 0;
    platform::OleDate LastChange = 0;
    std::int32_t OperationalStatus = 0;
    std::int32_t AdminStatus = 0;
    std::string AdapterAddress;
    std::int32_t Speed = 0;
    std::int32_t InterfaceType = 0;
    std::int32_t InterfaceIndex = 0;
    std::string InterfaceName;
};

}  // namespace lantrix
