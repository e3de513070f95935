/*
 * Pins the winsock calls on real loopback sockets, where they have to give Winsock's results and
 * error codes on top of the system's sockets. Stream tests mostly start from connectPair, which
 * leaves a connected client and peer in the fixture; datagram tests bind their own sockets. Where
 * arrival has to be certain before a check, select waits for it first. The last test covers
 * address texts and byte order without any socket.
 */
#include "SocketTestSupport.h"

#include <csignal>
#include <cstring>

namespace {

using namespace nettest;

class SocketCalls : public SocketTest {
protected:
    // A connected pair over loopback: `client` (blocking) and the server's accepted `peer`.
    void connectPair() {
        // The listening socket is there before the client connects. The kernel completes the
        // connection in its queue, so one thread can do a blocking connect first and call accept
        // afterwards.
        const SOCKET server = own(listeningSocket());
        ASSERT_NE(server, INVALID_SOCKET);
        client = own(winsock::socket(AF_INET, SOCK_STREAM, 0));
        const auto target = address("127.0.0.1", localPort(server));
        ASSERT_EQ(winsock::connect(client, asSockaddr(target), sizeof target), 0);
        sockaddr_in from{};
        int fromLength = sizeof from;
        peer = own(winsock::accept(server, reinterpret_cast<sockaddr*>(&from), &fromLength));
        // A failed ASSERT leaves this helper but not the test that called it; the test then goes
        // on with whatever client and peer hold, INVALID_SOCKET at first.
        ASSERT_NE(peer, INVALID_SOCKET);
        EXPECT_EQ(from.sin_addr.s_addr, inet_addr("127.0.0.1"));
        // The address reported by accept has to carry the client's own local port, which proves
        // that the two sockets are ends of the same connection.
        EXPECT_EQ(ntohs(from.sin_port), localPort(client));
    }

