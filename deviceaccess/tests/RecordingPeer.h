// A web server of one answer for the engines' tests: it listens on 127.0.0.1, takes one
// connection at a time, records every byte of the request (the head and, when the head names a
// Content-Length, the body), answers with the bytes it was given and closes the connection. So a
// test sees exactly what an engine put on the wire. It also plays a device that misbehaves: any
// bytes as its answer (none, a cut head, a cut body), and a connection held open after them, as
// a device that stalls (until the next connection comes or the peer ends).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ventrel::testing {

class RecordingPeer {
public:
    explicit RecordingPeer(std::string answer = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nOK\r\n")
        : answer_(std::move(answer)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("the recording peer cannot listen");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~RecordingPeer() {
        stop_ = true;
        thread_.join();
        if (held_ >= 0) ::close(held_);
        ::close(listener_);
    }
    RecordingPeer(const RecordingPeer&) = delete;
    RecordingPeer& operator=(const RecordingPeer&) = delete;

    int port() const { return port_; }

    // Every later request is answered with these bytes; `close` false: the connection then stays
    // open, silent.
    void setAnswer(std::string answer, bool close = true) {
        std::lock_guard guard(lock_);
        answer_ = std::move(answer);
        close_ = close;
    }

    // Waits (a generous real-time guard) until `count` requests were recorded.
    bool waitFor(std::size_t count, std::chrono::seconds guard = std::chrono::seconds(30)) {
        std::unique_lock lock(lock_);
        return changed_.wait_for(lock, guard, [&] { return requests_.size() >= count; });
    }

    std::vector<std::string> requests() {
        std::lock_guard guard(lock_);
        return requests_;
    }

private:
    // The request is complete at the end of its head plus the body its Content-Length names.
    static bool complete(const std::string& bytes) {
        const std::size_t headEnd = bytes.find("\r\n\r\n");
        if (headEnd == std::string::npos) return false;
        std::size_t length = 0;
        const std::size_t field = bytes.find("Content-Length:");
        if (field != std::string::npos && field < headEnd) length = std::strtoul(bytes.c_str() + field + 15, nullptr, 10);
        return bytes.size() >= headEnd + 4 + length;
    }

    void serve() {
        while (!stop_) {
            pollfd listening{listener_, POLLIN, 0};
            if (::poll(&listening, 1, 20) <= 0) continue;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            if (held_ >= 0) ::close(std::exchange(held_, -1));
            std::string bytes;
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!stop_ && !complete(bytes) && std::chrono::steady_clock::now() < end) {
                pollfd readable{client, POLLIN, 0};
                if (::poll(&readable, 1, 20) <= 0) continue;
                char chunk[4096];
                const ssize_t got = ::recv(client, chunk, sizeof chunk, 0);
                if (got <= 0) break;
                bytes.append(chunk, static_cast<std::size_t>(got));
            }
            std::string answer;
            bool close = true;
            {
                std::lock_guard guard(lock_);
                answer = answer_;
                close = close_;
            }
            for (std::size_t sent = 0; sent < answer.size();) {
                const ssize_t now = ::send(client, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (now <= 0) break;
                sent += static_cast<std::size_t>(now);
            }
            if (close) ::close(client);
            else held_ = client;
            {
                std::lock_guard guard(lock_);
                requests_.push_back(bytes);
            }
            changed_.notify_all();
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::condition_variable changed_;
    std::string answer_;
    bool close_ = true;
    int held_ = -1;  // a connection kept open (only the serving thread touches it while it runs)
    std::vector<std::string> requests_;
    std::thread thread_;
};

}  // namespace ventrel::testing
