// The socket calls of Windows sockets 1.1 on POSIX sockets: each checks its arguments the way
// the platform does, calls the system, and turns errno into a Windows sockets number.
#include "platform/net/LoopbackGuard.h"
#include "platform/net/SocketState.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

using platform::net::ConnectState;
using platform::net::descriptorOf;
using platform::net::fail;
using platform::net::failFromErrno;
using platform::net::setConnectState;

namespace {

bool startedUp() { return platform::net::startupCount() > 0; }

// Asks the kernel at each call, so no copy kept here can go stale when ioctlsocket() changes the
// mode.
bool isNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags != -1 && (flags & O_NONBLOCK) != 0;
}

// A blocking call that ran out of its SO_RCVTIMEO/SO_SNDTIMEO time reports EAGAIN on POSIX;
// the platform calls that a time-out.
int failTransfer(int fd) {
    // Must run before any other call can overwrite errno. A non-blocking socket falls through, and
    // its EAGAIN becomes WSAEWOULDBLOCK.
    if ((errno == EAGAIN || errno == EWOULDBLOCK) && !isNonBlocking(fd)) return fail(WSAETIMEDOUT);
    return failFromErrno();
}

// The loopback-only switch: refuses a destination outside 127.0.0.0/8 while tests run.
bool refusedDestination(const sockaddr* to, int tolen) {
    if (to == nullptr || tolen < static_cast<int>(sizeof(sockaddr_in)) || to->sa_family != AF_INET)
        return false;
    sockaddr_in address{};
    std::memcpy(&address, to, sizeof address);
    if (platform::net::destinationAllowed(address.sin_addr.s_addr)) return false;
    char text[INET_ADDRSTRLEN] = "?";
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    std::fprintf(stderr, "lantrix sockets: destination %s refused: only 127.0.0.0/8 while testing\n", text);
    // Sets no error number: connect() and sendto() turn true into WSAEACCES before they touch the
    // network.
    return true;
}

bool isDatagramSocket(int fd) {
    int type = 0;
    socklen_t length = sizeof type;
    return ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_DGRAM;
}

// recv() and recvfrom(): a datagram cut to fit the buffer fails with WSAEMSGSIZE.
int receive(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen) {
    const int fd = descriptorOf(s);
    if (fd < 0) return fail(WSAENOTSOCK);
    if (len < 0 || (buf == nullptr && len > 0)) return fail(WSAEFAULT);
    if (from != nullptr && (fromlen == nullptr || *fromlen < 0)) return fail(WSAEFAULT);
    // recvmsg() is used rather than recv() because it reports truncation in msg_flags; the byte
    // count alone cannot tell a datagram that just fits from one cut short. With a 100-byte buffer
    // both return 100.
    iovec part{buf, static_cast<size_t>(len)};
    msghdr message{};
    message.msg_name = from;
    message.msg_namelen = from != nullptr ? static_cast<socklen_t>(*fromlen) : 0;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    ssize_t received;
    do {
        received = ::recvmsg(fd, &message, flags);
    } while (received < 0 && errno == EINTR);
    if (received < 0) return failTransfer(fd);
    // Stored before the truncation check, so a caller that gets WSAEMSGSIZE still learns the
    // length of the sender's address.
    if (from != nullptr) *fromlen = static_cast<int>(message.msg_namelen);
    if ((message.msg_flags & MSG_TRUNC) != 0 && isDatagramSocket(fd)) return fail(WSAEMSGSIZE);
    return static_cast<int>(received);
}

// getpeername() and getsockname().
int queryAddress(int (*query)(int, sockaddr*, socklen_t*), SOCKET s, sockaddr* name, int* namelen) {
    const int fd = descriptorOf(s);
    if (fd < 0) return fail(WSAENOTSOCK);
    if (name == nullptr || namelen == nullptr || *namelen < 0) return fail(WSAEFAULT);
    // `length` goes in as the room at `name` and comes back as the address's real size, which may
    // exceed that room; the address is then cut. On failure *namelen keeps the caller's value.
    socklen_t length = static_cast<socklen_t>(*namelen);
    if (query(fd, name, &length) != 0) return failFromErrno();
    *namelen = static_cast<int>(length);
    return 0;
}

}  // namespace

int closesocket(SOCKET s) {
    const int fd = descriptorOf(s);
    if (fd < 0) return fail(WSAENOTSOCK);
    // Cleared while the number still belongs to this socket. After close() another thread could be
    // given the same descriptor, and clearing then would wipe the state of its connect.
    setConnectState(fd, ConnectState::None);
    // Linux releases the descriptor even when close() reports EINTR, so this counts as success;
    // trying again could close a descriptor another thread has just opened.
    if (::close(fd) != 0 && errno != EINTR) return failFromErrno();
    return 0;
}

