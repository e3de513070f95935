// Windows sockets 1.1 over POSIX sockets.
//
// Who calls it: the main program's network test, the LAN discovery and device access
// libraries (UDP broadcast, TCP with time limits), and the Winsock control.
//
// Names. Calls and types that only the desktop platform has (WSAStartup, WSAGetLastError,
// closesocket, ioctlsocket, SOCKET, WSADATA, the WSAE... numbers) are at global scope. The calls
// whose names the POSIX headers already use (socket, connect, select, send, recv, ...) live in
// namespace `winsock`, so one file may include both: write `winsock::connect(s, ...)`. The
// structures and helpers that are the same on both platforms are the system's own and come with
// this header: sockaddr_in, in_addr, hostent, timeval, AF_INET, SOCK_STREAM, SOL_SOCKET,
// SO_BROADCAST, SO_REUSEADDR, SO_RCVTIMEO, INADDR_ANY, FIONBIO, FIONREAD, htons/ntohs/htonl/
// ntohl, inet_addr and inet_ntoa ("not an address" gives INADDR_NONE, 255.255.255.255).
//
// The platform's contract, as callers rely on it:
// - Every failing call returns SOCKET_ERROR (or INVALID_SOCKET, or null) and leaves a Windows
//   sockets number for WSAGetLastError(), which is per thread.
// - socket() and gethostbyname() need a WSAStartup() that has not been matched by WSACleanup()
//   (WSANOTINITIALISED otherwise). Only IPv4 (AF_INET) exists.
// - A non-blocking connect() answers WSAEWOULDBLOCK; select() then reports the socket writable
//   once connected, or in the exception set when the attempt failed (it never becomes writable;
//   getsockopt(SO_ERROR) tells why, as a Windows sockets number).
// - select() waits with poll(): sockets of any descriptor number, up to 64 in each set.
// - send()/sendto() never raise SIGPIPE. A datagram longer than the receive buffer fills the
//   buffer and fails with WSAEMSGSIZE. SO_RCVTIMEO/SO_SNDTIMEO take a DWORD of milliseconds, and
//   a blocking call that runs out of time fails with WSAETIMEDOUT.
// - While tests run, destinations outside 127.0.0.0/8 are refused (LoopbackGuard.h).
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/net/WinsockErrors.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>

using SOCKET = UINT_PTR;
constexpr SOCKET INVALID_SOCKET = ~static_cast<SOCKET>(0);
constexpr int SOCKET_ERROR = -1;

constexpr int WSADESCRIPTION_LEN = 256;
constexpr int WSASYS_STATUS_LEN = 128;

struct WSADATA {
    WORD wVersion = 0;      // the version the caller will use: major in the low byte
    WORD wHighVersion = 0;  // the highest version this layer offers (1.1)
    char szDescription[WSADESCRIPTION_LEN + 1] = {};
    char szSystemStatus[WSASYS_STATUS_LEN + 1] = {};
    USHORT iMaxSockets = 0;  // how many sockets one process may open
    USHORT iMaxUdpDg = 0;    // the largest datagram that can be sent
    char* lpVendorInfo = nullptr;
};
using LPWSADATA = WSADATA*;

// Starts the use of sockets. Returns 0, or the error number itself (WSAVERNOTSUPPORTED,
// WSAEFAULT); every successful call must be matched by one WSACleanup().
int WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData);
// Ends one WSAStartup(); SOCKET_ERROR with WSANOTINITIALISED when none is open.
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);

int closesocket(SOCKET s);
// FIONBIO (*argp nonzero: non-blocking) and FIONREAD (bytes waiting to be read).
int ioctlsocket(SOCKET s, LONG cmd, ULONG* argp);

namespace winsock {

// shutdown() directions.
constexpr int SD_RECEIVE = 0;
constexpr int SD_SEND = 1;
constexpr int SD_BOTH = 2;

// The platform's socket set: a list of sockets (not a bit map), so descriptor numbers are
// unlimited; it holds up to kFdSetSize of them and add() ignores any beyond.
constexpr unsigned kFdSetSize = 64;

struct fd_set {
    unsigned fd_count = 0;
    SOCKET fd_array[kFdSetSize] = {};

    void zero() { fd_count = 0; }
    void add(SOCKET s);
    void remove(SOCKET s);
    bool contains(SOCKET s) const;
};

SOCKET socket(int af, int type, int protocol);
int bind(SOCKET s, const sockaddr* name, int namelen);
int connect(SOCKET s, const sockaddr* name, int namelen);
int listen(SOCKET s, int backlog);
SOCKET accept(SOCKET s, sockaddr* addr, int* addrlen);
int shutdown(SOCKET s, int how);

int send(SOCKET s, const char* buf, int len, int flags);
int sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen);
int recv(SOCKET s, char* buf, int len, int flags);
int recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen);

// nfds is ignored. Returns the number of ready entries over the three sets (each set keeps
// only its ready sockets), 0 when the time ran out, SOCKET_ERROR on failure (WSAEINVAL when
// all sets are empty). A null timeout waits without limit.
int select(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout);

int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen);
int getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen);
int getpeername(SOCKET s, sockaddr* name, int* namelen);
int getsockname(SOCKET s, sockaddr* name, int* namelen);

// The workstation's host name (at most namelen - 1 characters and a NUL; WSAEFAULT when it
// does not fit).
int gethostname(char* name, int namelen);
// The host's IPv4 addresses (HostLookup.h). The answer lives in storage of the calling thread,
// valid until that thread's next call. Null on failure: WSAHOST_NOT_FOUND and friends. An
// empty or null name looks up the workstation's own name; a dotted address answers itself.
hostent* gethostbyname(const char* name);

}  // namespace winsock

namespace platform::net {

// How many WSAStartup() calls are open (for tests that check every start-up is matched).
int startupCount();

}  // namespace platform::net
