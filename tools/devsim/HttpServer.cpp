// The device web server (HttpServer.h).
#include "tools/devsim/HttpServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <charconv>
#include <cstdio>

namespace devsim {
namespace {

// How long a connection may take to send its request, and how long a silenced one is held.
constexpr std::chrono::seconds kRequestTimeout{15};
// Also limits how long a connection stays open after a complete answer under the keep-open fault.
constexpr std::chrono::seconds kSilentHold{120};
// Counted from the end of our sending; a client that closes sooner ends the connection at once.
constexpr std::chrono::seconds kCloseLinger{2};
// Further clients are still accepted, but their sockets are closed straight away.
constexpr std::size_t kMaxConnections = 64;

// The character passes through unsigned char because tolower is undefined for negative values,
// which bytes above 127 can be.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Removing a trailing carriage return lets CRLF and bare LF lines be handled alike. The result is
// a view into the argument and is valid only as long as that text.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// The http-status fault can ask for codes not listed here, 418 for example; they get a neutral
// word so that the status line stays complete.
const char* reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 411:
            return "Length Required";
        case 413:
            return "Request Entity Too Large";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

HttpReply textReply(int status, std::string text) {
    HttpReply reply;
    reply.status = status;
    reply.contentType = "text/plain";
    reply.body = std::move(text) + "\n";
    return reply;
}

// Without a configured user every request passes. The comparison is made on the encoded form, so
// nothing has to be decoded: user "a" with password "b" must arrive as "YTpi". The header is
// looked up in lower case, as parseRequest stores it.
bool authorized(const HttpRequest& request, const HttpSettings& settings) {
    if (settings.user.empty()) return true;
    const auto header = request.headers.find("authorization");
    if (header == request.headers.end()) return false;
    const std::string_view value = trim(header->second);
    const auto blank = value.find(' ');
    if (blank == std::string_view::npos || lower(std::string(value.substr(0, blank))) != "basic") return false;
    const std::string expected = base64Encode(settings.user + ":" + settings.password);
    const std::string_view given = trim(value.substr(blank + 1));
    // Compare every byte, whatever the first difference.
    unsigned difference = given.size() == expected.size() ? 0u : 1u;
    // Only the common length is walked, to stay inside both texts; a difference in length has
    // already been recorded above.
    for (std::size_t i = 0; i < std::min(given.size(), expected.size()); ++i) {
        difference |= static_cast<unsigned>(given[i] ^ expected[i]);
    }
    return difference == 0;
}

// The extra header names the scheme, which is what makes a browser ask for a user and password.
HttpReply unauthorized() {
    HttpReply reply = textReply(401, "Authorization required");
    reply.headers.emplace_back("WWW-Authenticate", "Basic realm=\"Ostrel device\"");
    return reply;
}

// Applies a setup body in steps: output switches, then the other settings, then the name. If the
// switches cannot be read the answer is 400 and none of these steps has run, though the body has
// already been recorded.
HttpReply postSetup(Device& device, const HttpRequest& request, const HttpSettings& settings) {
    // Every body is kept as it came, for tests that check what was sent.
    device.posts.push_back(request.body);
    // Drops the oldest body, so the list holds the latest kKeptPosts.
    if (device.posts.size() > kKeptPosts) device.posts.erase(device.posts.begin());
    std::string error;
    const auto switches = readBinaryOutSet(request.body, error);
    if (!switches) return textReply(400, error);
    for (const OutputSwitch& change : *switches) {
        const auto output = device.outputs.find(change.row);
        // A switch for a row the device does not have is passed over, and the rest still take
        // effect.
        if (output != device.outputs.end()) output->second.on = change.on;
    }
    applySetupChanges(device, request.body);
    // A new device name, as the LAN setup writes it after a network setup.
    if (auto name = readNetworkName(request.body)) device.name = std::move(*name);
    HttpReply reply;
    // Built after the changes, so the client sees the new state in the answer to its own post.
    reply.body = setupDocument(device, settings.documents);
    return reply;
}

}  // namespace

// Takes three bytes at a time as 24 bits and writes them as four 6-bit characters; a shorter rest
// is padded with equals signs.
std::string base64Encode(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned group = (static_cast<unsigned char>(bytes[i]) << 16) |
                               (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) encoded += kAlphabet[(group >> shift) & 63];
    }
    const std::size_t rest = bytes.size() - i;
    // One byte left gives two characters and two signs, two bytes give three and one: "M" becomes
    // "TQ==" and "Ma" becomes "TWE=".
    if (rest > 0) {
        unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        encoded += kAlphabet[(group >> 18) & 63];
        encoded += kAlphabet[(group >> 12) & 63];
        encoded += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
        encoded += '=';
    }
    return encoded;
}

