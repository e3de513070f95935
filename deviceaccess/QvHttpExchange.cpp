// The HTTP steps shared by Ventrel's engines (QvHttpExchange.h).
#include "deviceaccess/QvHttpExchange.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "deviceaccess/VentrelSettings.h"
#include "deviceaccess/common/QvBase64.h"

namespace ventrel {
namespace {

constexpr int kConnectSteps = 5;
constexpr int kSendSteps = 5;
constexpr int kSilentSteps = 10;
constexpr int kReadBytes = 1024;

// The engines start the socket layer once and keep it for the life of the process (every start
// is counted by the layer, so starting it per connection would only grow that count).
bool startSocketLayer() {
    static std::mutex lock;
    static bool started = false;
    std::lock_guard guard(lock);
    if (!started) started = qv_socket_startup() == 0;
    return started;
}

}  // namespace

int qv_http_connect(QvHttpOwner& owner, const char* ip, int port, qv_socket_t& result) {
    result = INVALID_SOCKET;
    if (!startSocketLayer()) {
        owner.recordSocketError(QV_ERR_SOCKET_INIT);
        return QV_HTTP_FAILED;
    }
    const qv_socket_t socket = winsock::socket(AF_INET, SOCK_STREAM, 0);
    if (socket == INVALID_SOCKET) {
        owner.recordSocketError(QV_ERR_SOCKET_CREATE);
        return QV_HTTP_FAILED;
    }
    QvSocketCloser closer(socket);
    if (qv_socket_option(socket, QV_SOCKET_NONBLOCK) != 0) {
        owner.recordSocketError(QV_ERR_SOCKET_NONBLOCK);
        return QV_HTTP_FAILED;
    }
    // Ports are 16-bit: another number reaches no device (rather than a port it wraps to).
    if (port < 1 || port > 65535) {
        WSASetLastError(WSAEADDRNOTAVAIL);
        owner.recordSocketError(QV_ERR_SOCKET_CONNECT);
        return QV_HTTP_FAILED;
    }
    sockaddr_in device{};
    device.sin_family = AF_INET;
    device.sin_port = htons(static_cast<std::uint16_t>(port));
    device.sin_addr.s_addr = inet_addr(ip);
    if (winsock::connect(socket, reinterpret_cast<const sockaddr*>(&device), sizeof device) != 0 &&
        WSAGetLastError() != WSAEWOULDBLOCK) {
        owner.recordSocketError(QV_ERR_SOCKET_CONNECT);
        return QV_HTTP_FAILED;
    }
    // Writable once connected; a refused attempt shows in the exception set at once.
    winsock::fd_set writable, failed;
    writable.add(socket);
    failed.add(socket);
    const int ready = qv_select(1, nullptr, &writable, &failed, kConnectSteps, owner.runFlag(), owner.stepMs());
    if (ready == QV_SELECT_STOPPED) return QV_HTTP_STOPPED;
    if (ready != 0 || !writable.contains(socket)) {
        int error = WSAETIMEDOUT;
        int size = sizeof error;
        if (ready == 0) winsock::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
        WSASetLastError(error);
        owner.recordSocketError(QV_ERR_SOCKET_CONNECT);
        return QV_HTTP_FAILED;
    }
    sockaddr_in peer{};
    int peerSize = sizeof peer;
    if (winsock::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) {
        owner.recordSocketError(QV_ERR_SOCKET_CONNECT);
        return QV_HTTP_FAILED;
    }
    result = closer.release();
    return QV_HTTP_DONE;
}

int qv_http_send(QvHttpOwner& owner, qv_socket_t socket, const char* text, int length) {
    using Clock = std::chrono::steady_clock;
    const int step = owner.stepMs();
    const auto deadline = Clock::now() + std::chrono::milliseconds(kSendSteps * step);
    int sent = 0;
    while (sent < length) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            WSASetLastError(WSAETIMEDOUT);
            owner.recordSocketError(QV_ERR_SOCKET_SELECT_WRITE);
            return QV_HTTP_FAILED;
        }
        winsock::fd_set writable;
        writable.add(socket);
        const int ready = qv_select(1, nullptr, &writable, nullptr, 1, owner.runFlag(),
                                    static_cast<int>(std::min<long long>(left, step)));
        if (ready == QV_SELECT_STOPPED) return QV_HTTP_STOPPED;
        if (ready != 0) continue;
        const int now = winsock::send(socket, text + sent, length - sent, 0);
        if (now == SOCKET_ERROR) {
            if (WSAGetLastError() == WSAEWOULDBLOCK) continue;
            owner.recordSocketError(QV_ERR_SEND);
            return QV_HTTP_FAILED;
        }
        sent += now;
    }
    return QV_HTTP_DONE;
}

