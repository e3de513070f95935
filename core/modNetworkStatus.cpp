// The network test over the platform's Windows sockets calls (see modNetworkStatus.h).
#include "core/modNetworkStatus.h"

#include <cstring>
#include <string>

#include "platform/net/Winsock.h"
#include "platform/win/MessageLoop.h"

namespace lantrix {
namespace {

// The low byte is the major version and the high byte the minor one, the layout that
// SocketsInitialize takes apart again in the reply.
constexpr WORD kWinsockVersion11 = 0x0101;
constexpr int kHostNameBufferSize = 256;

std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(' ');
    // A text of blanks alone ends here, so the substr below has both a first and a last character
    // to work with.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Every address of 127.0.0.0/8 is this workstation itself, not a network.
bool isLoopback(const in_addr& address) { return (ntohl(address.s_addr) >> 24) == 127; }

// Step 2 on of the test, once sockets are started.
bool hasAddressOutsideLoopback() {
    char name[kHostNameBufferSize] = {};
    if (winsock::gethostname(name, kHostNameBufferSize) == SOCKET_ERROR) return false;
    const hostent* host = winsock::gethostbyname(trimmed(name).c_str());
    // These checks must precede the copy below, which takes four bytes from each entry as an IPv4
    // address.
    if (host == nullptr || host->h_addrtype != AF_INET || host->h_length != 4) return false;
    // The address list ends with a null pointer, so a host without addresses skips the loop and
    // gives false.
    for (char** entry = host->h_addr_list; *entry != nullptr; ++entry) {
        in_addr address;
        std::memcpy(&address, *entry, sizeof address);
        if (!isLoopback(address)) return true;
    }
    return false;
}

}  // namespace

// For 0x0102 (258), 258 / 256 is 1 here and LowByteOf gives 2.
std::int32_t HighByteOf(std::int32_t value) { return (value / 256) & 255; }
std::int32_t LowByteOf(std::int32_t value) { return value & 255; }

bool SocketsInitialize() {
    // `started` tells the handler whether a start-up succeeded, so an exception from the second
    // DoEvents still gets its matching clean-up.
    bool started = false;
    try {
        DoEvents();
        WSADATA data;
        started = WSAStartup(kWinsockVersion11, &data) == 0;
        if (!started) return false;
        const std::int32_t major = LowByteOf(data.wVersion);
        const std::int32_t minor = HighByteOf(data.wVersion);
        // Version 1.0 fails on the minor number, while 2.0 passes because its major number is
        // above 1.
        if ((major < 1 || (major == 1 && minor < 1)) || data.iMaxSockets <= 0) {
            SocketsCleanup();
            return false;
        }
        DoEvents();
        return true;
    } catch (...) {
        if (started) SocketsCleanup();
        return false;
    }
}

void SocketsCleanup() { WSACleanup(); }

bool NetworkIsAlive() {
    // A failed start-up has already been undone, so this branch must not call SocketsCleanup.
    if (!SocketsInitialize()) {
        try {
            DoEvents();
        } catch (...) {
        }
        return false;
    }
    bool alive = false;
    // Exceptions stop here so that control reaches the one SocketsCleanup below on either outcome.
    try {
        DoEvents();
        alive = hasAddressOutsideLoopback();
    } catch (...) {
        alive = false;
    }
    SocketsCleanup();
    return alive;
}

}  // namespace lantrix
