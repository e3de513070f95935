// The device name over HTTP (UdpsHttpName.h).
#include "lansetup/UdpsHttpName.h"

#include "platform/base/Clock.h"
#include "platform/text/CodePage.h"

#include <algorithm>
#include <cstring>

namespace lorvik {
namespace {

// A wait is made in real slices of at most this length, so that a job stop ends it at once and
// a deadline on the process clock (which a test may move) is seen soon after it has passed.
constexpr int kStopSliceMs = 50;

constexpr std::string_view kOpenTag = "<DeviceName>";
constexpr std::string_view kCloseTag = "</DeviceName>";

// Escapes what would end or distort element text; quotes may stay, since the name is not placed in
// an attribute.
std::string escapeXmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

bool isUtf8(std::string_view text) {
    const auto converted = platform::convertToUtf8(text, "UTF-8");
    return converted.has_value();
}

}  // namespace

std::string buildWriteNameRequest(std::string_view name) {
    // The body declares utf-8, so a name that does not pass as UTF-8 is treated as ANSI text and
    // converted.
    const std::string text = isUtf8(name) ? std::string(name) : platform::ansiToUtf8(name);
    const std::string body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Root>\n<Network>\n<Name>" +
                             escapeXmlText(text) + "</Name>\n</Network>\n</Root>";
    // Content-Length counts the bytes of the finished body, after conversion and escaping, so the
    // body has to be built first.
    return "POST /setup.xml HTTP/1.0\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

bool findDeviceName(std::string_view answer, char* name) {
    const std::size_t open = answer.find(kOpenTag);
    const std::size_t close = answer.find(kCloseTag);
    if (open == std::string_view::npos || close == std::string_view::npos) return false;
    const std::size_t start = open + kOpenTag.size();
    // Both searches start at the beginning, so a closing tag may come before the opening one.
    // Without this test the unsigned subtraction below would wrap to a huge length.
    if (close < start) return false;
    // The opening tag has 12 characters: found at 10 with the closing tag at 25, it gives start 22
    // and length 3. Longer names are cut to leave room for the terminator, so the target needs
    // kNameFieldSize bytes.
    const std::size_t length = std::min(close - start, kNameFieldSize - 1);
    std::memcpy(name, answer.data() + start, length);
    name[length] = '\0';
    return true;
}

int UdpsHttpName::fail(const char* message) {
    // The error is recorded before the close, which could replace the socket layer's last error.
    lastError_.recordSocket(message);
    qvudps_tcp_close();
    return -1;
}

UdpsHttpName::Wait UdpsHttpName::waitFor(bool write) {
    // The earlier limit wins: with the defaults, a wait that begins 4000 ms into the exchange has
    // 1000 ms left, not 2000.
    const std::uint64_t limit = std::min(deadline_, platform::monotonicMs() + clockMs(config_.httpWaitMs));
    for (;;) {
        // A stop leaves by the same path as a timeout, so callers see TimedOut for both.
        if (stopRequested(control_)) break;
        const std::uint64_t now = platform::monotonicMs();
        if (now >= limit) break;
        const auto slice = static_cast<long long>(std::min<std::uint64_t>(limit - now, kStopSliceMs));
        // select overwrites the sets it is given, so they are rebuilt for each slice.
        winsock::fd_set ready;
        winsock::fd_set failed;
        ready.add(socket_);
        failed.add(socket_);
        // A slice is at most 50 ms, or 50000 microseconds, so the seconds field can stay 0.
        const timeval wait{0, static_cast<suseconds_t>(slice * 1000)};
        const int count = winsock::select(0, write ? nullptr : &ready, write ? &ready : nullptr, &failed, &wait);
        if (count == SOCKET_ERROR) {
            if (WSAGetLastError() == WSAEINTR) continue;
            return Wait::Failed;
        }
        if (failed.contains(socket_)) {
            // A connect that failed: its reason becomes the socket layer's last error.
            int reason = 0;
            int size = sizeof reason;
            winsock::getsockopt(socket_, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&reason), &size);
            // A reason of 0 is replaced, so that a failed wait does not leave a success code
            // behind.
            WSASetLastError(reason != 0 ? reason : WSAECONNREFUSED);
            return Wait::Failed;
        }
        // A count of 0 only means that the slice ran out; the loop then checks the stop and the
        // limit again.
        if (count > 0) return Wait::Ready;
    }
    WSASetLastError(WSAETIMEDOUT);
    return Wait::TimedOut;
}

int UdpsHttpName::qvudps_tcp_connect(const char* ip, std::uint16_t port) {
    qvudps_tcp_close();
    // One deadline covers connect, send and read, so a slow connect leaves less time for the rest.
    deadline_ = platform::monotonicMs() + clockMs(config_.httpExchangeMs);
    if (qv_socket_startup() != 0) return fail("Create socket failed");
    socket_ = winsock::socket(AF_INET, SOCK_STREAM, 0);
    if (socket_ == INVALID_SOCKET) return fail("Create socket failed");
    // Must come before connect, which would otherwise block where neither a stop nor the deadline
    // could end it.
    if (qv_socket_option(socket_, QV_SOCKET_NONBLOCK) != 0) return fail("Socket nonblock setup failed");

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (inet_pton(AF_INET, ip, &address.sin_addr) != 1) {
        // inet_pton sets no error code for malformed text, so one is supplied for fail() to
        // record.
        WSASetLastError(WSAEINVAL);
        return fail("Connect module failed");
    }
    if (winsock::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        WSAGetLastError() != WSAEWOULDBLOCK) {
        return fail("Connect module failed");
    }
    // The connect is still in progress here; the socket becomes writable once it succeeds.
    if (waitFor(true) != Wait::Ready) return fail("Socket connect failure");
    return 0;
}

int UdpsHttpName::qvudps_tcp_send(const char* bytes, std::size_t length) {
    std::size_t sent = 0;
    while (sent < length) {
        if (waitFor(true) != Wait::Ready) {
            lastError_.recordSocket("Socket select write failure");
            return -1;
        }
        // send may take fewer bytes than offered, so the loop goes on from what was accepted; the
        // cap keeps the length within an int.
        const int chunk = static_cast<int>(std::min<std::size_t>(length - sent, 65536));
        const int done = winsock::send(socket_, bytes + sent, chunk, 0);
        if (done == SOCKET_ERROR) {
            if (WSAGetLastError() == WSAEWOULDBLOCK) continue;
            lastError_.recordSocket("Send failed");
            return -1;
        }
        sent += static_cast<std::size_t>(done);
    }
    return 0;
}

// Reads until the device closes the connection. A timeout or failed wait also returns 0 and keeps
// the bytes received so far, so callers judge by length.
int UdpsHttpName::qvudps_tcp_read(char* buffer, std::size_t& length) {
    length = 0;
    buffer[0] = '\0';
    char chunk[kHttpChunk];
    for (;;) {
        const Wait wait = waitFor(false);
        if (wait == Wait::TimedOut) {
            lastError_.recordSocket("Socket timeout");
            return 0;
        }
        if (wait == Wait::Failed) return 0;
        const int received = winsock::recv(socket_, chunk, sizeof chunk, 0);
        if (received == 0) return 0;  // the device closed the connection
        if (received == SOCKET_ERROR) {
            if (WSAGetLastError() == WSAEWOULDBLOCK) continue;
            lastError_.recordSocket("Recv failed");
            return -1;
        }
        const auto size = static_cast<std::size_t>(received);
        // Equality is refused too, because the terminator needs the last byte of a buffer of
        // UDPS_XML_FILE_SIZE bytes.
        if (length + size >= UDPS_XML_FILE_SIZE) {
            lastError_.recordPlain("XML file size >= UDPS_XML_FILE_SIZE");
            return -1;
        }
        std::memcpy(buffer + length, chunk, size);
        length += size;
        buffer[length] = '\0';
    }
}

void UdpsHttpName::qvudps_tcp_close() {
    if (socket_ != INVALID_SOCKET) qv_socket_close(socket_);
    socket_ = INVALID_SOCKET;
}

int UdpsHttpName::qvudps_read_xml_name(const char* ip, std::uint16_t port, char* name) {
    if (qvudps_tcp_connect(ip, port) != 0) return -1;
    // A failed send is recorded, but whatever the device says is read all the same.
    qvudps_tcp_send(kReadNameRequest.data(), kReadNameRequest.size());
    std::string answer(UDPS_XML_FILE_SIZE, '\0');
    std::size_t length = 0;
    // The result is not consulted: a partial answer serves as long as it holds both tags, and an
    // empty one is caught by the length test below.
    qvudps_tcp_read(answer.data(), length);
    qvudps_tcp_close();
    if (length == 0) {
        lastError_.recordPlain("XML file not found");
        return -1;
    }
    if (!findDeviceName(std::string_view(answer.data(), length), name)) {
        lastError_.recordPlain("DeviceName not found");
        return -1;
    }
    return 0;
}

int UdpsHttpName::qvudps_write_xml_name(const char* ip, std::uint16_t port, const char* name) {
    if (qvudps_tcp_connect(ip, port) != 0) return -1;
    // The name may fill its field without a terminator; at most kNameFieldSize - 1 bytes are read.
    const std::string request = buildWriteNameRequest(std::string_view(name, strnlen(name, kNameFieldSize - 1)));
    if (qvudps_tcp_send(request.data(), request.size()) == 0) {
        std::string answer(UDPS_XML_FILE_SIZE, '\0');
        std::size_t length = 0;
        // The answer is read and dropped, so the connection stays open while the device replies,
        // within the wait limits.
        qvudps_tcp_read(answer.data(), length);
    }
    qvudps_tcp_close();
    // Returning 0 tells only that the connection was made; a failed send shows in lastError_.
    return 0;
}

}  // namespace lorvik
