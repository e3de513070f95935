// A scripted web server on 127.0.0.1 for the transfer tests, served by the test thread's own
// message loop (FdWatcher), so a test waits for it with pumpUntil and never on real time.
//
// It takes any number of connections, one after the other. Each request is captured byte for
// byte until it is complete (the head, then for a POST its Content-Length bytes and the CR LF
// that follows them). Then, with an answer set, the server sends the answer's pieces and closes
// (or keeps the connection open); without one, the test sends and closes by hand.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/FdWatcher.h"

namespace nerith::testing {

class LoopbackPeer {
public:
    struct Answer {
        std::vector<std::string> pieces;  // sent in order, each with its own send call
        bool close = true;                // false: the connection stays open afterwards
    };

    LoopbackPeer();
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1" + path (the port is passed to the client apart).
    static std::string url(std::string_view path) { return "http://127.0.0.1" + std::string(path); }

    // Every later request is answered so.
    void answer(Answer answer) { answer_ = std::move(answer); }
    void answer(std::string whole) { answer_ = Answer{{std::move(whole)}, true}; }

    std::size_t connections() const { return connections_; }
    // The number of requests that came complete so far (one per connection).
    std::size_t requests() const { return requests_; }
    bool requestComplete() const { return connection_ && connection_->complete; }
    // The bytes of the last request (complete or not).
    std::string request() const { return lastRequest_; }
    // The client closed the last connection.
    bool clientClosed() const { return connection_ && connection_->clientClosed; }

    // By hand, on the current connection.
    void send(std::string_view bytes);
    void close();

private:
    struct Connection {
        int fd = -1;
        platform::FdWatcher watcher;
        std::string request;
        std::string unsent;
        bool complete = false;
        bool closeWhenSent = false;
        bool clientClosed = false;
        ~Connection();
    };

    void accept();
    void onConnection(unsigned ready);
    void checkComplete();
    void flush();
    void watch();

    int listener_ = -1;
    std::uint16_t port_ = 0;
    platform::FdWatcher listenWatcher_;
    std::optional<Answer> answer_;
    std::unique_ptr<Connection> connection_;
    std::string lastRequest_;
    std::size_t connections_ = 0;
    std::size_t requests_ = 0;
};

}  // namespace nerith::testing
