#include "deviceaccess/common/QvSockets.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

namespace {

struct SocketPair {
    int fd[2] = {-1, -1};
    SocketPair() { socketpair(AF_UNIX, SOCK_STREAM, 0, fd); }
    ~SocketPair() {
        close(fd[0]);
        close(fd[1]);
    }
};

sockaddr_in address(const char* text, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, text, &a.sin_addr);
    return a;
}

}  // namespace

TEST(QvSelect, ReadyQuietAndStopped) {
    SocketPair pair;
    pollfd wanted{pair.fd[0], POLLIN, 0};

    EXPECT_EQ(qv_select(&wanted, 1, 2, nullptr, 5), -1) << "nothing arrives within the steps";

    ASSERT_EQ(write(pair.fd[1], "x", 1), 1);
    std::atomic<int> run{1};
    EXPECT_EQ(qv_select(&wanted, 1, 2, &run, 5), 0);
    EXPECT_TRUE(wanted.revents & POLLIN);
}

TEST(QvSelect, ClearedRunFlagEndsTheWaitWithStepsLeft) {
    SocketPair pair;
    pollfd wanted{pair.fd[0], POLLIN, 0};
    std::atomic<int> run{1};
    std::thread stopper([&] { run = 0; });
    // 1000 steps of 10 ms would take 10 s; the flag ends it after the step that sees it.
    EXPECT_EQ(qv_select(&wanted, 1, 1000, &run, 10), QV_SELECT_STOPPED);
    stopper.join();
}

TEST(QvSocketOption, KnownAndIgnoredNumbers) {
    const int udp = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(udp, 0);
    EXPECT_EQ(qv_socket_option(udp, QV_SOCKET_NONBLOCK), 0);
    EXPECT_TRUE(fcntl(udp, F_GETFL) & O_NONBLOCK);
    EXPECT_EQ(qv_socket_option(udp, QV_SOCKET_REUSEADDR), 0);
    EXPECT_EQ(qv_socket_option(udp, 4), 0);
    EXPECT_EQ(qv_socket_option(udp, 77), 0);
    EXPECT_EQ(qv_socket_option(udp, QV_SOCKET_NODELAY), -1);  // not a TCP socket
    EXPECT_EQ(qv_socket_close(udp), 0);
    EXPECT_EQ(qv_socket_option(-1, QV_SOCKET_NONBLOCK), -1);
}

TEST(QvSendto, TestSwitchKeepsDatagramsOnLoopback) {
    setenv("LANTRIX_TESTING", "1", 1);
    EXPECT_TRUE(qv_destination_allowed(address("127.0.0.1", 9)));
    EXPECT_TRUE(qv_destination_allowed(address("127.255.255.255", 9)));
    EXPECT_FALSE(qv_destination_allowed(address("255.255.255.255", 9)));
    EXPECT_FALSE(qv_destination_allowed(address("192.0.2.1", 9)));

    const int udp = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(udp, 0);
    errno = 0;
    EXPECT_EQ(qv_sendto(udp, "x", 1, address("192.0.2.1", 9)), -1);
    EXPECT_EQ(errno, EACCES);
    close(udp);
}
