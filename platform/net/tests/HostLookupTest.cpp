/*
 * Checks how host names turn into addresses through winsock::gethostbyname() and gethostname(),
 * with the network replaced by fixed data. Some tests install a ScopedHostResolver, which then
 * answers in place of the built-in rules, optionally together with a host name. Others install a
 * ScopedInterfaceSource and set a host name override, so that the workstation's own name is worked
 * out from made-up interfaces. The override is process-wide state that no scoped object restores,
 * so each test that sets it clears it again. Results are compared as lists of dotted texts, in
 * order.
 */
#include "platform/net/HostLookup.h"

#include "SocketTestSupport.h"
#include "platform/net/IpHelper.h"
#include "platform/net/testing/InterfaceUp.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace {

using namespace nettest;
using platform::net::HostLookup;
using platform::net::NetworkInterface;
using platform::net::ScopedHostResolver;
using platform::testing::interfaceUp;

// Turns an answer into dotted texts, in the order of its null-terminated address list. A null
// entry gives an empty list, so a failed look-up shows up as a mismatch and not as a crash.
std::vector<std::string> addressesOf(const hostent* entry) {
    std::vector<std::string> texts;
    for (int i = 0; entry != nullptr && entry->h_addr_list[i] != nullptr; ++i) {
        in_addr a{};
        // Copied out bytewise because the list holds char pointers, which promise no alignment for
        // an in_addr.
        std::memcpy(&a, entry->h_addr_list[i], sizeof a);
        // inet_ntoa() reuses its buffer, so each text is copied into a string before the next
        // call.
        texts.push_back(inet_ntoa(a));
    }
    return texts;
}

class HostNames : public SocketTest {};

// The second and third cases hold the same two addresses in opposite order, so sorting them or
// moving loopback to one end would fail one of the two.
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
    // A fixed resolver with an empty address list stands for a name that does not exist.
    ScopedHostResolver resolver(platform::net::fixedHostResolver({}));
    EXPECT_EQ(winsock::gethostbyname("nowhere"), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
}

// The resolver would fail every question, so the right address together with a count of zero shows
// that the dotted text was parsed without asking it.
TEST_F(HostNames, DottedAddressesAnswerThemselves) {
    int asked = 0;
    ScopedHostResolver resolver([&](const std::string&) {
        ++asked;
        return HostLookup{WSAHOST_NOT_FOUND, {}, {}};
    });
    EXPECT_EQ(addressesOf(winsock::gethostbyname("127.0.0.2")), std::vector<std::string>{"127.0.0.2"});
    EXPECT_EQ(asked, 0);
}

// The resolver records the name it is asked for, which shows that "" was replaced by the installed
// host name before the question reached it.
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
    // "lantrix-test-host" needs 18 bytes with its terminator, so 8 are too few, and the call has
    // to fail with WSAEFAULT.
    char name[8];
    EXPECT_EQ(winsock::gethostname(name, sizeof name), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
}

