// The HTTP exchanges of the XML engine and its POST builders (QvXmlHttp.h).
#include "deviceaccess/QvXmlHttp.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "deviceaccess/QvXmlHttpAnswer.h"
#include "deviceaccess/QvXmlModuleTable.h"
#include "deviceaccess/QvXmlPostFilter.h"
#include "deviceaccess/QvXmlReader.h"
#include "deviceaccess/QvXmlSetupWriter.h"
#include "deviceaccess/VentrelSettings.h"
#include "deviceaccess/XmlSaxParser.h"
#include "deviceaccess/XmlTextBuffer.h"
#include "deviceaccess/common/QvBase64.h"

namespace ventrel {
namespace {

constexpr int kConnectSteps = 5;
constexpr int kSendSteps = 5;
constexpr int kSilentSteps = 10;
constexpr int kReadBytes = 1024;

// "Authorization: Basic " + 268 Base64 characters + CR LF, and a GET line around it.
constexpr std::size_t kAuthorizationSize = 300;
constexpr std::size_t kGetRequestSize = 400;

// The engine starts the socket layer once and keeps it for the life of the process (every
// start is counted by the layer, so starting it per connection would only grow that count).
bool startSocketLayer() {
    static std::mutex lock;
    static bool started = false;
    std::lock_guard guard(lock);
    if (!started) started = qv_socket_startup() == 0;
    return started;
}

class SocketCloser {
public:
    explicit SocketCloser(qv_socket_t socket) : socket_(socket) {}
    ~SocketCloser() { close(); }
    SocketCloser(const SocketCloser&) = delete;
    SocketCloser& operator=(const SocketCloser&) = delete;
    void close() {
        if (socket_ != INVALID_SOCKET) qv_socket_close(socket_);
        socket_ = INVALID_SOCKET;
    }
    // The caller keeps the socket open.
    qv_socket_t release() {
        const qv_socket_t socket = socket_;
        socket_ = INVALID_SOCKET;
        return socket;
    }

private:
    qv_socket_t socket_;
};

const std::atomic<int>* runFlag(int id) { return &qvxml_slot(id).run; }

bool stopped(int id) { return qvxml_slot(id).run.load() == 0; }

// Records a failure that is not the system's (an HTTP status, a size).
void recordOwnError(int id, int sdk_code) {
    errno = 0;
    qvxml_record_error(id, sdk_code);
}

// "Authorization: Basic <user:password in Base64>\r\n", or an empty text without a user.
bool authorizationLine(const char* user, const char* password, char* out, std::size_t size) {
    out[0] = '\0';
    const std::size_t userLength = strnlen(user, QVXML_AUTHENTICATE_MAX - 1);
    if (userLength == 0) return true;
    const std::size_t passwordLength = strnlen(password, QVXML_AUTHENTICATE_MAX - 1);
    unsigned char pair[2 * QVXML_AUTHENTICATE_MAX];
    std::memcpy(pair, user, userLength);
    pair[userLength] = ':';
    std::memcpy(pair + userLength + 1, password, passwordLength);
    char encoded[kAuthorizationSize] = "";
    const std::size_t pairLength = userLength + 1 + passwordLength;
    const std::size_t written = qv_b64_encode(pair, pairLength, encoded, sizeof encoded - 1);
    explicit_bzero(pair, sizeof pair);
    if (written == 0) return false;
    encoded[written] = '\0';
    const int length = std::snprintf(out, size, "Authorization: Basic %s\r\n", encoded);
    explicit_bzero(encoded, sizeof encoded);
    return length > 0 && static_cast<std::size_t>(length) < size;
}

// The credentials of an exchange: the device entry's in a many-device module, else the module's.
qvxml_settings credentialsOf(int id, int index) {
    QvxmlSlot& slot = qvxml_slot(id);
    std::lock_guard guard(slot.lock);
    if (index >= 0 && index < slot.devices.count && slot.devices.entries[static_cast<std::size_t>(index)])
        return slot.devices.entries[static_cast<std::size_t>(index)]->settings;
    return slot.module.settings;
}

int connectSocket(int id, const char* ip, int port, qv_socket_t& result) {
    if (!startSocketLayer()) {
        qvxml_record_socket_error(id, QV_ERR_SOCKET_INIT);
        return QVXML_EXCHANGE_FAILED;
    }
    const qv_socket_t socket = winsock::socket(AF_INET, SOCK_STREAM, 0);
    if (socket == INVALID_SOCKET) {
        qvxml_record_socket_error(id, QV_ERR_SOCKET_CREATE);
        return QVXML_EXCHANGE_FAILED;
    }
    SocketCloser closer(socket);
    if (qv_socket_option(socket, QV_SOCKET_NONBLOCK) != 0) {
        qvxml_record_socket_error(id, QV_ERR_SOCKET_NONBLOCK);
        return QVXML_EXCHANGE_FAILED;
    }
    // Ports are 16-bit: another number reaches no device (rather than a port it wraps to).
    if (port < 1 || port > 65535) {
        WSASetLastError(WSAEADDRNOTAVAIL);
        qvxml_record_socket_error(id, QV_ERR_SOCKET_CONNECT);
        return QVXML_EXCHANGE_FAILED;
    }
    sockaddr_in device{};
    device.sin_family = AF_INET;
    device.sin_port = htons(static_cast<std::uint16_t>(port));
    device.sin_addr.s_addr = inet_addr(ip);
    if (winsock::connect(socket, reinterpret_cast<const sockaddr*>(&device), sizeof device) != 0 &&
        WSAGetLastError() != WSAEWOULDBLOCK) {
        qvxml_record_socket_error(id, QV_ERR_SOCKET_CONNECT);
        return QVXML_EXCHANGE_FAILED;
    }
    // Writable once connected; a refused attempt shows in the exception set at once.
    winsock::fd_set writable, failed;
    writable.add(socket);
    failed.add(socket);
    const int ready = qv_select(1, nullptr, &writable, &failed, kConnectSteps, runFlag(id), qvxml_network_step_ms());
    if (ready == QV_SELECT_STOPPED) return QVXML_EXCHANGE_STOPPED;
    if (ready != 0 || !writable.contains(socket)) {
        int error = WSAETIMEDOUT;
        int size = sizeof error;
        if (ready == 0) winsock::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
        WSASetLastError(error);
        qvxml_record_socket_error(id, QV_ERR_SOCKET_CONNECT);
        return QVXML_EXCHANGE_FAILED;
    }
    sockaddr_in peer{};
    int peerSize = sizeof peer;
    if (winsock::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) {
        qvxml_record_socket_error(id, QV_ERR_SOCKET_CONNECT);
        return QVXML_EXCHANGE_FAILED;
    }
    result = closer.release();
    return QVXML_EXCHANGE_DONE;
}

// "POST /setup.xml HTTP/1.0" with the document into `target`; 81 when it does not fit.
int formatPost(int id, const char* document, const qvxml_settings& settings, char* target) {
    char authorization[kAuthorizationSize];
    if (!authorizationLine(settings.set_user, settings.set_password, authorization, sizeof authorization)) {
        recordOwnError(id, QV_ERR_LENGTH_MAX);
        return -1;
    }
    auto post = std::unique_ptr<char[]>(new (std::nothrow) char[QVXML_TEXT_SIZE]);
    if (!post) {
        qvxml_record_error(id, QV_ERR_MEMORY);
        return -1;
    }
    const int length = std::snprintf(post.get(), QVXML_TEXT_SIZE,
                                     "POST /setup.xml HTTP/1.0\r\n%sContent-Type: text/xml\r\nContent-Length: %i\r\n\r\n%s",
                                     authorization, static_cast<int>(std::strlen(document)), document);
    explicit_bzero(authorization, sizeof authorization);
    if (length < 0 || length >= QVXML_TEXT_SIZE) {
        explicit_bzero(post.get(), QVXML_TEXT_SIZE);
        recordOwnError(id, QV_ERR_LENGTH_MAX);
        return -1;
    }
    std::memcpy(target, post.get(), static_cast<std::size_t>(length) + 1);
    explicit_bzero(post.get(), static_cast<std::size_t>(length));
    return 0;
}

// Parses a received body under the parse lock.
int parseBody(int id, char* buffer, int length, int kind) {
    std::lock_guard parse(qvxml_parse_lock());
    return qvxml_parse(id, buffer, length, kind);
}

}  // namespace

int qvxml_http_connect(int id, int index, const char* ip, int port, qv_socket_t& socket) {
    socket = INVALID_SOCKET;
    const int result = connectSocket(id, ip, port, socket);
    if (result == QVXML_EXCHANGE_STOPPED) return result;
    QvxmlSlot& slot = qvxml_slot(id);
    qvxml_callbacks callbacks;
    void* user;
    qv_last_error error;
    {
        std::lock_guard guard(slot.lock);
        callbacks = slot.module.settings.callbacks;
        user = slot.module.user;
        error = slot.lastError;
    }
    if (result == QVXML_EXCHANGE_DONE) {
        if (callbacks.cb_connect != nullptr) callbacks.cb_connect(id, user, index);
    } else if (callbacks.cb_error != nullptr) {
        callbacks.cb_error(id, user, index, &error);
    }
    if (stopped(id)) {  // closed from the callback
        if (socket != INVALID_SOCKET) qv_socket_close(socket);
        socket = INVALID_SOCKET;
        return QVXML_EXCHANGE_STOPPED;
    }
    return result;
}

int qvxml_http_send(int id, qv_socket_t socket, const char* text, int length) {
    using Clock = std::chrono::steady_clock;
    const int step = qvxml_network_step_ms();
    const auto deadline = Clock::now() + std::chrono::milliseconds(kSendSteps * step);
    int sent = 0;
    while (sent < length) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            WSASetLastError(WSAETIMEDOUT);
            qvxml_record_socket_error(id, QV_ERR_SOCKET_SELECT_WRITE);
            return QVXML_EXCHANGE_FAILED;
        }
        winsock::fd_set writable;
        writable.add(socket);
        const int ready = qv_select(1, nullptr, &writable, nullptr, 1, runFlag(id),
                                    static_cast<int>(std::min<long long>(left, step)));
        if (ready == QV_SELECT_STOPPED) return QVXML_EXCHANGE_STOPPED;
        if (ready != 0) continue;
        const int now = winsock::send(socket, text + sent, length - sent, 0);
        if (now == SOCKET_ERROR) {
            if (WSAGetLastError() == WSAEWOULDBLOCK) continue;
            qvxml_record_socket_error(id, QV_ERR_SEND);
            return QVXML_EXCHANGE_FAILED;
        }
        sent += now;
    }
    return QVXML_EXCHANGE_DONE;
}