int QvHttpOwner::exchangeSteps() const { return qvxml_exchange_seconds(); }

int qv_http_receive(QvHttpOwner& owner, qv_socket_t socket, QvxmlHttpAnswer& answer) {
    using Clock = std::chrono::steady_clock;
    const int step = owner.stepMs();
    const auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<long long>(owner.exchangeSteps()) * step);
    char chunk[kReadBytes];
    int silentSteps = 0;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            WSASetLastError(WSAETIMEDOUT);
            owner.recordSocketError(QV_ERR_TIMEOUT);
            return QV_HTTP_FAILED;
        }
        winsock::fd_set readable;
        readable.add(socket);
        const int ready = qv_select(1, &readable, nullptr, nullptr, 1, owner.runFlag(),
                                    static_cast<int>(std::min<long long>(left, step)));
        if (ready == QV_SELECT_STOPPED) return QV_HTTP_STOPPED;
        if (ready != 0) {
            if (++silentSteps < kSilentSteps) continue;
            // A device that never answered timed out; otherwise silence ends the answer with what
            // came so far: a device may keep the connection open after its answer.
            if (answer.received() == 0) {
                WSASetLastError(WSAETIMEDOUT);
                owner.recordSocketError(QV_ERR_SOCKET_SELECT_TIMEOUT);
                return QV_HTTP_FAILED;
            }
            break;
        }
        silentSteps = 0;
        const int got = winsock::recv(socket, chunk, sizeof chunk, 0);
        if (got == 0) break;  // the device closed the connection: the answer is complete
        if (got < 0) {
            if (WSAGetLastError() == WSAEWOULDBLOCK) continue;
            owner.recordSocketError(QV_ERR_RECV);
            return QV_HTTP_FAILED;
        }
        if (const int code = answer.feed(chunk, got)) {
            owner.recordError(code);
            return QV_HTTP_FAILED;
        }
    }
    if (const int code = answer.finish()) {
        owner.recordError(code);
        return QV_HTTP_FAILED;
    }
    return QV_HTTP_DONE;
}

bool qv_http_basic_authorization(const char* user, std::size_t userLength, const char* password,
                                 std::size_t passwordLength, char* out, std::size_t size) {
    if (size == 0) return false;
    out[0] = '\0';
    // "user:password", its Base64 form and the line around it; wiped when done, as they carry
    // the password.
    constexpr std::size_t kPairMax = 512;
    if (userLength + 1 + passwordLength > kPairMax) return false;
    unsigned char pair[kPairMax];
    std::memcpy(pair, user, userLength);
    pair[userLength] = ':';
    std::memcpy(pair + userLength + 1, password, passwordLength);
    const std::size_t pairLength = userLength + 1 + passwordLength;
    char encoded[(kPairMax + 2) / 3 * 4 + 1];
    const std::size_t written = qv_b64_encode(pair, pairLength, encoded, sizeof encoded - 1);
    explicit_bzero(pair, sizeof pair);
    if (written == 0) return false;
    encoded[written] = '\0';
    const int length = std::snprintf(out, size, "Authorization: Basic %s\r\n", encoded);
    explicit_bzero(encoded, sizeof encoded);
    if (length <= 0 || static_cast<std::size_t>(length) >= size) {
        explicit_bzero(out, size);
        out[0] = '\0';
        return false;
    }
    return true;
}

}  // namespace ventrel
