// The test ports hold for as long as their objects live: a held TCP port refuses connections and
// nobody binds it, whatever options they ask for; reserved ports are never handed out twice and a
// peer can bind them.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/testing/LoopbackPorts.h"

namespace {

using platform::testing::HeldPort;
using platform::testing::ReservedPort;

// A socket closed when the test ends.
class Socket {
public:
    explicit Socket(int type) : fd_(::socket(AF_INET, type | SOCK_CLOEXEC, 0)) {}
    ~Socket() { ::close(fd_); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

sockaddr_in address(const char* dotted, std::uint16_t port) {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    ::inet_pton(AF_INET, dotted, &where.sin_addr);
    return where;
}

// bind's errno, or 0 when it binds.
int bindError(const Socket& s, const char* dotted, std::uint16_t port) {
    const sockaddr_in where = address(dotted, port);
    return ::bind(s.fd(), reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0 ? 0 : errno;
}

TEST(HeldPort, AConnectionToAHeldTcpPortIsRefused) {
    const HeldPort nobody;
    const Socket s(SOCK_STREAM);
    const sockaddr_in target = address("127.0.0.1", nobody.port());
    EXPECT_EQ(::connect(s.fd(), reinterpret_cast<const sockaddr*>(&target), sizeof target), -1);
    EXPECT_EQ(errno, ECONNREFUSED);
}

// Whoever wants the port while it is held: a server that asks to share it, on its address or on
// every address.
struct Taker {
    const char* name;
    int type;
    const char* address;
    int option;  // set to 1 before the bind; 0: none
};

void PrintTo(const Taker& taker, std::ostream* out) { *out << taker.name; }

class HeldPortTakers : public ::testing::TestWithParam<Taker> {};

TEST_P(HeldPortTakers, NobodyElseBindsAHeldPort) {
    const Taker& taker = GetParam();
    const HeldPort held(taker.type);
    const Socket s(taker.type);
    const int on = 1;
    if (taker.option != 0) {
        ASSERT_EQ(::setsockopt(s.fd(), SOL_SOCKET, taker.option, &on, sizeof on), 0);
    }
    EXPECT_EQ(bindError(s, taker.address, held.port()), EADDRINUSE);
}

INSTANTIATE_TEST_SUITE_P(
    Takers, HeldPortTakers,
    ::testing::Values(Taker{"Tcp", SOCK_STREAM, "127.0.0.1", 0},
                      Taker{"TcpReuseAddress", SOCK_STREAM, "127.0.0.1", SO_REUSEADDR},
                      Taker{"TcpReusePort", SOCK_STREAM, "127.0.0.1", SO_REUSEPORT},
                      Taker{"TcpEveryAddressReuseAddress", SOCK_STREAM, "0.0.0.0", SO_REUSEADDR},
                      Taker{"Udp", SOCK_DGRAM, "127.0.0.1", 0},
                      Taker{"UdpReuseAddress", SOCK_DGRAM, "127.0.0.1", SO_REUSEADDR},
                      Taker{"UdpReusePort", SOCK_DGRAM, "127.0.0.1", SO_REUSEPORT},
                      Taker{"UdpEveryAddressReuseAddress", SOCK_DGRAM, "0.0.0.0", SO_REUSEADDR}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HeldPort, AHeldPortOnAnotherLoopbackAddressIsHeldThere) {
    const HeldPort held(SOCK_STREAM, "127.0.0.2");
    const Socket s(SOCK_STREAM);
    const sockaddr_in target = address("127.0.0.2", held.port());
    EXPECT_EQ(::connect(s.fd(), reinterpret_cast<const sockaddr*>(&target), sizeof target), -1);
    EXPECT_EQ(errno, ECONNREFUSED);
}

// Many reservations at once, as tests running side by side make them: no port twice, none where
// the system picks ports by itself, and each free for its peer.
TEST(ReservedPort, PortsHeldAtOnceAreDistinctOutsideTheEphemeralRangeAndFreeForTheirPeer) {
    const auto [first, last] = ReservedPort::ephemeralRange();
    std::vector<std::pair<int, std::unique_ptr<ReservedPort>>> reserved;  // of a type each
    std::set<int> ports;
    for (int i = 0; i < 200; ++i) {
        const int type = i % 2 == 0 ? SOCK_DGRAM : SOCK_STREAM;
        reserved.emplace_back(type, std::make_unique<ReservedPort>(type, 2));
        const int port = reserved.back().second->port();
        EXPECT_TRUE(port + 1 < first || port > last) << port;
        EXPECT_TRUE(ports.insert(port).second) << port << " twice";
        EXPECT_TRUE(ports.insert(port + 1).second) << port + 1 << " twice";
    }
    for (const auto& [type, port] : reserved) {
        const Socket peer(type);
        const Socket next(type);
        EXPECT_EQ(bindError(peer, "127.0.0.1", port->port()), 0);
        EXPECT_EQ(bindError(next, "127.0.0.1", static_cast<std::uint16_t>(port->port() + 1)), 0);
    }
}

}  // namespace
