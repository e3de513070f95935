// Loopback sockets of the simulator.
//
// Devices listen only inside 127.0.0.0/8, and traps go only to loopback addresses, so a
// simulator can never be reached from, or send to, another machine.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace devsim {

// An owned file descriptor, closed when it goes.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();

    int get() const { return fd_; }
    int release();
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

class SocketError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Endpoint {
    std::string address;  // dotted IPv4 inside 127.0.0.0/8
    std::uint16_t port = 0;

    std::string text() const { return address + ":" + std::to_string(port); }
};

// True for a dotted IPv4 text inside 127.0.0.0/8.
bool isLoopbackAddress(std::string_view text);
// "127.0.0.1:162"; throws std::invalid_argument for other addresses or ports outside 1..65535.
Endpoint parseLoopbackEndpoint(std::string_view text);
sockaddr_in socketAddress(const std::string& address, std::uint16_t port);

// One socket per address, all bound to the same port: SOCK_DGRAM sockets, or SOCK_STREAM
// sockets that listen. Port 0 picks a free port that every address can take.
// Returns the sockets in the order of the addresses; throws SocketError with the reason.
std::vector<UniqueFd> openOnSharedPort(const std::vector<std::string>& addresses, int type, std::uint16_t& port);

void setNonBlocking(int fd);

}  // namespace devsim
