/*
 * Pins how winsock::select treats its sets: they go in with the sockets to watch and come back
 * with the ready ones, and the result counts ready entries over all sets. The tests cover empty
 * sets, time limits, connects that fail or succeed, waiting data, a closed peer, high descriptor
 * numbers and an invalid descriptor. Connects are started without blocking through the fixture, so
 * that their outcome is seen through select. The last test exercises fd_set by itself, without
 * real sockets.
 */
#include "SocketTestSupport.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace nettest;

class Select : public SocketTest {
protected:
    // A non-blocking connect started towards `port`; true when it is under way.
    bool startConnect(SOCKET s, unsigned short port) {
        if (setNonBlocking(s, true) != 0) return false;
        const auto target = address("127.0.0.1", port);
        // Also false when the connect finishes at once or fails with another error, so a caller
        // has to decide whether that is a failure or a reason to skip.
        return winsock::connect(s, asSockaddr(target), sizeof target) == SOCKET_ERROR &&
               WSAGetLastError() == WSAEWOULDBLOCK;
    }
    // An upper limit and not a delay: select returns as soon as a socket is ready, so the full
    // time passes just when something is wrong.
    const timeval fiveSeconds{5, 0};
};

TEST_F(Select, EmptySetsAreInvalid) {
    winsock::fd_set none;
    // With nothing to watch the call fails at once and does not sleep through the five seconds.
    EXPECT_EQ(winsock::select(0, &none, nullptr, nullptr, &fiveSeconds), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
}

TEST_F(Select, TimeOutEmptiesTheSets) {
    const SOCKET s = own(boundSocket(SOCK_DGRAM));
    winsock::fd_set readable;
    readable.add(s);
    // The second field counts microseconds, so this waits 10 ms.
    const timeval brief{0, 10000};
    EXPECT_EQ(winsock::select(0, &readable, nullptr, nullptr, &brief), 0);
    EXPECT_EQ(readable.fd_count, 0u);
}

TEST_F(Select, ARefusedConnectIsExceptionalAndNeverWritable) {
    const SOCKET s = own(winsock::socket(AF_INET, SOCK_STREAM, 0));
    const HeldPort nobody;
    ASSERT_TRUE(startConnect(s, nobody.port()));
    winsock::fd_set writable, failed;
    writable.add(s);
    failed.add(s);
    // The socket is in both sets but is counted once, under failed. Linux itself marks a refused
    // connect as writable too, so the wrapper has to keep it out of the writable set.
    ASSERT_EQ(winsock::select(0, nullptr, &writable, &failed, &fiveSeconds), 1);
    EXPECT_EQ(writable.fd_count, 0u);
    ASSERT_EQ(failed.fd_count, 1u);
    int error = 0;
    int length = sizeof error;
    ASSERT_EQ(winsock::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length), 0);
    EXPECT_EQ(error, WSAECONNREFUSED);

    // Waiting for writability alone runs into the time limit.
    writable.zero();
    // The earlier call removed the socket from this set, so it has to be added again before the
    // next wait.
    writable.add(s);
    const timeval brief{0, 20000};
    EXPECT_EQ(winsock::select(0, nullptr, &writable, nullptr, &brief), 0);
}

TEST_F(Select, ASucceededConnectIsWritable) {
    const SOCKET server = own(listeningSocket());
    const SOCKET s = own(winsock::socket(AF_INET, SOCK_STREAM, 0));
    if (!startConnect(s, localPort(server))) GTEST_SKIP() << "connected at once";
    winsock::fd_set writable, failed;
    writable.add(s);
    failed.add(s);
    // Nobody calls accept here: the kernel completes the connection in the listen queue, and that
    // is enough to make the client writable.
    ASSERT_EQ(winsock::select(0, nullptr, &writable, &failed, &fiveSeconds), 1);
    EXPECT_TRUE(writable.contains(s));
    EXPECT_EQ(failed.fd_count, 0u);
}

