/*
 * Checks the socket helpers on real UDP sockets: waiting in steps with qv_select, setting options
 * by number, and recording a socket error. SocketPair supplies a receiver and a sender on
 * loopback, so a test decides itself when data arrives. The waits use steps of a few milliseconds,
 * which keeps the quiet case short. The error test relies on the loopback guard to make a send
 * fail in a predictable way.
 */
#include "deviceaccess/common/QvSockets.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <thread>

#include "platform/net/LoopbackGuard.h"

namespace {

// Two connected UDP sockets on loopback.
struct SocketPair {
    SOCKET a = INVALID_SOCKET, b = INVALID_SOCKET;
    SocketPair() {
        qv_socket_startup();
        a = winsock::socket(AF_INET, SOCK_DGRAM, 0);
        b = winsock::socket(AF_INET, SOCK_DGRAM, 0);
        // The port stays 0, so the system picks a free one for each socket and parallel runs do
        // not collide.
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        winsock::bind(a, reinterpret_cast<sockaddr*>(&any), sizeof any);
        winsock::bind(b, reinterpret_cast<sockaddr*>(&any), sizeof any);
        sockaddr_in address{};
        int length = sizeof address;
        // Reads back the port chosen for `a`, which `b` needs as its peer. Data flows from `b` to
        // `a`; `a` itself is not connected.
        winsock::getsockname(a, reinterpret_cast<sockaddr*>(&address), &length);
        winsock::connect(b, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    ~SocketPair() {
        qv_socket_close(a);
        qv_socket_close(b);
    }
};

}  // namespace

TEST(QvSelect, ReadyQuietAndStopped) {
    SocketPair pair;
    winsock::fd_set read;
    read.add(pair.a);
    // Two steps of 5 ms without data end in -1. The null run flag means that nothing can stop the
    // wait early.
    EXPECT_EQ(qv_select(QV_SELECT_SET_SIZE, &read, nullptr, nullptr, 2, nullptr, 5), -1)
        << "nothing arrives within the steps";
    // A plain select would have removed the quiet socket from the set; here the caller can pass
    // the same set again without refilling it.
    EXPECT_TRUE(read.contains(pair.a)) << "the caller's set is left as it was";

    ASSERT_EQ(winsock::send(pair.b, "x", 1, 0), 1);
    std::atomic<int> run{1};
    winsock::fd_set write;  // empty: never ready
    // One ready set is enough for 0, even though the write set is empty. The flag stays at 1, so
    // the wait is not reported as stopped.
    EXPECT_EQ(qv_select(QV_SELECT_SET_SIZE, &read, &write, nullptr, 2, &run, 5), 0);
    EXPECT_TRUE(read.contains(pair.a));
}

TEST(QvSelect, ClearedRunFlagEndsTheWaitWithStepsLeft) {
    SocketPair pair;
    winsock::fd_set read;
    read.add(pair.a);
    std::atomic<int> run{1};
    // The flag may be cleared before the wait begins or during it; the result is the same.
    std::thread stopper([&] { run = 0; });
    // 1000 steps of 10 ms would take 10 s; the flag ends it after the step that sees it.
    EXPECT_EQ(qv_select(QV_SELECT_SET_SIZE, &read, nullptr, nullptr, 1000, &run, 10), QV_SELECT_STOPPED);
    // Joined before `run` goes out of scope, because the thread writes to it.
    stopper.join();
}

TEST(QvSocketOption, KnownAndIgnoredNumbers) {
    ASSERT_EQ(qv_socket_startup(), 0);
    const SOCKET udp = winsock::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_NE(udp, INVALID_SOCKET);
    EXPECT_EQ(qv_socket_option(udp, QV_SOCKET_NONBLOCK), 0);
    EXPECT_EQ(qv_socket_option(udp, QV_SOCKET_REUSEADDR), 0);
    EXPECT_EQ(qv_socket_option(udp, QV_SOCKET_SNDBUF), 0);
    // Numbers such as 4 and 77 are accepted without an error, whereas a known option that the
    // system refuses gives -1.
    EXPECT_EQ(qv_socket_option(udp, 4), 0);
    EXPECT_EQ(qv_socket_option(udp, 77), 0);
    EXPECT_EQ(qv_socket_option(udp, QV_SOCKET_NODELAY), -1);  // not a TCP socket
    EXPECT_EQ(qv_socket_close(udp), 0);
    EXPECT_EQ(qv_socket_option(INVALID_SOCKET, QV_SOCKET_NONBLOCK), -1);
}

TEST(QvSocketError, RecordCarriesTheSocketNumberAndText) {
    // Every test program switches the loopback guard on for itself, also when run by hand: the
    // datagram below can never leave the machine.
    ASSERT_TRUE(platform::net::loopbackOnly());
    qv_socket_startup();
    const SOCKET udp = winsock::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in outside{};
    outside.sin_family = AF_INET;
    outside.sin_port = htons(9);
    outside.sin_addr.s_addr = inet_addr("192.0.2.1");
    // The platform refuses destinations off loopback while the guard is on.
    EXPECT_EQ(winsock::sendto(udp, "x", 1, 0, reinterpret_cast<sockaddr*>(&outside), sizeof outside), SOCKET_ERROR);
    qv_last_error record{};
    // Takes the error of the last socket call, so no other socket call may come between the failed
    // send and this line.
    qv_error_record_socket(&record, QV_ERR_SEND);
    EXPECT_EQ(record.sys_code, WSAEACCES);
    EXPECT_STREQ(record.sys_text, platform::net::winsockErrorDescription(WSAEACCES).c_str());
    EXPECT_EQ(record.sdk_code, 35);
    EXPECT_STREQ(record.sdk_text, "Send failed");
    qv_socket_close(udp);
}
