// What the socket layer remembers about its sockets beyond what the kernel keeps, and the small
// helpers every socket call shares (descriptor conversion, failing with a Windows sockets number).
//
// The one remembered state is a non-blocking connect under way: the platform reports its
// failure in select()'s exception set and never as writable, while poll() reports both as
// writable, so select() must know which sockets are still connecting.
#pragma once

#include "platform/net/Winsock.h"

namespace platform::net {

// The descriptor behind a SOCKET, or -1 when the value cannot be one.
int descriptorOf(SOCKET s);

// Sets WSAGetLastError() and returns SOCKET_ERROR, so a call can end with `return fail(...)`.
int fail(int winsockError);
// The same with the current errno mapped to its Windows sockets number.
int failFromErrno();

// Connect states of sockets that are not plainly usable.
enum class ConnectState { None, Pending, Failed };

ConnectState connectState(int fd);
void setConnectState(int fd, ConnectState state);

}  // namespace platform::net