int qvxml_http_recv(int id, qv_socket_t socket, char* buffer, int& length) {
    QvxmlHttpAnswer answer(buffer, length);
    length = 0;
    char chunk[kReadBytes];
    for (;;) {
        winsock::fd_set readable;
        readable.add(socket);
        const int ready = qv_select(1, &readable, nullptr, nullptr, kSilentSteps, runFlag(id), qvxml_network_step_ms());
        if (ready == QV_SELECT_STOPPED) return QVXML_EXCHANGE_STOPPED;
        // Silence ends the answer with what came so far: a device may keep the connection open
        // after its answer. An empty or cut document then fails as XML.
        if (ready != 0) break;
        const int got = winsock::recv(socket, chunk, sizeof chunk, 0);
        if (got == 0) break;  // the device closed the connection: the answer is complete
        if (got < 0) {
            if (WSAGetLastError() == WSAEWOULDBLOCK) continue;
            qvxml_record_socket_error(id, QV_ERR_RECV);
            return QVXML_EXCHANGE_FAILED;
        }
        if (const int code = answer.feed(chunk, got)) {
            recordOwnError(id, code);
            return QVXML_EXCHANGE_FAILED;
        }
    }
    if (const int code = answer.finish()) {
        recordOwnError(id, code);
        return QVXML_EXCHANGE_FAILED;
    }
    length = answer.bodyLength();
    return QVXML_EXCHANGE_DONE;
}

