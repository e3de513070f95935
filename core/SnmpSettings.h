// The SNMP control's own settings, kept in section DEF of the settings file beside SNMPport.
//
// The main window applies them to its SNMP control at start-up, before it sets the request port
// and switches the control on:
//
//   | key             | meaning                                   | default  |
//   |-----------------|-------------------------------------------|----------|
//   | "SNMPcommunity" | community of the requests and the traps   | "public" |
//   | "SNMPversion"   | "1" for SNMPv1, "2c" (or "2") for SNMPv2c | "1"      |
//   | "SNMPtrapPort"  | UDP port on which traps are received      | "162"    |
//
// A version text other than the SNMPv2c ones gives SNMPv1; a trap port that is not a number
// from 1 to 65535 gives 162. The program only reads these keys; the community is never logged.
#pragma once

#include <cstdint>
#include <string>

namespace platform {
class SnmpC;
}

namespace lantrix {

struct DefinicoesSNMP {
    std::string community = "public";
    bool version2c = false;
    std::uint16_t trapPort = 162;
};

DefinicoesSNMP LerDefinicoesSNMP();

// Reads the settings and gives them to the control (community, version, trap port).
void AplicarDefinicoesSNMP(platform::SnmpC& control);

}  // namespace lantrix
