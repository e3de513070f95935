// The HTTP steps shared by Ventrel's engines (QvHttpExchange.h).
#include "deviceaccess/QvHttpExchange.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>

#include "deviceaccess/VentrelSettings.h"
#include "deviceaccess/common/QvBase64.h"
#include "platform/base/Clock.h"

namespace ventrel {
namespace {

constexpr std::uint64_t kConnectMs = 5000;
constexpr std::uint64_t kSendMs = 5000;
constexpr std::uint64_t kSilenceMs = 10000;
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
// A read takes what the socket holds, up to this much; a few reads in a row before the clock and
// the run flag are looked at again.
constexpr int kReadBytes = 256 * 1024;
constexpr int kReadsPerWait = 8;

// The engines start the socket layer once and keep it for the life of the process (every start
// is counted by the layer, so starting it per connection would only grow that count).
bool startSocketLayer() {
    static std::mutex lock;
    static bool started = false;
    std::lock_guard guard(lock);
    if (!started) started = qv_socket_startup() == 0;
    return started;
}

enum class Wait { Ready, TimedOut, Stopped };

// Which of the socket's sets a wait watches; after a Ready wait each holds the socket only when
// it is ready that way.
struct Watched {
    bool read = false;
    bool write = false;
    bool except = false;
    winsock::fd_set readable, writable, failed;
};

// Waits for the socket step by step until it is ready as `watched` asks or the clock reaches
// `until`. Each step polls for at most the owner's step, never past `until`, then looks at the
// run flag; the clock decides the time-out, so a test's virtual clock moves it.
Wait waitForSocket(QvHttpOwner& owner, qv_socket_t socket, Watched& watched, std::uint64_t until) {
    for (;;) {
        const std::uint64_t now = platform::monotonicMs();
        if (now >= until) return Wait::TimedOut;
        const std::uint64_t left = until - now;
        const int step = static_cast<int>(std::min<std::uint64_t>(left, static_cast<std::uint64_t>(std::max(owner.stepMs(), 1))));
        watched.readable.zero();
        watched.writable.zero();
        watched.failed.zero();
        if (watched.read) watched.readable.add(socket);
        if (watched.write) watched.writable.add(socket);
        if (watched.except) watched.failed.add(socket);
        const int ready = qv_select(1, watched.read ? &watched.readable : nullptr, watched.write ? &watched.writable : nullptr,
                                    watched.except ? &watched.failed : nullptr, 1, owner.runFlag(), step);
        if (ready == QV_SELECT_STOPPED) return Wait::Stopped;
        if (ready == 0) return Wait::Ready;
    }
}

// Records a time-out of `sdk_code` with the system's time-out as its reason.
int timedOut(QvHttpOwner& owner, int sdk_code) {
    WSASetLastError(WSAETIMEDOUT);
    owner.recordSocketError(sdk_code);
    return QV_HTTP_FAILED;
}

int finished(QvHttpOwner& owner, QvxmlHttpAnswer& answer, QvxmlHttpAnswer::End how) {
    const int code = answer.finish(how);
    if (code == 0) return QV_HTTP_DONE;
    // A time-out names the system's time-out as its reason, as one from the start does.
    if (code == QV_ERR_SOCKET_SELECT_TIMEOUT) return timedOut(owner, code);
    owner.recordError(code);
    return QV_HTTP_FAILED;
}

// After a read the answer took (`code` 0) or refused.
int taken(QvHttpOwner& owner, QvxmlHttpAnswer& answer, int code) {
    if (code != 0) {
        owner.recordError(code);
        return QV_HTTP_FAILED;
    }
    // Whatever the device still sends belongs to no answer.
    if (answer.complete()) return finished(owner, answer, QvxmlHttpAnswer::End::Closed);
    return QV_HTTP_MORE;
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
    Watched watched;
    watched.write = watched.except = true;
    const Wait wait = waitForSocket(owner, socket, watched, platform::monotonicMs() + kConnectMs);
    if (wait == Wait::Stopped) return QV_HTTP_STOPPED;
    if (wait == Wait::TimedOut) return timedOut(owner, QV_ERR_SOCKET_CONNECT);
    if (!watched.writable.contains(socket) || watched.failed.contains(socket)) {
        int error = WSAECONNREFUSED;
        int size = sizeof error;
        winsock::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
        WSASetLastError(error != 0 ? error : WSAECONNREFUSED);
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
    const std::uint64_t deadline = platform::monotonicMs() + kSendMs;
    int sent = 0;
    while (sent < length) {
        Watched watched;
        watched.write = true;
        const Wait wait = waitForSocket(owner, socket, watched, deadline);
        if (wait == Wait::Stopped) return QV_HTTP_STOPPED;
        if (wait == Wait::TimedOut) return timedOut(owner, QV_ERR_SOCKET_SELECT_WRITE);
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

std::uint64_t QvHttpOwner::answerLimitMs() const { return static_cast<std::uint64_t>(qvxml_exchange_seconds()) * 1000; }

int qv_http_receive(QvHttpOwner& owner, qv_socket_t socket, QvxmlHttpAnswer& answer) {
    const std::unique_ptr<char[]> chunk(new (std::nothrow) char[kReadBytes]);
    if (!chunk) {
        errno = ENOMEM;
        owner.recordError(QV_ERR_MEMORY);
        return QV_HTTP_FAILED;
    }
    const std::uint64_t start = platform::monotonicMs();
    const std::uint64_t limit = owner.answerLimitMs();
    const std::uint64_t deadline = limit > 0 ? start + limit : kNever;
    std::uint64_t lastByte = start;
    for (;;) {
        const std::uint64_t silentFrom = lastByte + kSilenceMs;
        Watched watched;
        watched.read = true;
        const Wait wait = waitForSocket(owner, socket, watched, std::min(deadline, silentFrom));
        if (wait == Wait::Stopped) return QV_HTTP_STOPPED;
        const std::uint64_t now = platform::monotonicMs();
        if (now >= deadline) return timedOut(owner, QV_ERR_TIMEOUT);
        if (wait == Wait::TimedOut) return qv_http_silence(owner, answer);
        for (int reads = 0; reads < kReadsPerWait; ++reads) {
            int room = 0;
            char* const body = answer.bodyRoom(room);
            const int wanted = body != nullptr ? std::min(room, kReadBytes) : kReadBytes;
            const int got = winsock::recv(socket, body != nullptr ? body : chunk.get(), wanted, 0);
            if (got < 0) {
                if (WSAGetLastError() == WSAEWOULDBLOCK) break;
                owner.recordSocketError(QV_ERR_RECV);
                return QV_HTTP_FAILED;
            }
            const int step = body != nullptr && got > 0 ? qv_http_take_in_place(owner, answer, got)
                                                        : qv_http_take(owner, answer, chunk.get(), got);
            if (step != QV_HTTP_MORE) return step;
            if (got < wanted) break;  // the socket had no more
        }
        lastByte = platform::monotonicMs();
    }
}

int qv_http_take(QvHttpOwner& owner, QvxmlHttpAnswer& answer, const char* bytes, int length) {
    if (length <= 0) return finished(owner, answer, QvxmlHttpAnswer::End::Closed);
    return taken(owner, answer, answer.feed(bytes, length));
}

int qv_http_take_in_place(QvHttpOwner& owner, QvxmlHttpAnswer& answer, int length) {
    return taken(owner, answer, answer.feedInPlace(length));
}

int qv_http_silence(QvHttpOwner& owner, QvxmlHttpAnswer& answer) {
    // A device that never answered timed out; otherwise silence ends its answer, which the reader
    // judges: a device may keep the connection open after its answer.
    if (answer.received() == 0) return timedOut(owner, QV_ERR_SOCKET_SELECT_TIMEOUT);
    return finished(owner, answer, QvxmlHttpAnswer::End::Silent);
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