// No resolver is installed, so the built-in look-up answers. "localhost" still works, while a name
// that would need a name server fails at once as not found.
TEST_F(HostNames, TheSystemResolverAsksNoNameServerWhileTesting) {
    EXPECT_EQ(addressesOf(winsock::gethostbyname("localhost")), std::vector<std::string>{"127.0.0.1"});
    EXPECT_EQ(winsock::gethostbyname("devices.example.com"), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
}

NetworkInterface down(NetworkInterface item) {
    item.adminUp = false;
    item.operStatus = IF_OPER_STATUS_DISCONNECTED;
    return item;
}

// Unlike down(), leaves adminUp set, so the link state alone has to disqualify the interface.
NetworkInterface withoutLink(NetworkInterface item) {
    item.operStatus = IF_OPER_STATUS_DISCONNECTED;
    return item;
}

// The workstation's own name is answered from its interfaces, as the desktop system does, and
// not from a hosts file that maps it to 127.0.1.1: no resolver is installed here.
TEST_F(HostNames, TheWorkstationsOwnNameGivesTheAddressesOfItsInterfacesThatAreUp) {
    const NetworkInterface lo = interfaceUp(1, "lo", {"127.0.0.1"}, IF_TYPE_SOFTWARE_LOOPBACK);
    const struct {
        const char* name;
        std::vector<NetworkInterface> interfaces;
        std::vector<std::string> addresses;
    } cases[] = {
        {"loopback alone", {lo}, {"127.0.0.1"}},
        {"an ethernet interface up", {lo, interfaceUp(2, "eth0", {"192.0.2.10"})}, {"192.0.2.10"}},
        {"every address of every interface up, in index order",
         {interfaceUp(3, "wlan0", {"198.51.100.7"}), lo, interfaceUp(2, "eth0", {"192.0.2.10", "192.0.2.11"})},
         {"192.0.2.10", "192.0.2.11", "198.51.100.7"}},
        {"an interface switched off", {lo, down(interfaceUp(2, "eth0", {"192.0.2.10"}))}, {"127.0.0.1"}},
        {"an interface without a link", {lo, withoutLink(interfaceUp(2, "eth0", {"192.0.2.10"}))}, {"127.0.0.1"}},
        {"an interface up without an IPv4 address", {lo, interfaceUp(2, "eth0", {})}, {"127.0.0.1"}},
        {"a loopback address on another interface", {lo, interfaceUp(2, "dummy0", {"127.0.1.1"})}, {"127.0.0.1"}},
        {"no interfaces at all", {}, {"127.0.0.1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::net::ScopedInterfaceSource source([&] { return c.interfaces; });
        platform::net::setHostNameOverride("Workstation.example.lan");
        // Four ways to ask for the same machine: the full name, the first label alone, another
        // letter case with a trailing dot, and the empty name.
        for (const char* asked : {"Workstation.example.lan", "workstation", "WORKSTATION.example.lan.", ""}) {
            SCOPED_TRACE(asked);
            EXPECT_EQ(addressesOf(winsock::gethostbyname(asked)), c.addresses);
        }
        // EXPECT checks do not leave the test, so this reset is reached after a mismatch too, and
        // the override does not leak into the next case or test.
        platform::net::setHostNameOverride({});
    }
}

TEST_F(HostNames, OtherNamesAreNotTheWorkstations) {
    platform::net::ScopedInterfaceSource source(
        [] { return std::vector<NetworkInterface>{interfaceUp(2, "eth0", {"192.0.2.10"})}; });
    platform::net::setHostNameOverride("workstation");
    for (const char* asked : {"workstation2", "example.lan", "work"}) {
        SCOPED_TRACE(asked);
        EXPECT_EQ(winsock::gethostbyname(asked), nullptr) << "a name server question, refused while testing";
    }
    platform::net::setHostNameOverride({});
}

// "localhost" is this machine over loopback whatever the workstation is called; a workstation
// called "localhost" (some installers leave "localhost.localdomain") has no name of its own that
// its network card would answer.
TEST_F(HostNames, LocalhostIsLoopbackWhateverTheWorkstationIsCalled) {
    platform::net::ScopedInterfaceSource source([] {
        return std::vector<NetworkInterface>{interfaceUp(1, "lo", {"127.0.0.1"}, IF_TYPE_SOFTWARE_LOOPBACK),
                                             interfaceUp(2, "eth0", {"192.0.2.10"})};
    });
    const std::vector<std::string> loopback{"127.0.0.1"};
    const std::vector<std::string> card{"192.0.2.10"};
    // The loopback and card addresses differ, so each column shows which rule answered. Only the
    // first case has a name of its own that leads to the card; in the other two the localhost rule
    // wins over the interfaces, even for the empty name.
    const struct {
        const char* hostName;
        std::vector<std::string> localhost, localhostWithDomain, ownName;
    } cases[] = {
        {"workstation", loopback, loopback, card},
        {"localhost.localdomain", loopback, loopback, loopback},
        {"localhost", loopback, loopback, loopback},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hostName);
        platform::net::setHostNameOverride(c.hostName);
        EXPECT_EQ(addressesOf(winsock::gethostbyname("localhost")), c.localhost);
        // Letter case and a trailing dot make no difference to "localhost" either.
        EXPECT_EQ(addressesOf(winsock::gethostbyname("LocalHost.")), c.localhost);
        EXPECT_EQ(addressesOf(winsock::gethostbyname("localhost.localdomain")), c.localhostWithDomain);
        EXPECT_EQ(addressesOf(winsock::gethostbyname(c.hostName)), c.ownName);
        EXPECT_EQ(addressesOf(winsock::gethostbyname("")), c.ownName);
        platform::net::setHostNameOverride({});
    }
}

TEST_F(HostNames, AnInstalledResolverAnswersTheWorkstationsNameToo) {
    platform::net::ScopedInterfaceSource source(
        [] { return std::vector<NetworkInterface>{interfaceUp(2, "eth0", {"192.0.2.10"})}; });
    ScopedHostResolver resolver(platform::net::fixedHostResolver({"127.0.0.1"}), "workstation");
    EXPECT_EQ(addressesOf(winsock::gethostbyname("workstation")), std::vector<std::string>{"127.0.0.1"});
}

// gethostbyname() returns a pointer to storage it owns. Two threads look up different names 200
// times each and read the entry after the call has returned; with shared storage one thread could
// find the other's address in it.
TEST_F(HostNames, EveryThreadKeepsItsOwnAnswer) {
    // Both threads may be in here at once, which is fine because the answer depends on the name
    // alone.
    ScopedHostResolver resolver([](const std::string& name) {
        return HostLookup{0, {}, {inet_addr(name == "first" ? "127.0.0.1" : "127.0.0.2")}};
    });
    // Atomic because both threads count into it. The worker makes no gtest checks itself; the
    // total is checked once, at the end.
    std::atomic<int> mismatches{0};
    auto lookUp = [&](const char* name, const char* expected) {
        for (int i = 0; i < 200; ++i) {
            const hostent* entry = winsock::gethostbyname(name);
            if (entry == nullptr || addressesOf(entry) != std::vector<std::string>{expected}) ++mismatches;
        }
    };
    std::thread other(lookUp, "second", "127.0.0.2");
    lookUp("first", "127.0.0.1");
    // The worker uses lookUp's captures by reference, so it must finish before the count is read
    // and the locals go away.
    other.join();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