// Has three outcomes: a request, nothing with badStatus set when the input is to be refused, and
// nothing with badStatus 0 when more bytes are needed. It keeps no state, so the caller passes
// everything received so far each time.
std::optional<HttpRequest> parseRequest(std::string_view received, int& badStatus) {
    badStatus = 0;
    // The head ends at the first empty line (CRLF CRLF or LF LF).
    std::size_t headEnd = received.find("\r\n\r\n");
    std::size_t bodyStart = headEnd == std::string_view::npos ? headEnd : headEnd + 4;
    const std::size_t bareEnd = received.find("\n\n");
    // The earlier of the two endings counts, since a body may itself contain the other kind of
    // empty line.
    if (bareEnd != std::string_view::npos && (headEnd == std::string_view::npos || bareEnd < headEnd)) {
        headEnd = bareEnd;
        bodyStart = bareEnd + 2;
    }
    if (headEnd == std::string_view::npos) {
        // Stops a client that never ends its head from filling memory until the timeout.
        if (received.size() > kMaxRequestHead) badStatus = 413;
        return std::nullopt;
    }

    HttpRequest request;
    std::string_view head = received.substr(0, headEnd);
    const auto lineEnd = head.find('\n');
    const std::string_view requestLine = trim(head.substr(0, lineEnd));
    const auto firstBlank = requestLine.find(' ');
    // If there is no first blank, the + 1 wraps to 0 and the search merely starts at the front;
    // the check of firstBlank below catches that case.
    const auto secondBlank = requestLine.find(' ', firstBlank + 1);
    if (firstBlank == std::string_view::npos || secondBlank == std::string_view::npos ||
        requestLine.substr(secondBlank + 1).substr(0, 5) != "HTTP/") {
        // A request line without a version, such as "GET /values.xml", is refused here too.
        badStatus = 400;
        return std::nullopt;
    }
    request.method = std::string(requestLine.substr(0, firstBlank));
    request.target = std::string(requestLine.substr(firstBlank + 1, secondBlank - firstBlank - 1));

    head = lineEnd == std::string_view::npos ? std::string_view{} : head.substr(lineEnd + 1);
    while (!head.empty()) {
        const auto end = head.find('\n');
        const std::string_view line = trim(head.substr(0, end));
        head = end == std::string_view::npos ? std::string_view{} : head.substr(end + 1);
        if (line.empty()) continue;
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) {
            badStatus = 400;
            return std::nullopt;
        }
        // Names are stored in lower case so that lookups need not care how the client wrote them.
        // When a header is repeated, the last value stays.
        request.headers[lower(std::string(trim(line.substr(0, colon))))] = std::string(trim(line.substr(colon + 1)));
    }

    std::size_t bodyLength = 0;
    const auto length = request.headers.find("content-length");
    if (length != request.headers.end()) {
        const std::string& text = length->second;
        // bodyLength is unsigned, so from_chars rejects "-1"; the check on the end pointer rejects
        // trailing characters.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bodyLength);
        if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
            badStatus = 400;
            return std::nullopt;
        }
        if (bodyLength > kMaxRequestBody) {
            badStatus = 413;
            return std::nullopt;
        }
    } else if (request.method == "POST") {
        // Without a length the end of a posted body cannot be known. Other methods may omit it and
        // then have an empty body.
        badStatus = 411;
        return std::nullopt;
    }
    // The body is still arriving: badStatus stays 0 and the caller waits. Bytes beyond the stated
    // length are left out of the request.
    if (received.size() - bodyStart < bodyLength) return std::nullopt;
    request.body = std::string(received.substr(bodyStart, bodyLength));
    return request;
}

