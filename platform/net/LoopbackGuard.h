// The loopback-only switch of the socket layer.
//
// While tests run, no packet may leave the machine, whatever default address a piece of code
// forgot to replace. When the switch is on, connect() and sendto() refuse every destination
// outside 127.0.0.0/8 (the broadcast 255.255.255.255 too; tests broadcast to 127.255.255.255)
// with WSAEACCES and a line on standard error, and the system resolver answers only numeric
// addresses, "localhost" and the workstation's own name, so no name query goes out either.
//
// The switch is on when the environment holds LANTRIX_TESTING (set by lantrix_add_test for every
// test) with a value other than "0", or when code turns it on explicitly.
#pragma once

#include <cstdint>
#include <optional>

namespace platform::net {

bool loopbackOnly();

// Forces the switch on or off; std::nullopt returns to what the environment says.
void setLoopbackOnly(std::optional<bool> on);

// True when `addressNetworkOrder` (an IPv4 address as it stands in sockaddr_in) lies in
// 127.0.0.0/8.
bool isLoopbackAddress(std::uint32_t addressNetworkOrder);

// True when the switch lets a packet go to this IPv4 address.
bool destinationAllowed(std::uint32_t addressNetworkOrder);

}  // namespace platform::net
