#include "SocketTestSupport.h"

namespace {

using namespace nettest;

TEST(LoopbackGuard, IsOnWhileTestsRun) {
    // lantrix_add_test sets LANTRIX_TESTING for every test.
    if (std::getenv("LANTRIX_TESTING") == nullptr) GTEST_SKIP() << "run outside ctest";
    EXPECT_TRUE(platform::net::loopbackOnly());
    platform::net::setLoopbackOnly(false);
    EXPECT_FALSE(platform::net::loopbackOnly());
    platform::net::setLoopbackOnly(std::nullopt);
    EXPECT_TRUE(platform::net::loopbackOnly());
}

struct Destination {
    const char* name;
    const char* address;
    int type;
    bool allowed;
};

class LoopbackOnlyDestinations : public SocketTest, public ::testing::WithParamInterface<Destination> {};

// A refused destination fails before anything is sent: the predicate is checked first, so a
// broken guard stops the test instead of sending a packet.
TEST_P(LoopbackOnlyDestinations, OutsideLoopbackAreRefused) {
    const auto& d = GetParam();
    const auto target = address(d.address, 9);
    ASSERT_EQ(platform::net::destinationAllowed(target.sin_addr.s_addr), d.allowed);
    if (d.allowed) return;
    const SOCKET s = own(winsock::socket(AF_INET, d.type, 0));
    ASSERT_EQ(setNonBlocking(s, true), 0);
    const BOOL on = TRUE;
    winsock::setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on);
    const int result = d.type == SOCK_STREAM ? winsock::connect(s, asSockaddr(target), sizeof target)
                                             : winsock::sendto(s, "x", 1, 0, asSockaddr(target), sizeof target);
    EXPECT_EQ(result, SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEACCES);
    if (d.type == SOCK_DGRAM) {
        EXPECT_EQ(winsock::connect(s, asSockaddr(target), sizeof target), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAEACCES);
    }
}

INSTANTIATE_TEST_SUITE_P(Destinations, LoopbackOnlyDestinations,
    ::testing::Values(
        Destination{"PrivateNetworkTcp", "10.0.0.1", SOCK_STREAM, false},
        Destination{"PublicServerTcp", "8.8.8.8", SOCK_STREAM, false},
        Destination{"PublicServerUdp", "8.8.8.8", SOCK_DGRAM, false},
        Destination{"PrivateNetworkUdp", "10.0.0.1", SOCK_DGRAM, false},
        Destination{"LimitedBroadcast", "255.255.255.255", SOCK_DGRAM, false},
        Destination{"AnyAddress", "0.0.0.0", SOCK_STREAM, false},
        Destination{"Loopback", "127.0.0.1", SOCK_STREAM, true},
        Destination{"OtherLoopback", "127.0.0.2", SOCK_STREAM, true},
        Destination{"LoopbackBroadcast", "127.255.255.255", SOCK_DGRAM, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SocketTest, LoopbackBroadcastIsAllowedWhileTesting) {
    const SOCKET s = own(boundSocket(SOCK_DGRAM));
    const BOOL on = TRUE;
    ASSERT_EQ(winsock::setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on), 0);
    const auto target = address("127.255.255.255", closedPort());
    EXPECT_EQ(winsock::sendto(s, "x", 1, 0, asSockaddr(target), sizeof target), 1);
}

}  // namespace
