// Loopback socket helpers (Sockets.h).
#include "tools/devsim/Sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace devsim {
namespace {

// Opens, owns and addresses the simulator's IPv4 sockets. openOnSharedPort() checks the addresses,
// then calls openOne() for each, with boundPort() telling which port the system picked for the
// first. Descriptors travel as UniqueFd by move, so a failed attempt closes what it had opened.
// The text checks isLoopbackAddress() and parseLoopbackEndpoint() come before socketAddress(),
// which expects a valid address.
std::string describe(const std::string& address, std::uint16_t port, int type) {
    return address + ":" + std::to_string(port) + (type == SOCK_DGRAM ? "/udp" : "/tcp");
}

// Returns a bound socket, listening in the case of SOCK_STREAM, or an empty UniqueFd with the
// errno value in error.
UniqueFd openOne(const std::string& address, std::uint16_t port, int type, int& error) {
    UniqueFd fd(::socket(AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) {
        error = errno;
        return {};
    }
    const int yes = 1;
    // Lets a restarted simulator bind a TCP port whose old connections are still in TIME_WAIT. It
    // is left off for UDP, where on Linux it could let two sockets share a port and so hide a port
    // that is already taken.
    if (type == SOCK_STREAM) ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    const sockaddr_in where = socketAddress(address, port);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 ||
        (type == SOCK_STREAM && ::listen(fd.get(), 64) != 0)) {
        // Saved before the return, because closing fd on the way out may change errno.
        error = errno;
        return {};
    }
    return fd;
}

std::uint16_t boundPort(int fd) {
    sockaddr_in where{};
    socklen_t length = sizeof where;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&where), &length);
    return ntohs(where.sin_port);
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        // The old descriptor is closed before the new one is taken over. Without the self test, a
        // self-move would close the descriptor and keep its number.
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
}

// Hands the descriptor to the caller, who must close it; the destructor then finds -1 and does
// nothing.
int UniqueFd::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

bool isLoopbackAddress(std::string_view text) {
    // The whole text: the sockets would read it only up to a NUL, as another address.
    if (text.find('\0') != std::string_view::npos) return false;
    in_addr address{};
    const std::string copy(text);
    // inet_pton() takes only the full four-part form, so "127.1" is refused. The address is in
    // network order; after ntohl() its first octet is the top byte, as in 0x7F000001 >> 24 = 127.
    return ::inet_pton(AF_INET, copy.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

Endpoint parseLoopbackEndpoint(std::string_view text) {
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos) throw std::invalid_argument("'" + std::string(text) + "' is not ADDRESS:PORT");
    Endpoint endpoint;
    endpoint.address = std::string(text.substr(0, colon));
    if (!isLoopbackAddress(endpoint.address)) {
        throw std::invalid_argument("'" + endpoint.address + "' is not a loopback address (127.0.0.0/8)");
    }
    const std::string_view port = text.substr(colon + 1);
    // Wider than a port on purpose: 65536 is read as such and refused by the range test, where 16
    // bits could not hold it.
    unsigned value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (port.empty() || error != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535) {
        throw std::invalid_argument("'" + std::string(port) + "' is not a port from 1 to 65535");
    }
    endpoint.port = static_cast<std::uint16_t>(value);
    return endpoint;
}

sockaddr_in socketAddress(const std::string& address, std::uint16_t port) {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &where.sin_addr);
    return where;
}

// The port is both input and result, and is written only on success. All addresses are checked
// before the first socket is opened. An empty list gives an empty result and leaves the port as it
// is.
std::vector<UniqueFd> openOnSharedPort(const std::vector<std::string>& addresses, int type, std::uint16_t& port) {
    for (const std::string& address : addresses) {
        if (!isLoopbackAddress(address)) throw SocketError("refusing to listen on " + address + ": not a loopback address");
    }
    // With port 0 the first address picks a free port and the others follow it; when one of them
    // has that port taken already, start again with another.
    const int attempts = port == 0 ? 50 : 1;
    std::string failure;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::uint16_t chosen = port;
        // Lives for one attempt, so sockets of a failed attempt are closed before the next one
        // begins.
        std::vector<UniqueFd> sockets;
        int error = 0;
        for (const std::string& address : addresses) {
            UniqueFd fd = openOne(address, chosen, type, error);
            if (!fd) {
                failure = "cannot listen on " + describe(address, chosen, type) + ": " + std::strerror(error);
                break;
            }
            // From here on the port is fixed for this attempt: if the first address got 40001, the
            // others must bind 40001 too.
            if (chosen == 0) chosen = boundPort(fd.get());
            sockets.push_back(std::move(fd));
        }
        if (sockets.size() == addresses.size()) {
            port = chosen;
            return sockets;
        }
        // Another port helps only when the port was taken; other errors end the search at once.
        if (error != EADDRINUSE) break;
    }
    throw SocketError(failure);
}

void setNonBlocking(int fd) {
    // The current flags are read first so that setting O_NONBLOCK keeps the others.
    const int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

}  // namespace devsim