int ioctlsocket(SOCKET s, LONG cmd, ULONG* argp) {
    const int fd = descriptorOf(s);
    if (fd < 0) return fail(WSAENOTSOCK);
    if (argp == nullptr) return fail(WSAEFAULT);
    if (cmd == static_cast<LONG>(FIONBIO)) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags == -1) return failFromErrno();
        // Changes only O_NONBLOCK and carries the other status flags over, since F_SETFL sets them
        // as a group.
        const int wanted = *argp != 0 ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
        if (::fcntl(fd, F_SETFL, wanted) == -1) return failFromErrno();
        return 0;
    }
    if (cmd == static_cast<LONG>(FIONREAD)) {
        // The kernel writes an int, so it gets one of its own and the result is converted into
        // *argp.
        int waiting = 0;
        if (::ioctl(fd, FIONREAD, &waiting) == -1) return failFromErrno();
        *argp = static_cast<ULONG>(waiting);
        return 0;
    }
    return fail(WSAEINVAL);
}

namespace winsock {

void fd_set::add(SOCKET s) {
    // A socket is held at most once, which lets remove() stop at its first match. A duplicate, or
    // a socket too many, is dropped without an error.
    if (contains(s) || fd_count >= kFdSetSize) return;
    fd_array[fd_count++] = s;
}

void fd_set::remove(SOCKET s) {
    for (unsigned i = 0; i < fd_count; ++i) {
        if (fd_array[i] == s) {
            // Closes the gap and keeps the order: with 4 sockets and i = 1, the 2 after it move
            // down one place. For the last entry the length is 0.
            std::memmove(&fd_array[i], &fd_array[i + 1], (fd_count - i - 1) * sizeof(SOCKET));
            --fd_count;
            return;
        }
    }
}

bool fd_set::contains(SOCKET s) const {
    // Slots from fd_count on may hold old values, which zero() and remove() leave behind, so they
    // must not be compared.
    for (unsigned i = 0; i < fd_count; ++i) {
        if (fd_array[i] == s) return true;
    }
    return false;
}

SOCKET socket(int af, int type, int protocol) {
    if (!startedUp()) {
        // fail() returns SOCKET_ERROR, an int, so functions that return a SOCKET call it for the
        // error number and give INVALID_SOCKET themselves.
        fail(WSANOTINITIALISED);
        return INVALID_SOCKET;
    }
    if (af != AF_INET) {
        fail(WSAEAFNOSUPPORT);
        return INVALID_SOCKET;
    }
    const int fd = ::socket(af, type | SOCK_CLOEXEC, protocol);
    if (fd < 0) {
        failFromErrno();
        return INVALID_SOCKET;
    }
    setConnectState(fd, ConnectState::None);  // forget whatever an earlier socket left there
    return static_cast<SOCKET>(fd);
}

int bind(SOCKET s, const sockaddr* name, int namelen) {
    const int fd = descriptorOf(s);
    if (fd < 0) return fail(WSAENOTSOCK);
    if (name == nullptr || namelen < 0) return fail(WSAEFAULT);
    if (::bind(fd, name, static_cast<socklen_t>(namelen)) != 0) return failFromErrno();
    return 0;
}

int connect(SOCKET s, const sockaddr* name, int namelen) {
    const int fd = descriptorOf(s);
    if (fd < 0) return fail(WSAENOTSOCK);
    if (name == nullptr || namelen < 0) return fail(WSAEFAULT);
    // Checked before the system call, so a refused attempt sends nothing and leaves the connect
    // state as it was.
    if (refusedDestination(name, namelen)) return fail(WSAEACCES);
    if (::connect(fd, name, static_cast<socklen_t>(namelen)) == 0) return 0;
    if (errno == EINPROGRESS) {
        if (!isNonBlocking(fd)) return fail(WSAETIMEDOUT);  // a blocking connect ran out of SO_SNDTIMEO
        // select() depends on this mark: while it is Pending, poll() is asked only for POLLOUT,
        // and the outcome is settled there as None or Failed. A connect that succeeds or fails at
        // once does not get it.
        setConnectState(fd, ConnectState::Pending);
        return fail(WSAEWOULDBLOCK);
    }
    return failFromErrno();
}

int listen(SOCKET s, int backlog) {
    const int fd = descriptorOf(s);
    if (fd < 0) return fail(WSAENOTSOCK);
    if (::listen(fd, backlog) != 0) return failFromErrno();
    return 0;
}

SOCKET accept(SOCKET s, sockaddr* addr, int* addrlen) {
    const int fd = descriptorOf(s);
    if (fd < 0) {
        fail(WSAENOTSOCK);
        return INVALID_SOCKET;
    }
    if (addr != nullptr && (addrlen == nullptr || *addrlen < 0)) {
        fail(WSAEFAULT);
        return INVALID_SOCKET;
    }
    socklen_t length = addr != nullptr ? static_cast<socklen_t>(*addrlen) : 0;
    int accepted;
    do {
        accepted = ::accept4(fd, addr, addr != nullptr ? &length : nullptr, SOCK_CLOEXEC);
    } while (accepted < 0 && errno == ECONNABORTED);  // the platform skips connections reset before accept
    if (accepted < 0) {
        // SO_RCVTIMEO limits accept() too, so a blocking listener that runs out of time reports
        // WSAETIMEDOUT, and a non-blocking one with nothing waiting reports WSAEWOULDBLOCK.
        failTransfer(fd);
        return INVALID_SOCKET;
    }
    if (addr != nullptr) *addrlen = static_cast<int>(length);
    setConnectState(accepted, ConnectState::None);
    return static_cast<SOCKET>(accepted);
}

int shutdown(SOCKET s, int how) {
    const int fd = descriptorOf(s);
    if (fd < 0) return fail(WSAENOTSOCK);
    // The three directions are 0, 1 and 2, the same as SHUT_RD, SHUT_WR and SHUT_RDWR, so `how`
    // passes through unchanged.
    if (how != SD_RECEIVE && how != SD_SEND && how != SD_BOTH) return fail(WSAEINVAL);
    if (::shutdown(fd, how) != 0) return failFromErrno();
    return 0;
}

int send(SOCKET s, const char* buf, int len, int flags) {
    // The null address selects the ::send() branch in sendto(), for a socket that already has a
    // peer.
    return sendto(s, buf, len, flags, nullptr, 0);
}

int sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen) {
    const int fd = descriptorOf(s);
    if (fd < 0) return fail(WSAENOTSOCK);
    if (len < 0 || (buf == nullptr && len > 0) || (to != nullptr && tolen < 0)) return fail(WSAEFAULT);
    if (refusedDestination(to, tolen)) return fail(WSAEACCES);
    ssize_t sent;
    do {
        // MSG_NOSIGNAL turns a write to a dropped connection into a plain EPIPE, which is reported
        // as WSAECONNRESET. Repeating after EINTR does not send data twice: a call interrupted
        // after some bytes returns their count instead.
        sent = to != nullptr ? ::sendto(fd, buf, static_cast<size_t>(len), flags | MSG_NOSIGNAL, to,
                                        static_cast<socklen_t>(tolen))
                             : ::send(fd, buf, static_cast<size_t>(len), flags | MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) return failTransfer(fd);
    return static_cast<int>(sent);
}

int recv(SOCKET s, char* buf, int len, int flags) { return receive(s, buf, len, flags, nullptr, nullptr); }

int recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen) {
    return receive(s, buf, len, flags, from, fromlen);
}