// Decides the answer but sends nothing; timing, pieces and keep-open are only noted in the reply
// for HttpServer to carry out. The query is cut off first, so "/values.xml?x=1" is handled as
// "/values.xml".
HttpReply answerHttpRequest(Device& device, const HttpRequest& request, const HttpSettings& settings) {
    const std::string path = request.target.substr(0, request.target.find('?'));
    HttpReply reply;
    // Comes before everything else, so a post that meets this fault changes nothing on the device.
    if (findHttpFault(device.faults, FaultKind::HttpSilent, path) != nullptr) {
        reply.silent = true;
        return reply;
    }
    const Fault* delay = findHttpFault(device.faults, FaultKind::HttpDelay, path);
    const bool document = path == "/values.xml" || path == "/setup.xml";
    const bool log = isLogPath(path);

    // The order of this chain matters. A forced status wins before any setup is applied, an
    // unknown path gives 404 whatever the method, and a wrong method gives 405 even without
    // credentials.
    if (const Fault* status = findHttpFault(device.faults, FaultKind::HttpStatus, path)) {
        reply = textReply(static_cast<int>(status->status), reasonPhrase(static_cast<int>(status->status)));
    } else if (!document && !log) {
        reply = textReply(404, "Not Found");
    } else if (request.method != "GET" && !(request.method == "POST" && path == "/setup.xml")) {
        reply = textReply(405, "Method Not Allowed");
    } else if ((path == "/setup.xml" || log) && !authorized(request, settings)) {
        // Setup and logs need credentials; /values.xml is served without them even when a user is
        // configured.
        reply = unauthorized();
    } else if (log) {
        reply.contentType = path == "/spilog.bin" ? "application/octet-stream" : "text/plain";
        reply.body = serveLogPath(device, path);
    } else if (request.method == "POST") {
        reply = postSetup(device, request, settings);
    } else if (path == "/values.xml") {
        reply.body = valuesDocument(device);
    } else {
        reply.body = setupDocument(device, settings.documents);
    }
    // Replaces the body only after a successful answer has been made, so a post has already taken
    // effect and errors keep their own text.
    if (reply.status == 200 && findHttpFault(device.faults, FaultKind::HttpNotXml, path) != nullptr) {
        reply.contentType = "text/plain";
        reply.body = notXmlDocument();
    }
    // Applies to whichever reply was chosen above, errors included.
    if (delay != nullptr) reply.delay = delay->delay;
    if (const Fault* split = findHttpFault(device.faults, FaultKind::HttpSplit, path)) {
        reply.pieceBytes = split->pieceBytes;
        reply.pieceGap = split->delay;
    }
    reply.keepOpen = findHttpFault(device.faults, FaultKind::HttpKeepOpen, path) != nullptr;
    return reply;
}

// The header says close even under the keep-open fault; that fault changes what the server does
// with the socket, not what it announces.
std::string formatReply(const HttpReply& reply) {
    std::string text = "HTTP/1.0 " + std::to_string(reply.status) + " " + reasonPhrase(reply.status) + "\r\n";
    text += "Content-Type: " + reply.contentType + (reply.contentType == "text/xml" ? "; charset=utf-8" : "") + "\r\n";
    text += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    for (const auto& [name, value] : reply.headers) text += name + ": " + value + "\r\n";
    text += "Connection: close\r\n\r\n";
    return text + reply.body;
}

// One client connection: its received bytes, then the answer being sent.
struct HttpServer::Connection {
    UniqueFd fd;
    std::string received;
    std::string sending;
    std::size_t sent = 0;
    bool requestDone = false;  // no more reading for the request
    // One timer serves the phases in turn: waiting for the request, holding or delaying the
    // answer, sending, and lingering. A new phase replaces it, so at most one of these limits is
    // pending.
    EventLoop::TimerId timer = 0;
    std::size_t pieceBytes = 0;  // the split fault: bytes per send, and the pause after each
    std::chrono::milliseconds pieceGap{0};
    // 0 means that no pause is running; the loop's timer ids start at 1.
    EventLoop::TimerId pieceTimer = 0;
    bool keepOpen = false;
};

