// Small helpers shared by the socket layer's tests: a started socket layer with the loopback
// switch forced on (so a run by hand outside ctest is guarded too), loopback addresses, and a
// listening socket on an ephemeral port.
#pragma once

#include "platform/net/testing/LoopbackOnly.h"
#include "platform/net/Winsock.h"
#include "platform/net/testing/LoopbackPorts.h"

#include <gtest/gtest.h>

#include <string>

namespace nettest {

inline sockaddr_in address(const char* dotted, unsigned short port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = inet_addr(dotted);
    return a;
}

inline const sockaddr* asSockaddr(const sockaddr_in& a) { return reinterpret_cast<const sockaddr*>(&a); }

inline unsigned short localPort(SOCKET s) {
    sockaddr_in a{};
    int length = sizeof a;
    if (winsock::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) != 0) return 0;
    return ntohs(a.sin_port);
}

// A socket of `type` bound to 127.0.0.1 on a port the system picks.
inline SOCKET boundSocket(int type) {
    const SOCKET s = winsock::socket(AF_INET, type, 0);
    const auto local = address("127.0.0.1", 0);
    if (s == INVALID_SOCKET || winsock::bind(s, asSockaddr(local), sizeof local) != 0) return INVALID_SOCKET;
    return s;
}

inline SOCKET listeningSocket() {
    const SOCKET s = boundSocket(SOCK_STREAM);
    if (s != INVALID_SOCKET && winsock::listen(s, 8) != 0) return INVALID_SOCKET;
    return s;
}

// A loopback port where nobody listens while it lives.
using platform::testing::HeldPort;

inline int setNonBlocking(SOCKET s, bool on) {
    ULONG value = on ? 1 : 0;
    return ioctlsocket(s, static_cast<LONG>(FIONBIO), &value);
}

inline int sendText(SOCKET s, const std::string& text) {
    return winsock::send(s, text.data(), static_cast<int>(text.size()), 0);
}

inline std::string receiveText(SOCKET s, int most = 4096) {
    std::string buffer(static_cast<std::size_t>(most), '\0');
    const int got = winsock::recv(s, buffer.data(), most, 0);
    buffer.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return buffer;
}

// Starts the socket layer for a test and closes what the test registered.
class SocketTest : public ::testing::Test {
protected:
    platform::testing::LoopbackOnly loopbackOnly;

    void SetUp() override {
        WSADATA data;
        ASSERT_EQ(WSAStartup(0x0101, &data), 0);
    }
    void TearDown() override {
        for (const SOCKET s : owned_) closesocket(s);
        WSACleanup();
    }
    SOCKET own(SOCKET s) {
        if (s != INVALID_SOCKET) owned_.push_back(s);
        return s;
    }

private:
    std::vector<SOCKET> owned_;
};

}  // namespace nettest