int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen) {
    const int fd = descriptorOf(s);
    if (fd < 0) return fail(WSAENOTSOCK);
    if (optval == nullptr || optlen < 0) return fail(WSAEFAULT);
    if (level == SOL_SOCKET && (optname == SO_RCVTIMEO || optname == SO_SNDTIMEO)) {
        // The platform takes milliseconds in a DWORD; POSIX a timeval. 0 waits without limit on both.
        if (optlen < static_cast<int>(sizeof(DWORD))) return fail(WSAEFAULT);
        DWORD ms = 0;
        std::memcpy(&ms, optval, sizeof ms);
        // 2500 ms becomes 2 s and 500000 us; the split keeps tv_usec below 1000000, as the kernel
        // requires.
        const timeval limit{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
        if (::setsockopt(fd, level, optname, &limit, sizeof limit) != 0) return failFromErrno();
        return 0;
    }
    if (::setsockopt(fd, level, optname, optval, static_cast<socklen_t>(optlen)) != 0) return failFromErrno();
    return 0;
}

int getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen) {
    const int fd = descriptorOf(s);
    if (fd < 0) return fail(WSAENOTSOCK);
    if (optval == nullptr || optlen == nullptr || *optlen < 0) return fail(WSAEFAULT);
    if (level == SOL_SOCKET && (optname == SO_RCVTIMEO || optname == SO_SNDTIMEO)) {
        if (*optlen < static_cast<int>(sizeof(DWORD))) return fail(WSAEFAULT);
        timeval limit{};
        socklen_t length = sizeof limit;
        if (::getsockopt(fd, level, optname, &limit, &length) != 0) return failFromErrno();
        // The reverse of setsockopt(): 2 s and 500000 us give 2500. Anything below a millisecond
        // is cut off.
        const auto ms = static_cast<DWORD>(limit.tv_sec * 1000 + limit.tv_usec / 1000);
        std::memcpy(optval, &ms, sizeof ms);
        *optlen = sizeof ms;
        return 0;
    }
    socklen_t length = static_cast<socklen_t>(*optlen);
    if (::getsockopt(fd, level, optname, optval, &length) != 0) return failFromErrno();
    *optlen = static_cast<int>(length);
    if (level == SOL_SOCKET && optname == SO_ERROR && length >= sizeof(int)) {
        // A pending error is reported as the platform's number (10061 for a refused connect).
        int error = 0;
        std::memcpy(&error, optval, sizeof error);
        // Reading SO_ERROR clears it in the kernel, so this converted number is the only report
        // the caller gets. 0, no pending error, stays 0.
        error = platform::net::winsockErrorFromErrno(error);
        std::memcpy(optval, &error, sizeof error);
    }
    return 0;
}

int getpeername(SOCKET s, sockaddr* name, int* namelen) { return queryAddress(::getpeername, s, name, namelen); }

int getsockname(SOCKET s, sockaddr* name, int* namelen) { return queryAddress(::getsockname, s, name, namelen); }

}  // namespace winsock