// The handler captures this, so the server must stay at its address while it is watched, and the
// loop must outlive it because the destructor still calls it.
HttpServer::HttpServer(EventLoop& loop, Device& device, const HttpSettings& settings, UniqueFd listener,
                       bool verbose)
    : loop_(loop), device_(device), settings_(settings), listener_(std::move(listener)), verbose_(verbose) {
    loop_.watch(listener_.get(), POLLIN, [this](short) { onAccept(); });
}

// The old watch is removed while its descriptor number is still at hand. Connections already
// accepted carry on.
void HttpServer::replaceListener(UniqueFd listener) {
    loop_.unwatch(listener_.get());
    listener_ = std::move(listener);
    loop_.watch(listener_.get(), POLLIN, [this](short) { onAccept(); });
}

// Handlers and timers capture this, so all of them have to be gone before the object is. Each
// close() erases its connection, which ends the loop below.
HttpServer::~HttpServer() {
    loop_.unwatch(listener_.get());
    while (!connections_.empty()) close(connections_.begin()->first);
}

// Handlers keep an id instead of a pointer because the connection may be gone when they run. Ids
// count upwards and are not given out again, so an old one cannot reach a newer connection.
HttpServer::Connection* HttpServer::find(std::uint64_t id) {
    const auto found = connections_.find(id);
    return found == connections_.end() ? nullptr : found->second.get();
}

// Takes all waiting clients in one go and stops when accept4 fails. The listener must be
// non-blocking, or the last call would stall the whole loop.
void HttpServer::onAccept() {
    while (true) {
        UniqueFd fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd) return;
        // Going on with the loop empties the queue; clients left in it would wake poll() again
        // immediately.
        if (connections_.size() >= kMaxConnections) continue;  // closed at once
        const std::uint64_t id = nextId_++;
        auto connection = std::make_unique<Connection>();
        connection->fd = std::move(fd);
        connection->timer = loop_.after(kRequestTimeout, [this, id] { close(id); });
        loop_.watch(connection->fd.get(), POLLIN, [this, id](short revents) { onEvent(id, revents); });
        connections_[id] = std::move(connection);
    }
}

// Reads first and writes second, both possible in one call. Reading stays enabled while an answer
// goes out, which is how a client that leaves early is noticed.
void HttpServer::onEvent(std::uint64_t id, short revents) {
    Connection* connection = find(id);
    if (connection == nullptr) return;
    // poll() reports hang-ups and errors without being asked; recv then tells whether the
    // connection is finished.
    if (revents & (POLLIN | POLLHUP | POLLERR)) {
        char buffer[4096];
        // One read per event is enough, since poll() reports the descriptor again while data is
        // left.
        const ssize_t count = ::recv(connection->fd.get(), buffer, sizeof buffer, 0);
        if (count == 0 || (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            close(id);  // the client went away (or has read the whole answer)
            return;
        }
        // Once a request is complete, later bytes are read and dropped, so each connection gets
        // one answer.
        if (count > 0 && !connection->requestDone) {
            connection->received.append(buffer, static_cast<std::size_t>(count));
            int badStatus = 0;
            const auto request = parseRequest(connection->received, badStatus);
            if (badStatus != 0) {
                // Set before the answer is started, so that no further bytes can trigger a second
                // one.
                connection->requestDone = true;
                onRequest(id, textReply(badStatus, reasonPhrase(badStatus)));
            } else if (request) {
                connection->requestDone = true;
                const HttpReply reply = answerHttpRequest(device_, *request, settings_);
                if (verbose_) {
                    std::fprintf(stderr, "devsim: %s: http %s %s -> %s\n", device_.address.c_str(),
                                 request->method.c_str(), request->target.c_str(),
                                 reply.silent ? "no answer" : std::to_string(reply.status).c_str());
                }
                onRequest(id, reply);
            }
        }
    }
    // Looked up afresh so that the writing half does not rely on what the calls above did to the
    // connection.
    connection = find(id);
    if (connection != nullptr && (revents & POLLOUT) && !connection->sending.empty()) {
        std::size_t length = connection->sending.size() - connection->sent;
        // With pieces of 7 bytes, an answer of 20 bytes leaves as 7, 7 and 6.
        if (connection->pieceBytes > 0) length = std::min(length, connection->pieceBytes);
        // MSG_NOSIGNAL turns a vanished client into an error return; otherwise SIGPIPE would by
        // default end the simulator.
        const ssize_t count = ::send(connection->fd.get(), connection->sending.data() + connection->sent, length,
                                     MSG_NOSIGNAL);
        if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            close(id);
            return;
        }
        // The socket may take less than was offered; the remainder starts at sent when it is next
        // writable.
        if (count > 0) connection->sent += static_cast<std::size_t>(count);
        if (connection->sent == connection->sending.size()) {
            connection->sending.clear();
            // An idle socket is nearly always writable, so leaving POLLOUT on would make the loop
            // spin.
            loop_.setEvents(connection->fd.get(), POLLIN);
            loop_.cancel(connection->timer);
            if (connection->keepOpen) {
                connection->timer = loop_.after(kSilentHold, [this, id] { close(id); });
            } else {
                // All sent: end our side and give the client a moment to close its own.
                ::shutdown(connection->fd.get(), SHUT_WR);
                connection->timer = loop_.after(kCloseLinger, [this, id] { close(id); });
            }
        } else if (count > 0 && connection->pieceBytes > 0) {
            // A piece is out: pause before the next.
            loop_.setEvents(connection->fd.get(), POLLIN);
            // The id is kept so that close() can cancel the pause. Until the timer fires POLLOUT
            // stays off, which is what holds back the next piece.
            connection->pieceTimer = loop_.after(connection->pieceGap, [this, id] {
                if (Connection* paused = find(id)) {
                    paused->pieceTimer = 0;
                    loop_.setEvents(paused->fd.get(), POLLIN | POLLOUT);
                }
            });
        }
    }
}

