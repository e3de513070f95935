/*
 * Checks the switch that keeps the socket calls on loopback addresses while tests run. The first
 * test reads and overrides the switch inside this process; the second starts this same program
 * again with a changed environment and lets that first test judge the result there. The
 * parameterized test then takes a list of destinations, compares the predicate with the expected
 * answer and, for the refused ones, makes real connect and sendto calls that must fail with
 * WSAEACCES. The last test shows that a loopback broadcast still goes out.
 */
#include "SocketTestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

using namespace nettest;

TEST(LoopbackGuard, IsOnWhileTestsRun) {
    // Every test program switches it on for itself.
    EXPECT_TRUE(platform::net::loopbackOnly());
    platform::net::setLoopbackOnly(false);
    // EXPECT and not ASSERT: a failure here must still reach the next line, which drops the
    // override. Otherwise later tests in this process would run with the guard off.
    EXPECT_FALSE(platform::net::loopbackOnly());
    platform::net::setLoopbackOnly(std::nullopt);
    EXPECT_TRUE(platform::net::loopbackOnly());
}

// Run by hand, outside ctest, with the switch set off in the environment, a test program still
// keeps to loopback.
TEST(LoopbackGuard, IsOnInATestProgramWhateverTheEnvironment) {
    // The variable marks a child process, so a child that gets here does not start children of its
    // own.
    if (std::getenv("LANTRIX_GUARD_CHILD") != nullptr) return;  // the run below
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    for (const char* setting : {"", "LANTRIX_TESTING=0"}) {
        SCOPED_TRACE(setting);
        std::vector<std::string> environment;
        // Copies the environment without any inherited LANTRIX_TESTING entry, so the outcome does
        // not depend on how the parent was started. Searching with rfind at position 0 matches the
        // start of the entry and nothing further in.
        for (char** each = environ; *each != nullptr; ++each)
            if (std::string_view(*each).rfind("LANTRIX_TESTING=", 0) != 0) environment.emplace_back(*each);
        if (*setting != '\0') environment.emplace_back(setting);
        environment.emplace_back("LANTRIX_GUARD_CHILD=1");
        // The pointers refer to the strings in environment, so they are taken after the last entry
        // is added; a vector that grows may move its strings.
        std::vector<char*> envp;
        for (auto& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        // The child runs just the test above, so its exit code says whether the guard was on
        // there.
        std::string filter = "--gtest_filter=LoopbackGuard.IsOnWhileTestsRun";
        char* argv[] = {const_cast<char*>(self.c_str()), filter.data(), nullptr};
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, argv[0], &quiet, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&quiet);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A child killed by a signal has no exit code, so WIFEXITED is checked before the code is
        // read.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

struct Destination {
    const char* name;
    const char* address;
    int type;
    bool allowed;
};

// SocketTest already brings in the gtest base class, so the parameter comes from
// WithParamInterface; TestWithParam would bring that base in a second time.
class LoopbackOnlyDestinations : public SocketTest, public ::testing::WithParamInterface<Destination> {};

// A refused destination fails before anything is sent: the predicate is checked first, so a
// broken guard stops the test instead of sending a packet.
TEST_P(LoopbackOnlyDestinations, OutsideLoopbackAreRefused) {
    const auto& d = GetParam();
    const auto target = address(d.address, 9);
    ASSERT_EQ(platform::net::destinationAllowed(target.sin_addr.s_addr), d.allowed);
    // For allowed destinations the predicate is the whole check, and no socket is opened.
    if (d.allowed) return;
    const SOCKET s = own(winsock::socket(AF_INET, d.type, 0));
    ASSERT_EQ(setNonBlocking(s, true), 0);
    const BOOL on = TRUE;
    winsock::setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on);
    const int result = d.type == SOCK_STREAM ? winsock::connect(s, asSockaddr(target), sizeof target)
                                             : winsock::sendto(s, "x", 1, 0, asSockaddr(target), sizeof target);
    EXPECT_EQ(result, SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEACCES);
    // Connecting a datagram socket fixes its destination for later sends, so that way has to be
    // closed as well as sendto.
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
    const HeldPort nobody(SOCK_DGRAM, "127.255.255.255");  // the datagram disturbs no other test
    const auto target = address("127.255.255.255", nobody.port());
    EXPECT_EQ(winsock::sendto(s, "x", 1, 0, asSockaddr(target), sizeof target), 1);
}

}  // namespace
