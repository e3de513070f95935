// The network test: is this workstation on a network at all?
//
// The device search dialog calls NetworkIsAlive before it searches the local network or connects
// to a device by address, and shows its network-error message when the answer is False. The
// test starts Windows sockets, resolves the workstation's own host name and looks for an
// address outside the loopback network 127.0.0.0/8; every start-up it makes is matched by one
// clean-up. The platform answers that name with the addresses of the interfaces that are up
// (platform/net/HostLookup.h), as the desktop system does, so a hosts file that maps it to
// 127.0.1.1 does not take a workstation on a network off it. The host-name look-up blocks the calling thread (the resolver may take seconds when
// name servers do not answer); the test lets pending window messages run before and after it.
#pragma once

#include <cstdint>

namespace lantrix {

// Starts Windows sockets for version 1.1; True when a usable version (1.1 or later) with at
// least one socket is there, and the caller then ends the use with SocketsCleanup. False leaves
// nothing open (a start-up that turned out unusable is ended here): the platform counts
// start-ups for the whole process, so a clean-up without its own start-up would end another
// user's (the LAN search, the Winsock control).
bool SocketsInitialize();
void SocketsCleanup();

// True when the workstation's host name resolves to at least one address outside 127.0.0.0/8.
bool NetworkIsAlive();

// The high byte ((value \ 256) and 255) and the low byte (value and 255) of a 16-bit value.
std::int32_t HighByteOf(std::int32_t value);
std::int32_t LowByteOf(std::int32_t value);

}  // namespace lantrix