TEST_F(Select, CountsEveryReadyEntryAndKeepsOnlyReadySockets) {
    const SOCKET quiet = own(boundSocket(SOCK_DGRAM));
    const SOCKET busy = own(boundSocket(SOCK_DGRAM));
    const auto target = address("127.0.0.1", localPort(busy));
    ASSERT_EQ(winsock::sendto(quiet, "d", 1, 0, asSockaddr(target), sizeof target), 1);
    winsock::fd_set readable, writable;
    readable.add(quiet);
    readable.add(busy);
    writable.add(busy);
    // The busy socket is ready in two sets and counts in each, which makes 2. The quiet one has
    // sent a datagram but received none, so it drops out of readable.
    EXPECT_EQ(winsock::select(0, &readable, &writable, nullptr, &fiveSeconds), 2);
    EXPECT_EQ(readable.fd_count, 1u);
    EXPECT_TRUE(readable.contains(busy));
    EXPECT_TRUE(writable.contains(busy));
}

TEST_F(Select, APeerCloseMakesTheSocketReadable) {
    const SOCKET server = own(listeningSocket());
    const SOCKET s = own(winsock::socket(AF_INET, SOCK_STREAM, 0));
    const auto target = address("127.0.0.1", localPort(server));
    ASSERT_EQ(winsock::connect(s, asSockaddr(target), sizeof target), 0);
    // Accepts the connection and closes it straight away. The end of the stream counts as
    // readable, and the recv below returns 0 without waiting.
    closesocket(winsock::accept(server, nullptr, nullptr));
    winsock::fd_set readable;
    readable.add(s);
    ASSERT_EQ(winsock::select(0, &readable, nullptr, nullptr, &fiveSeconds), 1);
    char byte;
    EXPECT_EQ(winsock::recv(s, &byte, 1, 0), 0);
}

TEST_F(Select, SocketsWithHighDescriptorNumbersWork) {
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    // Raises the soft limit if the hard limit permits it, so that descriptors from 2000 up can
    // exist. The new limit stays in force for the rest of the process.
    if (limit.rlim_cur < 2100 && limit.rlim_max >= 2100) {
        limit.rlim_cur = 2100;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    }
    if (limit.rlim_cur < 2100) GTEST_SKIP() << "descriptor limit below 2100";
    const SOCKET low = own(boundSocket(SOCK_DGRAM));
    // Asks for the lowest free descriptor from 2000 up, well past the 1024 that the system's own
    // fd_set can hold. The duplicate refers to the same socket, so its local port is the one that
    // low was bound to.
    const int highFd = ::fcntl(static_cast<int>(low), F_DUPFD_CLOEXEC, 2000);
    ASSERT_GE(highFd, 2000);
    const SOCKET high = own(static_cast<SOCKET>(highFd));
    const SOCKET sender = own(boundSocket(SOCK_DGRAM));
    const auto target = address("127.0.0.1", localPort(high));
    ASSERT_EQ(winsock::sendto(sender, "h", 1, 0, asSockaddr(target), sizeof target), 1);
    winsock::fd_set readable;
    readable.add(high);
    EXPECT_EQ(winsock::select(0, &readable, nullptr, nullptr, &fiveSeconds), 1);
}

TEST_F(Select, ANonSocketInASetFails) {
    winsock::fd_set readable;
    readable.add(static_cast<SOCKET>(1999));  // no descriptor by that number
    EXPECT_EQ(winsock::select(0, &readable, nullptr, nullptr, &fiveSeconds), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST(FdSet, HoldsSixtyFourSocketsOnce) {
    winsock::fd_set set;
    set.add(7);
    set.add(7);
    EXPECT_EQ(set.fd_count, 1u);
    // With room for 64, the 7 and the numbers 100 to 162 fit, and the adds from 163 on change
    // nothing. Removing 7 then leaves 63.
    for (SOCKET s = 100; s < 200; ++s) set.add(s);
    EXPECT_EQ(set.fd_count, winsock::kFdSetSize);
    set.remove(7);
    EXPECT_FALSE(set.contains(7));
    EXPECT_TRUE(set.contains(100));
    EXPECT_EQ(set.fd_count, winsock::kFdSetSize - 1);
}

}  // namespace
