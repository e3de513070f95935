// The scripted web server of the transfer tests, on POSIX sockets.
#include "httpclient/tests/LoopbackPeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace nerith::testing {
namespace {

// Runs a one-connection-at-a-time HTTP server out of the message loop. The listener's watcher
// leads to accept, which installs a fresh connection; that connection's watcher leads to
// onConnection, which collects bytes until the request is complete and then queues any scripted
// answer. Sending goes through the unsent buffer: flush writes what the socket takes, and watch
// asks for writability while something is left. Sockets are non-blocking because client and server
// share a thread, so a blocking call here would stall both.
void makeNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// The length a request must reach: its head, and for a POST the announced body and a CR LF.
std::optional<std::size_t> completeLength(const std::string& request) {
    const auto headEnd = request.find("\r\n\r\n");
    if (headEnd == std::string::npos) return std::nullopt;
    if (request.rfind("POST ", 0) != 0) return headEnd + 4;
    const auto field = request.find("Content-Length: ");
    // A match past the head lies in the body and doesn't count; the request then ends with its
    // head.
    if (field == std::string::npos || field > headEnd) return headEnd + 4;
    // 16 is the length of "Content-Length: ". With a value of 3, the request is complete 4 + 3 + 2
    // = 9 bytes after headEnd.
    const std::size_t length = std::strtoul(request.c_str() + field + 16, nullptr, 10);
    return headEnd + 4 + length + 2;
}

}  // namespace

LoopbackPeer::Connection::~Connection() {
    // The watcher stops before its descriptor is closed, as the number may be reused at once.
    // After flush has closed the socket, fd is -1 and is not closed twice.
    watcher.stop();
    if (fd >= 0) ::close(fd);
}

LoopbackPeer::LoopbackPeer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof local;
    // The port is left at 0, so the system picks a free one, and getsockname reads it back.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        throw std::runtime_error("the test server cannot listen");
    port_ = ntohs(local.sin_port);
    makeNonBlocking(listener_);
    listenWatcher_ = platform::FdWatcher(listener_, platform::FdReadable, [this](unsigned) { accept(); });
}

LoopbackPeer::~LoopbackPeer() {
    connection_.reset();
    listenWatcher_.stop();
    ::close(listener_);
}

void LoopbackPeer::accept() {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    ++connections_;
    // Replacing the old connection destroys it, which closes its socket if still open.
    connection_ = std::make_unique<Connection>();
    connection_->fd = fd;
    lastRequest_.clear();
    connection_->watcher = platform::FdWatcher(fd, platform::FdReadable, [this](unsigned ready) { onConnection(ready); });
}

void LoopbackPeer::onConnection(unsigned ready) {
    auto& c = *connection_;
    if (ready & platform::FdReadable) {
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::recv(c.fd, buffer, sizeof buffer, 0);
            if (got > 0) {
                c.request.append(buffer, static_cast<std::size_t>(got));
                continue;
            }
            // EAGAIN only means everything has been read; end of stream or a real error marks the
            // client as gone.
            if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) c.clientClosed = true;
            break;
        }
        lastRequest_ = c.request;
        checkComplete();
    }
    if (connection_ && (ready & platform::FdWritable)) flush();
    if (connection_) watch();
}

void LoopbackPeer::checkComplete() {
    auto& c = *connection_;
    // One answer per connection: later bytes are still captured but not counted as another
    // request.
    if (c.complete) return;
    const auto length = completeLength(c.request);
    if (!length || c.request.size() < *length) return;
    c.complete = true;
    ++requests_;
    if (!answer_) return;
    for (const auto& piece : answer_->pieces) send(piece);
    if (answer_->close) close();
}

void LoopbackPeer::send(std::string_view bytes) {
    if (!connection_) return;
    connection_->unsent.append(bytes);
    flush();
    watch();
}

void LoopbackPeer::close() {
    if (!connection_) return;
    // Bytes still queued go out first; with none, flush closes right away.
    connection_->closeWhenSent = true;
    flush();
}

void LoopbackPeer::flush() {
    auto& c = *connection_;
    while (!c.unsent.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
        // would end the test process.
        const ssize_t sent = ::send(c.fd, c.unsent.data(), c.unsent.size(), MSG_NOSIGNAL);
        if (sent <= 0) break;
        c.unsent.erase(0, static_cast<std::size_t>(sent));
    }
    if (c.unsent.empty() && c.closeWhenSent) {
        c.watcher.stop();
        ::close(c.fd);
        c.fd = -1;
    }
}

void LoopbackPeer::watch() {
    auto& c = *connection_;
    if (c.fd < 0) return;
    // A socket at end of stream stays readable, so watching it further would wake the loop again
    // and again.
    unsigned events = c.clientClosed ? 0u : unsigned{platform::FdReadable};
    if (!c.unsent.empty()) events |= platform::FdWritable;
    c.watcher.setEvents(events);
}

}  // namespace nerith::testing
