// A loopback port that is free at this moment, for tests and benchmarks that start a peer on it
// or need one where nothing listens.
//
// The system picks a port for a socket bound to port 0 on 127.0.0.1; the socket is closed again
// at once, so the port is free (as long as nobody takes it meanwhile, which the system's way of
// handing out ports makes unlikely for a while).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace platform::testing {

// `type`: SOCK_DGRAM for a UDP port, SOCK_STREAM for a TCP one (where nothing listens: a
// connection to it is refused). 0 when the system gives none.
inline std::uint16_t freeLoopbackPort(int type = SOCK_DGRAM) {
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof where;
    const bool found = ::bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&where), &length) == 0;
    ::close(fd);
    return found ? ntohs(where.sin_port) : 0;
}

}  // namespace platform::testing
