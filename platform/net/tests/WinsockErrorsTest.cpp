/*
 * Checks how errno values and resolver codes turn into Winsock error numbers, and how those
 * numbers turn into message texts. The errno cases sit in a table that runs through one
 * parameterised test; the other two tests compare directly. No test here starts the socket layer.
 */
#include "platform/net/WinsockErrors.h"

#include <gtest/gtest.h>
#include <netdb.h>

#include <cerrno>

namespace {

// The name becomes the end of the test's name, so it must be unique in the table and hold only
// letters, digits or underscores.
struct ErrnoCase {
    const char* name;
    int error;
    int winsock;
};

class ErrnoMapping : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(ErrnoMapping, GivesThePlatformsNumber) {
    EXPECT_EQ(platform::net::winsockErrorFromErrno(GetParam().error), GetParam().winsock);
}

// Expected values are plain numbers, so a wrong constant in a header cannot hide a wrong mapping.
// EPIPE and ECONNRESET share 10054.
INSTANTIATE_TEST_SUITE_P(Errors, ErrnoMapping,
    ::testing::Values(
        ErrnoCase{"Refused", ECONNREFUSED, 10061},
        ErrnoCase{"TimedOut", ETIMEDOUT, 10060},
        ErrnoCase{"NetworkUnreachable", ENETUNREACH, 10051},
        ErrnoCase{"HostUnreachable", EHOSTUNREACH, 10065},
        ErrnoCase{"Reset", ECONNRESET, 10054},
        ErrnoCase{"BrokenPipeIsAReset", EPIPE, 10054},
        ErrnoCase{"AddressInUse", EADDRINUSE, 10048},
        ErrnoCase{"WouldBlock", EAGAIN, 10035},
        ErrnoCase{"InProgress", EINPROGRESS, 10036},
        ErrnoCase{"AlreadyConnecting", EALREADY, 10037},
        ErrnoCase{"BadDescriptorIsNotASocket", EBADF, 10038},
        ErrnoCase{"MessageTooLong", EMSGSIZE, 10040},
        ErrnoCase{"BroadcastWithoutPermission", EACCES, 10013},
        ErrnoCase{"NotConnected", ENOTCONN, 10057},
        ErrnoCase{"NoError", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WinsockErrors, ResolverFailuresBecomeHostErrors) {
    EXPECT_EQ(platform::net::winsockErrorFromResolver(EAI_NONAME, 0), WSAHOST_NOT_FOUND);
    EXPECT_EQ(platform::net::winsockErrorFromResolver(EAI_AGAIN, 0), WSATRY_AGAIN);
    EXPECT_EQ(platform::net::winsockErrorFromResolver(EAI_FAIL, 0), WSANO_RECOVERY);
    // EAI_SYSTEM means the reason is in errno, so here the second argument decides the result.
    EXPECT_EQ(platform::net::winsockErrorFromResolver(EAI_SYSTEM, ECONNREFUSED), WSAECONNREFUSED);
}

TEST(WinsockErrors, DescriptionsAreTheControlsTexts) {
    EXPECT_EQ(platform::net::winsockErrorDescription(10061), "Connection is forcefully rejected.");
    EXPECT_EQ(platform::net::winsockErrorDescription(10054), "The connection is reset by remote side.");
    EXPECT_EQ(platform::net::winsockErrorDescription(10060), "Connection timed out.");
    EXPECT_EQ(platform::net::winsockErrorDescription(11001), "Authoritative answer: Host not found.");
    // A number without a text of its own is named in the fallback.
    EXPECT_EQ(platform::net::winsockErrorDescription(4242), "Unknown error 4242.");
}

}  // namespace
