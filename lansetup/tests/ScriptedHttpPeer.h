// A scripted TCP peer on 127.0.0.1 for the name exchange's tests: it accepts connections on an
// ephemeral port, reads each request (head and announced body), keeps it, and hands the
// connection to the test's script, which answers as oddly as the case needs (close at once,
// stay silent, trickle bytes, send too much). The script may wait on stopping() to stay silent
// until the test ends.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lorvik::testing {

class ScriptedHttpPeer {
public:
    using Script = std::function<void(int fd, ScriptedHttpPeer& peer)>;

    explicit ScriptedHttpPeer(Script script) : script_(std::move(script)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 8);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~ScriptedHttpPeer() {
        stopping_ = true;
        thread_.join();
        ::close(listener_);
    }

    std::uint16_t port() const { return port_; }
    bool stopping() const { return stopping_; }

    // The requests received so far, in order.
    std::vector<std::string> requests() const {
        std::lock_guard guard(lock_);
        return requests_;
    }

    static void sendAll(int fd, const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }

    // Waits until the test ends (or `ms` have passed), looking every 10 ms.
    void waitWhileRunning(int ms = 60000) const {
        for (int waited = 0; waited < ms && !stopping_; waited += 10) ::usleep(10000);
    }

private:
    void serve() {
        while (!stopping_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            readRequest(fd);
            script_(fd, *this);
            ::close(fd);
        }
    }

    void readRequest(int fd) {
        std::string request;
        char chunk[4096];
        for (;;) {
            const std::size_t headEnd = request.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                const std::size_t lengthAt = request.find("Content-Length: ");
                const std::size_t body =
                    lengthAt != std::string::npos && lengthAt < headEnd ? std::strtoul(request.c_str() + lengthAt + 16, nullptr, 10) : 0;
                if (request.size() >= headEnd + 4 + body) break;
            }
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) break;
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            request.append(chunk, static_cast<std::size_t>(n));
        }
        std::lock_guard guard(lock_);
        requests_.push_back(request);
    }

    Script script_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    mutable std::mutex lock_;
    std::vector<std::string> requests_;
};

}  // namespace lorvik::testing