int qvxml_http_request(int id, const char* ip, int port, char* buffer, int& length, int document, int index) {
    const int size = length;
    length = 0;
    if (stopped(id)) return QVXML_EXCHANGE_STOPPED;

    char request[kGetRequestSize];
    if (document == QVXML_DOCUMENT_VALUES) {
        std::snprintf(request, sizeof request, "GET /values.xml HTTP/1.0\r\n\r\n");  // never with credentials
    } else {
        qvxml_settings credentials = credentialsOf(id, index);
        char authorization[kAuthorizationSize];
        const bool built =
            authorizationLine(credentials.get_user, credentials.get_password, authorization, sizeof authorization);
        const int written = std::snprintf(request, sizeof request, "GET /setup.xml HTTP/1.0\r\n%s\r\n", authorization);
        explicit_bzero(authorization, sizeof authorization);
        explicit_bzero(&credentials, sizeof credentials);
        if (!built || written < 0 || static_cast<std::size_t>(written) >= sizeof request) {
            recordOwnError(id, QV_ERR_LENGTH_MAX);
            return QVXML_EXCHANGE_FAILED;
        }
    }

    qv_socket_t socket;
    int result = qvxml_http_connect(id, index, ip, port, socket);
    if (result != QVXML_EXCHANGE_DONE) return result;
    SocketCloser closer(socket);
    result = qvxml_http_send(id, socket, request, static_cast<int>(std::strlen(request)));
    explicit_bzero(request, sizeof request);
    if (result != QVXML_EXCHANGE_DONE) return result;
    int received = size;
    result = qvxml_http_recv(id, socket, buffer, received);
    if (result != QVXML_EXCHANGE_DONE) return result;
    closer.close();
    if (parseBody(id, buffer, received, document) != 0) return QVXML_EXCHANGE_FAILED;
    length = received;
    return QVXML_EXCHANGE_DONE;
}