    SOCKET client = INVALID_SOCKET;
    SOCKET peer = INVALID_SOCKET;
};

TEST_F(SocketCalls, DataGoesBothWaysAndACloseReadsAsZero) {
    connectPair();
    EXPECT_EQ(sendText(client, "GET /values.xml HTTP/1.0\r\n\r\n"), 28);
    EXPECT_EQ(receiveText(peer), "GET /values.xml HTTP/1.0\r\n\r\n");
    EXPECT_EQ(sendText(peer, "HTTP/1.0 200 OK\r\n\r\n<Root/>"), 26);
    EXPECT_EQ(receiveText(client), "HTTP/1.0 200 OK\r\n\r\n<Root/>");
    // Closes just the sending direction of the peer. The client has already read the whole answer,
    // so its next recv reports the end of the stream as 0 and not as an error.
    EXPECT_EQ(winsock::shutdown(peer, winsock::SD_SEND), 0);
    char byte;
    EXPECT_EQ(winsock::recv(client, &byte, 1, 0), 0);
}

TEST_F(SocketCalls, ConnectingToAClosedPortIsRefused) {
    const SOCKET s = own(winsock::socket(AF_INET, SOCK_STREAM, 0));
    // Keeps a port that nobody listens on, and holds it so that no other program can start
    // listening there before the connect.
    const HeldPort nobody;
    const auto target = address("127.0.0.1", nobody.port());
    EXPECT_EQ(winsock::connect(s, asSockaddr(target), sizeof target), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
}

TEST_F(SocketCalls, NonBlockingConnectWouldBlockAndThenConnects) {
    const SOCKET server = own(listeningSocket());
    const SOCKET s = own(winsock::socket(AF_INET, SOCK_STREAM, 0));
    ASSERT_EQ(setNonBlocking(s, true), 0);
    const auto target = address("127.0.0.1", localPort(server));
    const int started = winsock::connect(s, asSockaddr(target), sizeof target);
    // A loopback connect may finish at once, so both outcomes are accepted. If it is still under
    // way, writability signals that it is done.
    if (started == SOCKET_ERROR) {
        ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
        winsock::fd_set writable;
        writable.add(s);
        const timeval limit{5, 0};
        ASSERT_EQ(winsock::select(0, nullptr, &writable, nullptr, &limit), 1);
    }
    sockaddr_in other{};
    int length = sizeof other;
    // Succeeds for a connected socket, so it confirms the connection on either path above.
    EXPECT_EQ(winsock::getpeername(s, reinterpret_cast<sockaddr*>(&other), &length), 0);
    EXPECT_EQ(ntohs(other.sin_port), localPort(server));
}

TEST_F(SocketCalls, NonBlockingReceiveWithNothingWaitingWouldBlock) {
    connectPair();
    ASSERT_EQ(setNonBlocking(client, true), 0);
    char byte;
    EXPECT_EQ(winsock::recv(client, &byte, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    // Back in blocking mode, the last recv waits for the byte, so it does not matter whether it
    // has arrived yet.
    ASSERT_EQ(setNonBlocking(client, false), 0);
    sendText(peer, "x");
    EXPECT_EQ(winsock::recv(client, &byte, 1, 0), 1);
}

TEST_F(SocketCalls, ReceiveTimeOutIsInMillisecondsAndReportsTimedOut) {
    connectPair();
    // The option takes a DWORD of milliseconds, as in Winsock, where the system's own option takes
    // a timeval.
    const DWORD ms = 30;
    ASSERT_EQ(winsock::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms), 0);
    DWORD readBack = 0;
    int length = sizeof readBack;
    ASSERT_EQ(winsock::getsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<char*>(&readBack), &length), 0);
    EXPECT_NEAR(readBack, 30u, 10u);  // the kernel keeps it in clock ticks
    char byte;
    EXPECT_EQ(winsock::recv(client, &byte, 1, 0), SOCKET_ERROR);
    // Linux reports an expired receive time limit with the same errno as an empty non-blocking
    // socket. The wrapper has to tell them apart: WSAETIMEDOUT here, WSAEWOULDBLOCK in the test
    // before.
    EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
}

TEST_F(SocketCalls, FionreadCountsWaitingBytes) {
    connectPair();
    sendText(peer, "12345");
    winsock::fd_set readable;
    readable.add(client);
    const timeval limit{5, 0};
    // Waits until the data has arrived; asking for the count too early could give 0.
    ASSERT_EQ(winsock::select(0, &readable, nullptr, nullptr, &limit), 1);
    ULONG waiting = 0;
    ASSERT_EQ(ioctlsocket(client, static_cast<LONG>(FIONREAD), &waiting), 0);
    EXPECT_EQ(waiting, 5u);
}

// Writing to a broken connection raises SIGPIPE on Linux by default, which would end the whole
// test program. Getting as far as the checks below shows that the signal did not do so.
TEST_F(SocketCalls, SendingToADroppedConnectionFailsWithoutASignal) {
    connectPair();
    closesocket(peer);
    // The first send may still be taken; the peer's reset makes a later one fail.
    const std::string block(4096, 'x');
    int result = 0;
    // At most 100 blocks of 4096 bytes, so the loop ends even if no send fails. It stops at the
    // first error, before another call could replace the code that WSAGetLastError returns.
    for (int i = 0; i < 100 && result != SOCKET_ERROR; ++i) result = sendText(client, block);
    EXPECT_EQ(result, SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
}

TEST_F(SocketCalls, DatagramsCarryTheirSender) {
    const SOCKET receiver = own(boundSocket(SOCK_DGRAM));
    const SOCKET sender = own(boundSocket(SOCK_DGRAM));
    const auto target = address("127.0.0.1", localPort(receiver));
    ASSERT_EQ(winsock::sendto(sender, "query", 5, 0, asSockaddr(target), sizeof target), 5);
    char buffer[512];
    sockaddr_in from{};
    int fromLength = sizeof from;
    ASSERT_EQ(winsock::recvfrom(receiver, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength), 5);
    EXPECT_EQ(std::string(buffer, 5), "query");
    // The sender was bound before it sent, so its port is known and can be compared with the one
    // that recvfrom reports.
    EXPECT_EQ(ntohs(from.sin_port), localPort(sender));
}

TEST_F(SocketCalls, ADatagramLongerThanTheBufferFailsWithMessageSize) {
    const SOCKET receiver = own(boundSocket(SOCK_DGRAM));
    const SOCKET sender = own(boundSocket(SOCK_DGRAM));
    const auto target = address("127.0.0.1", localPort(receiver));
    const std::string datagram(600, 'r');
    ASSERT_EQ(winsock::sendto(sender, datagram.data(), 600, 0, asSockaddr(target), sizeof target), 600);
    char buffer[512] = {};
    // 600 bytes meet a buffer of 512. The system's recvfrom would quietly return the shortened
    // length, while Winsock fails the call and still fills the buffer. Byte 511 is the last one
    // and started as 0, so finding 'r' there proves that the buffer was filled to its end.
    EXPECT_EQ(winsock::recvfrom(receiver, buffer, sizeof buffer, 0, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
    EXPECT_EQ(buffer[511], 'r');  // the buffer holds the part that fitted
}

TEST_F(SocketCalls, BroadcastNeedsTheBroadcastOption) {
    const SOCKET receiver = own(winsock::socket(AF_INET, SOCK_DGRAM, 0));
    const auto any = address("0.0.0.0", 0);
    ASSERT_EQ(winsock::bind(receiver, asSockaddr(any), sizeof any), 0);
    const SOCKET sender = own(winsock::socket(AF_INET, SOCK_DGRAM, 0));
    const auto broadcast = address("127.255.255.255", localPort(receiver));
    EXPECT_EQ(winsock::sendto(sender, "q", 1, 0, asSockaddr(broadcast), sizeof broadcast), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEACCES);

    const BOOL on = TRUE;
    ASSERT_EQ(winsock::setsockopt(sender, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on), 0);
    ASSERT_EQ(winsock::sendto(sender, "q", 1, 0, asSockaddr(broadcast), sizeof broadcast), 1);
    winsock::fd_set readable;
    readable.add(receiver);
    const timeval limit{5, 0};
    ASSERT_EQ(winsock::select(0, &readable, nullptr, nullptr, &limit), 1);
    char byte = 0;
    EXPECT_EQ(winsock::recv(receiver, &byte, 1, 0), 1);
    EXPECT_EQ(byte, 'q');
}

TEST_F(SocketCalls, ABoundPortIsInUseUnlessReuseIsAsked) {
    const SOCKET first = own(winsock::socket(AF_INET, SOCK_DGRAM, 0));
    const BOOL on = TRUE;
    // On Linux both sockets must ask for reuse before they can share a port. The first one asks
    // before its bind, so the failure of plain below is due to its own missing option.
    ASSERT_EQ(winsock::setsockopt(first, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on), 0);
    const auto local = address("127.0.0.1", 0);
    ASSERT_EQ(winsock::bind(first, asSockaddr(local), sizeof local), 0);
    const auto same = address("127.0.0.1", localPort(first));

    const SOCKET plain = own(winsock::socket(AF_INET, SOCK_DGRAM, 0));
    EXPECT_EQ(winsock::bind(plain, asSockaddr(same), sizeof same), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);

    const SOCKET reusing = own(winsock::socket(AF_INET, SOCK_DGRAM, 0));
    ASSERT_EQ(winsock::setsockopt(reusing, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on), 0);
    // The same bind that failed for plain succeeds here; the option on this socket is the one
    // difference.
    EXPECT_EQ(winsock::bind(reusing, asSockaddr(same), sizeof same), 0);
}

TEST_F(SocketCalls, OnlyIpv4SocketsExist) {
    EXPECT_EQ(winsock::socket(AF_INET6, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
}

TEST_F(SocketCalls, ClosingANonSocketFails) {
    EXPECT_EQ(closesocket(INVALID_SOCKET), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

// inet_addr, inet_ntoa and the byte-order helpers are the system's; the platform's contract that
// callers rely on is pinned here.
TEST(AddressTexts, FollowThePlatformsContract) {
    // 0xC0A80114 read byte by byte is 192, 168, 1, 20; htonl puts it into the network order that
    // inet_addr returns.
    EXPECT_EQ(inet_addr("192.168.1.20"), htonl(0xC0A80114));
    EXPECT_EQ(inet_addr("not an address"), INADDR_NONE);
    // This address has all 32 bits set, the same value as the error result INADDR_NONE, so a
    // caller of inet_addr cannot tell it from a bad text.
    EXPECT_EQ(inet_addr("255.255.255.255"), INADDR_NONE);
    in_addr a{};
    a.s_addr = htonl(0x7F000002);
    // inet_ntoa returns a buffer that its next call may overwrite, so the text is compared right
    // away.
    EXPECT_STREQ(inet_ntoa(a), "127.0.0.2");
    EXPECT_EQ(ntohs(htons(9999)), 9999);
    const unsigned char* bytes = nullptr;
    const auto port = htons(0x270F);
    bytes = reinterpret_cast<const unsigned char*>(&port);
    // 9999 is 0x270F. In network order the high byte comes first in memory, whatever order the
    // machine itself uses.
    EXPECT_EQ(bytes[0], 0x27);
    EXPECT_EQ(ntohl(htonl(0x01020304u)), 0x01020304u);
}

}  // namespace
