// An HTTP/1.0 server on 127.0.0.1 for the download benchmarks, on a thread of its own. It answers
// every request as the devices do: a head with the body's Content-Length, the body, then it
// closes. The body is a pattern repeated to the size the benchmark chooses for each request
// (from the request's text), so the server never holds a whole body. A body may open with a
// stretch of its own in place of the pattern's first round (a log whose first line differs).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>

namespace lantrix::bench {

class LoopbackBodyServer {
public:
    // The body's size for a request, from the request's bytes (its head).
    using SizeOf = std::function<std::size_t(const std::string& request)>;

    LoopbackBodyServer(std::string pattern, std::string contentType, SizeOf sizeOf, std::string opening = {})
        : pattern_(std::move(pattern)),
          opening_(opening.empty() ? pattern_ : std::move(opening)),
          contentType_(std::move(contentType)),
          sizeOf_(std::move(sizeOf)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof local;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || ::listen(listener_, 64) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
            std::perror("listen");
            std::exit(1);
        }
        port_ = ntohs(local.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackBodyServer() {
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    LoopbackBodyServer(const LoopbackBodyServer&) = delete;
    LoopbackBodyServer& operator=(const LoopbackBodyServer&) = delete;

    int port() const { return port_; }
    // What every body is made of.
    const std::string& pattern() const { return pattern_; }

private:
    void serve() {
        while (!stop_) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                request.append(buffer, static_cast<std::size_t>(got));
            }
            const std::size_t size = sizeOf_(request);
            const std::string head = "HTTP/1.0 200 OK\r\nContent-Type: " + contentType_ +
                                     "\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n";
            bool sent = sendAll(fd, head.data(), head.size());
            for (std::size_t done = 0; sent && done < size;) {
                const std::string& round = done == 0 ? opening_ : pattern_;
                sent = sendAll(fd, round.data(), std::min(round.size(), size - done));
                done += round.size();
            }
            ::close(fd);
        }
    }
    static bool sendAll(int fd, const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
            if (sent <= 0) return false;
            data += sent;
            size -= static_cast<std::size_t>(sent);
        }
        return true;
    }

    std::string pattern_;
    std::string opening_;  // the body's first round
    std::string contentType_;
    SizeOf sizeOf_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace lantrix::bench