int qvxml_http_post_setup(int id, int index, const char* ip, int port, const char* request, char* answer,
                          int& length) {
    const int size = length;
    length = 0;
    if (stopped(id)) return QVXML_EXCHANGE_STOPPED;
    qv_socket_t socket;
    int result = qvxml_http_connect(id, index, ip, port, socket);
    if (result != QVXML_EXCHANGE_DONE) return result;
    SocketCloser closer(socket);
    result = qvxml_http_send(id, socket, request, static_cast<int>(strnlen(request, QVXML_TEXT_SIZE)));
    if (result != QVXML_EXCHANGE_DONE) return result;
    int received = size;
    result = qvxml_http_recv(id, socket, answer, received);
    if (result != QVXML_EXCHANGE_DONE) return result;
    closer.close();
    if (parseBody(id, answer, received, QVXML_KIND_SETUP) != 0) return QVXML_EXCHANGE_FAILED;
    length = received;
    return QVXML_EXCHANGE_DONE;
}

int qvxml_build_post_text(int id, const char* text, int length, const qvxml_settings& settings, char* target) {
    if (text == nullptr || length < 0) {
        recordOwnError(id, QV_ERR_POINTER_NULL);
        return -1;
    }
    if (static_cast<std::size_t>(length) > kMaxXmlTextBytes) {
        recordOwnError(id, QV_ERR_LENGTH_MAX);
        return -1;
    }
    // Room for what the filter adds (its own declaration, moved Idx elements).
    const int size = length + 1024;
    auto work = std::unique_ptr<char[]>(new (std::nothrow) char[static_cast<std::size_t>(size)]());
    if (!work) {
        qvxml_record_error(id, QV_ERR_MEMORY);
        return -1;
    }
    std::memcpy(work.get(), text, strnlen(text, static_cast<std::size_t>(length)));
    if (qvxml_post_filter(id, work.get(), size) != 0) return -1;
    return formatPost(id, work.get(), settings, target);
}

int qvxml_build_post_setup(int id, const qvxml_setup& setup, const qvxml_setup_counts& counts,
                           const qvxml_settings& settings, char* target) {
    auto work = std::unique_ptr<char[]>(new (std::nothrow) char[QVXML_TEXT_SIZE]());
    if (!work) {
        qvxml_record_error(id, QV_ERR_MEMORY);
        return -1;
    }
    if (qvxml_setup_writer(setup, counts, work.get(), QVXML_TEXT_SIZE) < 0) {
        recordOwnError(id, QV_ERR_LENGTH_MAX);
        return -1;
    }
    if (qvxml_post_filter(id, work.get(), QVXML_TEXT_SIZE) != 0) return -1;
    return formatPost(id, work.get(), settings, target);
}

int qvxml_build_manager_post(int id, const char* ip, int port, const qvxml_settings& settings, char* target) {
    // The address and port go into the device's setup: only a dotted IPv4 address and a 16-bit
    // port, so the text cannot add elements of its own.
    in_addr address{};
    if (ip == nullptr || strnlen(ip, QVXML_IP_SIZE) >= QVXML_IP_SIZE || inet_pton(AF_INET, ip, &address) != 1) {
        recordOwnError(id, QV_ERR_IP_NOT_VALID);
        return -1;
    }
    if (port < 1 || port > 65535) {
        recordOwnError(id, QV_ERR_NUMBER_RANGE);
        return -1;
    }
    char document[1024];
    XmlTextBuffer xml(document, sizeof document);
    xml.append("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Root>\n<SnmpTraps>\n<Entry>\n<Idx>1</Idx>\n<Community>");
    xml.appendEscaped(qvxml_manager_community());
    xml.append("</Community>\n<IPaddr>");
    xml.append(ip);
    xml.append("</IPaddr>\n<Port>");
    xml.append(std::to_string(port));
    xml.append("</Port>\n<E>1</E>\n</Entry>\n</SnmpTraps>\n</Root>");
    if (xml.full()) {
        recordOwnError(id, QV_ERR_LENGTH_MAX);
        return -1;
    }
    return formatPost(id, document, settings, target);
}

}  // namespace ventrel
