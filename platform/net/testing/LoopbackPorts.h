// Loopback ports for tests and benchmarks, of two kinds, each held by an object for as long as the
// test needs it. A port that the system picked for a socket which is then closed again is free
// for anyone: another test's peer (ctest runs many at once in one network namespace) can take it
// before the test uses it, and a test of "nothing listens" then talks to someone else's server.
//
//   HeldPort nobody;                      // TCP on 127.0.0.1: a connection to it is refused
//   HeldPort taken(SOCK_DGRAM);           // UDP on 127.0.0.1: a receiver cannot bind it
//   ReservedPort trapPort(SOCK_DGRAM);    // for a peer that binds it later (snmpd, a receiver)
//
// HeldPort keeps a socket bound to the port that never listens (TCP) or reads (UDP). Nobody else
// can bind the port meanwhile: a second socket may share a bound port only when both ask for it
// with SO_REUSEADDR (or SO_REUSEPORT), and this one asks for neither; the system hands out no
// bound port to a bind to port 0 or as the local end of a connection.
//
// ReservedPort is for a peer that binds the port itself, so no socket of the test may hold it.
// It comes from outside the system's ephemeral range (net.ipv4.ip_local_port_range), where the
// system never picks a port by itself, and is claimed under a name in the network namespace's
// abstract socket space ("lantrix-test-port-<n>"), so no other test of any build picks it while
// the object lives. It was free when picked.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace platform::testing {

class HeldPort {
public:
    // `type`: SOCK_STREAM or SOCK_DGRAM; `address`: the loopback address the test sends to.
    explicit HeldPort(int type = SOCK_STREAM, const char* address = "127.0.0.1") {
        fd_ = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        socklen_t length = sizeof where;
        if (fd_ < 0 || ::inet_pton(AF_INET, address, &where.sin_addr) != 1 ||
            ::bind(fd_, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&where), &length) != 0) {
            const int error = errno;
            if (fd_ >= 0) ::close(fd_);
            throw std::runtime_error(std::string("cannot hold a port on ") + address + ": " +
                                     std::strerror(error));
        }
        port_ = ntohs(where.sin_port);
    }
    ~HeldPort() { ::close(fd_); }
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;

    std::uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

class ReservedPort {
public:
    // `type`: the kind of socket the peer binds (SOCK_DGRAM or SOCK_STREAM) on 127.0.0.1;
    // `count`: how many consecutive ports, from port() up, for a peer that takes a next one.
    explicit ReservedPort(int type, int count = 1) {
        const auto [first, last] = portsOutsideTheEphemeralRange();
        std::mt19937 random(std::random_device{}());
        std::uniform_int_distribution<int> pick(first, last - count + 1);
        for (int attempt = 0; attempt < 1000; ++attempt) {
            const int candidate = pick(random);
            if (claim(candidate, count) && freeNow(type, candidate, count)) {
                port_ = static_cast<std::uint16_t>(candidate);
                return;
            }
            release();
        }
        throw std::runtime_error("no loopback port to reserve");
    }
    ~ReservedPort() { release(); }
    ReservedPort(const ReservedPort&) = delete;
    ReservedPort& operator=(const ReservedPort&) = delete;

    std::uint16_t port() const { return port_; }

    // The ports the system picks by itself, "first last" (Linux's default when unreadable).
    static std::pair<int, int> ephemeralRange() {
        std::ifstream file("/proc/sys/net/ipv4/ip_local_port_range");
        int first = 0;
        int last = 0;
        if (file >> first >> last && 0 < first && first <= last && last <= 65535) return {first, last};
        return {32768, 60999};
    }

private:
    // The larger stretch of unprivileged ports below or above the ephemeral range, leaving the
    // lowest ones (where services of the machine live) alone. The whole range when the system
    // picks from nearly all of them.
    static std::pair<int, int> portsOutsideTheEphemeralRange() {
        const auto [first, last] = ephemeralRange();
        const std::pair<int, int> below{std::max(1024, first / 2), first - 1};
        const std::pair<int, int> above{last + 1, 65535};
        const auto size = [](const std::pair<int, int>& range) { return range.second - range.first + 1; };
        const std::pair<int, int>& larger = size(below) >= size(above) ? below : above;
        return size(larger) >= 1000 ? larger : std::pair<int, int>{1024, 65535};
    }

    bool claim(int first, int count) {
        for (int port = first; port < first + count; ++port) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0) return false;
            claims_.push_back(fd);
            sockaddr_un name{};
            name.sun_family = AF_UNIX;
            // An abstract name begins with a NUL byte and goes with the network namespace.
            const int length =
                std::snprintf(name.sun_path + 1, sizeof name.sun_path - 1, "lantrix-test-port-%d", port);
            const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 +
                                                     static_cast<std::size_t>(length));
            if (::bind(fd, reinterpret_cast<const sockaddr*>(&name), size) != 0) return false;
        }
        return true;
    }

    static bool freeNow(int type, int first, int count) {
        for (int port = first; port < first + count; ++port) {
            const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
            sockaddr_in where{};
            where.sin_family = AF_INET;
            where.sin_port = htons(static_cast<std::uint16_t>(port));
            where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool bound =
                fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0;
            if (fd >= 0) ::close(fd);
            if (!bound) return false;
        }
        return true;
    }

    void release() {
        for (const int fd : claims_) ::close(fd);
        claims_.clear();
    }

    std::vector<int> claims_;
    std::uint16_t port_ = 0;
};

}  // namespace platform::testing
