// SNMP messages to bytes and back, by net-snmp's own encoder and decoder.
//
// The one file of the simulator that speaks to the net-snmp library: the agent decodes its
// requests and encodes its answers here, the trap sender encodes its version-1 traps here.
// The UDP input and output stay with the callers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/devsim/SnmpTypes.h"

namespace devsim {

constexpr long kSnmpVersion1 = 0;
constexpr long kSnmpVersion2c = 1;

// Error status codes used by the agent.
constexpr long kSnmpNoError = 0;
constexpr long kSnmpNoSuchName = 2;
constexpr long kSnmpGenErr = 5;

struct SnmpRequest {
    enum class Command { Get, GetNext, Other };

    long version = kSnmpVersion1;
    std::string community;
    Command command = Command::Other;
    long requestId = 0;
    std::vector<Oid> oids;
};

struct SnmpResponse {
    long errorStatus = kSnmpNoError;
    long errorIndex = 0;
    std::vector<VarBind> varbinds;
};

struct TrapV1 {
    std::string community;
    Oid enterprise;
    std::array<std::uint8_t, 4> agentAddress{};  // network order
    long genericTrap = 6;                         // enterpriseSpecific
    long specificTrap = 0;
    std::uint32_t timeTicks = 0;
    std::vector<VarBind> varbinds;
};

// net-snmp reports undecodable datagrams on standard error; the simulator shows that only when
// it logs its requests (--verbose).
void showSnmpLibraryMessages(bool show);

// Nothing for a datagram that is not an SNMPv1 or SNMPv2c message (SNMPv3 included).
std::optional<SnmpRequest> decodeRequest(const std::uint8_t* data, std::size_t length);
// The answer to a request: its version, community and request id with the given status and
// varbinds. Empty when net-snmp cannot encode it.
std::vector<std::uint8_t> encodeResponse(const SnmpRequest& request, const SnmpResponse& response);
std::vector<std::uint8_t> encodeTrap(const TrapV1& trap);

}  // namespace devsim
