// The network test with an injected resolver: loopback-only workstations are not on a network.
#include <gtest/gtest.h>

#include "core/modNetworkStatus.h"
#include "platform/net/HostLookup.h"
#include "platform/net/Winsock.h"

namespace lantrix {
namespace {

using platform::net::fixedHostResolver;
using platform::net::ScopedHostResolver;

struct AddressCase {
    const char* name;
    std::vector<std::string> addresses;  // what the workstation's name resolves to
    bool alive;
};

class NetworkTest : public ::testing::TestWithParam<AddressCase> {};

// 192.0.2.0/24 is reserved for documentation: the test only resolves it, nothing is sent.
TEST_P(NetworkTest, NeedsAnAddressOutsideLoopback) {
    ScopedHostResolver resolver(fixedHostResolver(GetParam().addresses), "workstation");
    EXPECT_EQ(NetworkIsAlive(), GetParam().alive);
    EXPECT_EQ(platform::net::startupCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NetworkTest,
    ::testing::Values(AddressCase{"LoopbackOnly", {"127.0.0.1"}, false},
                      AddressCase{"EveryLoopbackAddressCounts", {"127.0.0.1", "127.0.1.1", "127.255.255.254"}, false},
                      AddressCase{"SecondAddressAfterLoopback", {"127.0.0.1", "192.0.2.10"}, true},
                      AddressCase{"SecondAddressBeforeLoopback", {"192.0.2.10", "127.0.1.1"}, true},
                      AddressCase{"NameDoesNotResolve", {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NetworkTest, ManyCallsLeaveNoStartUpOpen) {
    ScopedHostResolver resolver(fixedHostResolver({"127.0.0.1", "192.0.2.10"}), "workstation");
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(NetworkIsAlive());
    EXPECT_EQ(platform::net::startupCount(), 0);
}

// The test ends only its own start-up: another user of sockets keeps its own.
TEST(NetworkTest, LeavesOtherStartUpsOpen) {
    WSADATA data;
    ASSERT_EQ(WSAStartup(0x0101, &data), 0);
    ScopedHostResolver resolver(fixedHostResolver({"127.0.0.1"}), "workstation");
    EXPECT_FALSE(NetworkIsAlive());
    EXPECT_EQ(platform::net::startupCount(), 1);
    EXPECT_EQ(WSACleanup(), 0);
}

TEST(NetworkTest, SocketsInitializeAsksForVersionOneOne) {
    EXPECT_TRUE(SocketsInitialize());
    EXPECT_EQ(platform::net::startupCount(), 1);
    SocketsCleanup();
    EXPECT_EQ(platform::net::startupCount(), 0);
}

TEST(NetworkTest, BytesOfAVersionWord) {
    EXPECT_EQ(LowByteOf(0x0201), 1);
    EXPECT_EQ(HighByteOf(0x0201), 2);
    EXPECT_EQ(HighByteOf(0xFFFF), 255);
    EXPECT_EQ(LowByteOf(0), 0);
}

}  // namespace
}  // namespace lantrix
