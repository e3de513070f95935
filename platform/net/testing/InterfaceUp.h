// A network interface as the system lists it, for tests that install an interface source in
// place of the system's (platform/net/IpHelper.h).
#pragma once

#include <arpa/inet.h>

#include <vector>

#include "platform/net/IpHelper.h"

namespace platform::testing {

// Switched on and connected, with these IPv4 addresses (dotted).
inline net::NetworkInterface interfaceUp(DWORD index, const char* name, std::vector<const char*> addresses,
                                         DWORD type = IF_TYPE_ETHERNET_CSMACD) {
    net::NetworkInterface item;
    item.index = index;
    item.name = name;
    item.type = type;
    item.adminUp = true;
    item.operStatus = IF_OPER_STATUS_OPERATIONAL;
    for (const char* address : addresses) item.ipv4Addresses.push_back(::inet_addr(address));
    return item;
}

}  // namespace platform::testing
