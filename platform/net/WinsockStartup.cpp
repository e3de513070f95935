// Start-up and clean-up of the socket layer, the per-thread last error, and the socket state
// that select() needs (SocketState.h).
#include "platform/net/SocketState.h"

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <mutex>
#include <unordered_map>

namespace {

constexpr WORD kHighestVersion = 0x0101;  // 1.1: major in the low byte, minor in the high byte

std::mutex startupLock;
int startups = 0;

// One slot per thread: an error stored by fail() or WSASetLastError() on one thread stays
// invisible to WSAGetLastError() on another.
thread_local int lastError = 0;

std::mutex stateLock;
std::unordered_map<int, platform::net::ConnectState> connectStates;

// Puts the major number first for comparing. Raw words would mislead: 2.0 is 0x0002, below 0x0101,
// yet it ranks 512 against 257 here.
int versionOrder(WORD version) { return LOBYTE(version) * 256 + HIBYTE(version); }

// The descriptor limit held within 1 to 32767, so the cast to USHORT loses nothing: 1024 stays
// 1024, 1048576 gives 32767. An unlimited or unreadable limit gives 32767 too.
USHORT maxSockets() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 32767;
    return static_cast<USHORT>(std::clamp<rlim_t>(limit.rlim_cur, 1, 32767));
}

}  // namespace

int WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData) {
    // Both refusals return the error number itself, leave the last error alone and count no
    // start-up.
    if (LOBYTE(wVersionRequested) < 1) return WSAVERNOTSUPPORTED;
    if (lpWSAData == nullptr) return WSAEFAULT;
    *lpWSAData = WSADATA{};
    // The lower of the two versions wins: a request for 2.2 (0x0202) gets 1.1, a request for 1.0
    // (0x0001) gets 1.0.
    lpWSAData->wVersion = versionOrder(wVersionRequested) < versionOrder(kHighestVersion)
                              ? wVersionRequested
                              : kHighestVersion;
    lpWSAData->wHighVersion = kHighestVersion;
    std::snprintf(lpWSAData->szDescription, sizeof lpWSAData->szDescription,
                  "Lantrix sockets 1.1 over POSIX");
    std::snprintf(lpWSAData->szSystemStatus, sizeof lpWSAData->szSystemStatus, "Running");
    lpWSAData->iMaxSockets = maxSockets();
    lpWSAData->iMaxUdpDg = 65507;  // 65535 less the IPv4 and UDP headers
    const std::lock_guard lock(startupLock);
    ++startups;
    return 0;
}

int WSACleanup() {
    const std::lock_guard lock(startupLock);
    if (startups == 0) return platform::net::fail(WSANOTINITIALISED);
    --startups;
    return 0;
}

int WSAGetLastError() { return lastError; }

void WSASetLastError(int error) { lastError = error; }

namespace platform::net {

int startupCount() {
    const std::lock_guard lock(startupLock);
    return startups;
}

// A value above INT_MAX becomes -1 instead of being narrowed to a number that might name another
// descriptor.
int descriptorOf(SOCKET s) { return s <= static_cast<SOCKET>(INT_MAX) ? static_cast<int>(s) : -1; }

int fail(int winsockError) {
    lastError = winsockError;
    return SOCKET_ERROR;
}

// Call it straight after the failed system call, since a later call may overwrite errno.
int failFromErrno() { return fail(winsockErrorFromErrno(errno)); }

ConnectState connectState(int fd) {
    const std::lock_guard lock(stateLock);
    const auto it = connectStates.find(fd);
    return it != connectStates.end() ? it->second : ConnectState::None;
}

void setConnectState(int fd, ConnectState state) {
    const std::lock_guard lock(stateLock);
    // None is stored as the absence of an entry. The key is the bare descriptor number, which the
    // system reuses, so a state left behind would be read for the next socket with that number.
    if (state == ConnectState::None) {
        connectStates.erase(fd);
    } else {
        connectStates[fd] = state;
    }
}

}  // namespace platform::net
