#include "platform/net/HostLookup.h"

#include "SocketTestSupport.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace {

using namespace nettest;
using platform::net::HostLookup;
using platform::net::ScopedHostResolver;

std::vector<std::string> addressesOf(const hostent* entry) {
    std::vector<std::string> texts;
    for (int i = 0; entry != nullptr && entry->h_addr_list[i] != nullptr; ++i) {
        in_addr a{};
        std::memcpy(&a, entry->h_addr_list[i], sizeof a);
        texts.push_back(inet_ntoa(a));
    }
    return texts;
}

class HostNames : public SocketTest {};

TEST_F(HostNames, TheResolverAnswersInItsOwnOrder) {
    const struct {
        const char* name;
        std::vector<std::string> addresses;
    } cases[] = {
        {"loopback only", {"127.0.0.1"}},
        {"a second address after loopback", {"127.0.0.1", "192.168.1.20"}},
        {"a second address before loopback", {"192.168.1.20", "127.0.0.1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedHostResolver resolver(platform::net::fixedHostResolver(c.addresses));
        const hostent* entry = winsock::gethostbyname("workstation");
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->h_name, "workstation");
        EXPECT_EQ(entry->h_addrtype, AF_INET);
        EXPECT_EQ(entry->h_length, 4);
        EXPECT_EQ(addressesOf(entry), c.addresses);
    }
}

TEST_F(HostNames, AnUnknownNameIsNotFound) {
    ScopedHostResolver resolver(platform::net::fixedHostResolver({}));
    EXPECT_EQ(winsock::gethostbyname("nowhere"), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
}

TEST_F(HostNames, DottedAddressesAnswerThemselves) {
    int asked = 0;
    ScopedHostResolver resolver([&](const std::string&) {
        ++asked;
        return HostLookup{WSAHOST_NOT_FOUND, {}, {}};
    });
    EXPECT_EQ(addressesOf(winsock::gethostbyname("127.0.0.2")), std::vector<std::string>{"127.0.0.2"});
    EXPECT_EQ(asked, 0);
}

TEST_F(HostNames, AnEmptyNameLooksUpTheWorkstation) {
    std::string asked;
    ScopedHostResolver resolver(
        [&](const std::string& name) {
            asked = name;
            return HostLookup{0, {}, {inet_addr("127.0.0.1")}};
        },
        "lantrix-test-host");
    char name[256];
    ASSERT_EQ(winsock::gethostname(name, sizeof name), 0);
    EXPECT_STREQ(name, "lantrix-test-host");
    ASSERT_NE(winsock::gethostbyname(""), nullptr);
    EXPECT_EQ(asked, "lantrix-test-host");
}

TEST_F(HostNames, AHostNameThatDoesNotFitIsAFault) {
    ScopedHostResolver resolver(platform::net::fixedHostResolver({}), "lantrix-test-host");
    char name[8];
    EXPECT_EQ(winsock::gethostname(name, sizeof name), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
}

TEST_F(HostNames, TheSystemResolverAsksNoNameServerWhileTesting) {
    EXPECT_EQ(addressesOf(winsock::gethostbyname("localhost")), std::vector<std::string>{"127.0.0.1"});
    EXPECT_EQ(winsock::gethostbyname("devices.example.com"), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
}

TEST_F(HostNames, EveryThreadKeepsItsOwnAnswer) {
    ScopedHostResolver resolver([](const std::string& name) {
        return HostLookup{0, {}, {inet_addr(name == "first" ? "127.0.0.1" : "127.0.0.2")}};
    });
    std::atomic<int> mismatches{0};
    auto lookUp = [&](const char* name, const char* expected) {
        for (int i = 0; i < 200; ++i) {
            const hostent* entry = winsock::gethostbyname(name);
            if (entry == nullptr || addressesOf(entry) != std::vector<std::string>{expected}) ++mismatches;
        }
    };
    std::thread other(lookUp, "second", "127.0.0.2");
    lookUp("first", "127.0.0.1");
    other.join();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