// Ends the request timeout and puts the reply into effect. A silent reply sends nothing and merely
// keeps the socket open until the hold runs out.
void HttpServer::onRequest(std::uint64_t id, const HttpReply& reply) {
    Connection* connection = find(id);
    if (connection == nullptr) return;
    loop_.cancel(connection->timer);
    if (reply.silent) {
        connection->timer = loop_.after(kSilentHold, [this, id] { close(id); });
        return;
    }
    // Copied to the connection because the reply is gone by the time onEvent sends.
    connection->pieceBytes = reply.pieceBytes;
    connection->pieceGap = reply.pieceGap;
    connection->keepOpen = reply.keepOpen;
    // Formatted now even if sending is delayed, so a late answer shows the device as it was at the
    // request.
    std::string bytes = formatReply(reply);
    if (reply.delay.count() > 0) {
        // The lambda is mutable so that the captured text can be moved out instead of copied.
        connection->timer = loop_.after(reply.delay, [this, id, bytes = std::move(bytes)]() mutable {
            startSending(id, std::move(bytes));
        });
    } else {
        startSending(id, std::move(bytes));
    }
}

// Only queues the bytes and asks for POLLOUT; the sending itself happens in onEvent once the
// socket is writable.
void HttpServer::startSending(std::uint64_t id, std::string bytes) {
    Connection* connection = find(id);
    if (connection == nullptr) return;
    connection->sending = std::move(bytes);
    connection->sent = 0;
    loop_.setEvents(connection->fd.get(), POLLIN | POLLOUT);
    // A client that does not take the answer is dropped after a while.
    loop_.cancel(connection->timer);
    connection->timer = loop_.after(kRequestTimeout, [this, id] { close(id); });
}

// Cancels the timers and the watch before the connection and its descriptor are destroyed; a watch
// left behind could hit a new socket with the same number. An id already closed is ignored, so
// calling twice does no harm.
void HttpServer::close(std::uint64_t id) {
    const auto found = connections_.find(id);
    if (found == connections_.end()) return;
    loop_.cancel(found->second->timer);
    if (found->second->pieceTimer != 0) loop_.cancel(found->second->pieceTimer);
    loop_.unwatch(found->second->fd.get());
    connections_.erase(found);
}

}  // namespace devsim
