// The network test: loopback-only workstations are not on a network. With an injected resolver,
// with the system's resolver over an injected interface list, and in network namespaces of its
// own whose hosts file maps the workstation's name to 127.0.1.1, as a Debian installer writes it.
#include <gtest/gtest.h>
#include <netdb.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/modNetworkStatus.h"
#include "platform/net/HostLookup.h"
#include "platform/net/IpHelper.h"
#include "platform/net/testing/InterfaceUp.h"
#include "platform/net/Winsock.h"
#include "platform/runtime/tests/TempFolder.h"
#include "tools/devsim/testing/ChildProcess.h"

namespace lantrix {
namespace {

using platform::net::fixedHostResolver;
using platform::net::ScopedHostResolver;
using platform::testing::interfaceUp;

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

// No resolver is installed: the system's answers the workstation's name from its interfaces.
TEST(NetworkTest, AnInterfaceUpOutsideLoopbackIsANetwork) {
    const auto lo = interfaceUp(1, "lo", {"127.0.0.1"}, IF_TYPE_SOFTWARE_LOOPBACK);
    auto eth0 = interfaceUp(2, "eth0", {"192.0.2.10"});
    std::vector<platform::net::NetworkInterface> interfaces{lo, eth0};
    platform::net::ScopedInterfaceSource source([&] { return interfaces; });
    platform::net::setHostNameOverride("workstation");
    EXPECT_TRUE(NetworkIsAlive());
    interfaces[1].operStatus = IF_OPER_STATUS_DISCONNECTED;  // the cable is out
    EXPECT_FALSE(NetworkIsAlive());
    interfaces.pop_back();
    EXPECT_FALSE(NetworkIsAlive());
    platform::net::setHostNameOverride({});
    EXPECT_EQ(platform::net::startupCount(), 0);
}

// The test run inside a network namespace by the test below: LANTRIX_NETNS_EXPECT says whether
// the namespace has an interface up outside loopback.
TEST(NetworkNamespaceProbe, AnswersAsTheNamespaceIs) {
    const char* expected = std::getenv("LANTRIX_NETNS_EXPECT");
    if (expected == nullptr) GTEST_SKIP() << "run inside a network namespace by NetworkNamespace.*";
    // The hosts file of the namespace maps the name into loopback, as a Debian installer does.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    ASSERT_EQ(::getaddrinfo("workstation", nullptr, &hints, &found), 0);
    EXPECT_EQ(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr, inet_addr("127.0.1.1"));
    ::freeaddrinfo(found);
    char name[256] = {};
    ASSERT_EQ(::gethostname(name, sizeof name - 1), 0);
    ASSERT_STREQ(name, "workstation");

    EXPECT_EQ(NetworkIsAlive(), std::string(expected) == "alive");
}

// A network namespace (and a mount and host-name namespace) of its own for each case, made with
// `unshare` and `ip` as root: the workstation is called "workstation", its hosts file says
// "127.0.1.1 workstation", loopback is up, and a pair of virtual ethernet interfaces carries
// 192.0.2.10 (reserved for documentation; nothing is sent) when the case has one.
TEST(NetworkNamespace, TheHostsFilesLoopbackLineIsNoNetworkButAnInterfaceUpIs) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for network namespaces";
    using devsim::testing::runProgram;
    if (runProgram({"unshare", "--net", "--mount", "--uts", "ip", "link", "set", "lo", "up"}).exitCode != 0)
        GTEST_SKIP() << "no network namespaces here (unshare, ip)";
    platform::testing::TempFolder folder;
    const std::string hosts = folder.file("hosts");
    std::ofstream(hosts) << "127.0.0.1 localhost\n127.0.1.1 workstation\n";
    const std::string nsswitch = folder.file("nsswitch.conf");
    std::ofstream(nsswitch) << "hosts: files\n";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();

    const struct {
        const char* name;
        const char* setUp;  // shell commands inside the namespace
        const char* expected;
    } cases[] = {
        {"only loopback up", "ip link set lo up", "offline"},
        {"a virtual ethernet interface up",
         "ip link set lo up && ip link add v0 type veth peer name v1 && ip addr add 192.0.2.10/24 dev v0 && "
         "ip link set v1 up && ip link set v0 up",
         "alive"},
        {"the interface's peer down: no link",
         "ip link set lo up && ip link add v0 type veth peer name v1 && ip addr add 192.0.2.10/24 dev v0 && "
         "ip link set v0 up",
         "offline"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // /sys is mounted afresh so that it shows the namespace's interfaces.
        const std::string script = std::string("mount -t sysfs sysfs /sys && mount --bind \"$1\" /etc/hosts && ") +
                                   "mount --bind \"$2\" /etc/nsswitch.conf && hostname workstation && " + c.setUp +
                                   " && exec \"$3\" --gtest_filter=NetworkNamespaceProbe.*";
        const auto run = runProgram({"unshare", "--net", "--mount", "--uts", "--propagation", "private", "sh", "-c",
                                     script, "sh", hosts, nsswitch, self},
                                    {}, std::chrono::seconds(60), {std::string("LANTRIX_NETNS_EXPECT=") + c.expected});
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
    }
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
