/*
 * Checks version negotiation, the counting of start-ups and the last error kept per thread. The
 * start-up count is shared by the whole process, and several tests expect it to be zero, so each
 * successful start-up is paired with a cleanup. The tests call WSAStartup themselves, since the
 * SocketTest fixture would already have raised the count.
 */
#include "SocketTestSupport.h"

#include <thread>

namespace {

struct VersionCase {
    const char* name;
    WORD requested;
    int result;
    WORD granted;
};

class WinsockVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(WinsockVersion, GrantsAtMostVersionOneOne) {
    const auto& c = GetParam();
    WSADATA data;
    ASSERT_EQ(WSAStartup(c.requested, &data), c.result);
    // A refused start-up is not counted, so no cleanup is due and the granted version is not
    // checked.
    if (c.result != 0) {
        EXPECT_EQ(platform::net::startupCount(), 0);
        return;
    }
    EXPECT_EQ(data.wVersion, c.granted);
    EXPECT_EQ(data.wHighVersion, 0x0101);
    EXPECT_GT(data.iMaxSockets, 0);
    EXPECT_GT(data.iMaxUdpDg, 512);
    EXPECT_EQ(WSACleanup(), 0);
}

// The low byte is the major version: 0x0001 asks for 1.0 and 0x0100 for 0.1. The highest version
// reported stays 0x0101 even when 1.0 is granted.
INSTANTIATE_TEST_SUITE_P(Requests, WinsockVersion,
    ::testing::Values(
        VersionCase{"OneOne", 0x0101, 0, 0x0101},
        VersionCase{"TwoTwoIsAnsweredWithOneOne", 0x0202, 0, 0x0101},
        VersionCase{"OneZeroIsGrantedAsAsked", 0x0001, 0, 0x0001},
        VersionCase{"MajorZeroIsRefused", 0x0100, WSAVERNOTSUPPORTED, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The main program's start-up test reads the major version from the low byte and the minor one
// from the high byte, and wants a socket count above zero.
TEST(WinsockStartup, AnswerPassesTheProgramsVersionCheck) {
    WSADATA data;
    ASSERT_EQ(WSAStartup(0x0101, &data), 0);
    EXPECT_EQ(LOBYTE(data.wVersion), 1);
    EXPECT_EQ(HIBYTE(data.wVersion), 1);
    EXPECT_GT(data.iMaxSockets, 0);
    WSACleanup();
}

TEST(WinsockStartup, MissingDataIsAFault) {
    EXPECT_EQ(WSAStartup(0x0101, nullptr), WSAEFAULT);
    EXPECT_EQ(platform::net::startupCount(), 0);
}

TEST(WinsockStartup, EveryStartupNeedsItsOwnCleanup) {
    WSADATA data;
    ASSERT_EQ(WSAStartup(0x0101, &data), 0);
    ASSERT_EQ(WSAStartup(0x0101, &data), 0);
    EXPECT_EQ(platform::net::startupCount(), 2);
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(WSACleanup(), 0);
    // Two start-ups allow two cleanups (2, 1, 0); the third finds nothing to end.
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_EQ(platform::net::startupCount(), 0);
}

TEST(WinsockStartup, SocketsAndLookupsNeedAStartup) {
    EXPECT_EQ(winsock::socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    // Cleared so that the next check sees the lookup's own error, not the one socket left.
    WSASetLastError(0);
    EXPECT_EQ(winsock::gethostbyname("localhost"), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

TEST(WinsockStartup, LastErrorBelongsToTheThread) {
    WSASetLastError(WSAECONNREFUSED);
    int seenByOther = -1;
    std::thread other([&] {
        seenByOther = WSAGetLastError();
        WSASetLastError(WSAETIMEDOUT);
    });
    // Joining first makes seenByOther safe to read and puts the other thread's WSASetLastError
    // before the final check.
    other.join();
    EXPECT_EQ(seenByOther, 0);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
}

}  // namespace
