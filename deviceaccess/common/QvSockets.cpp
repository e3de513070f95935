// Socket helpers over POSIX sockets and poll, shared by the engines of both vendor libraries.
#include "deviceaccess/common/QvSockets.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

int qv_socket_startup() {
    return 0;
}

int qv_socket_option(qv_socket_t socket, int option) {
    int on = 1;
    switch (option) {
    case QV_SOCKET_NONBLOCK: {
        const int flags = fcntl(socket, F_GETFL, 0);
        if (flags < 0 || fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0) return -1;
        return 0;
    }
    case QV_SOCKET_NODELAY:
        return setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) < 0 ? -1 : 0;
    case QV_SOCKET_REUSEADDR:
        return setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) < 0 ? -1 : 0;
    case QV_SOCKET_SNDBUF: {
        const int bytes = QV_SOCKET_SNDBUF_BYTES;
        return setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes) < 0 ? -1 : 0;
    }
    case QV_SOCKET_LINGER: {
        const linger value{1, 0};
        return setsockopt(socket, SOL_SOCKET, SO_LINGER, &value, sizeof value) < 0 ? -1 : 0;
    }
    default:
        return 0;
    }
}

int qv_socket_close(qv_socket_t socket) {
    return close(socket);
}

int qv_select(pollfd* fds, std::size_t count, int steps, const std::atomic<int>* run, int step_ms) {
    for (int step = 0; step < steps; ++step) {
        for (std::size_t i = 0; i < count; ++i) fds[i].revents = 0;
        const int ready = poll(fds, count, step_ms);
        if (run != nullptr && run->load() == 0) return QV_SELECT_STOPPED;
        if (ready > 0) return 0;
    }
    return -1;
}

namespace {

bool testingSwitchOn() {
    const char* value = std::getenv("LANTRIX_TESTING");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace

bool qv_destination_allowed(const sockaddr_in& destination) {
    if (!testingSwitchOn()) return true;
    return (ntohl(destination.sin_addr.s_addr) >> 24) == 127;
}

ssize_t qv_sendto(qv_socket_t socket, const void* bytes, std::size_t length,
                  const sockaddr_in& destination) {
    if (!qv_destination_allowed(destination)) {
        errno = EACCES;
        return -1;
    }
    return sendto(socket, bytes, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&destination),
                  sizeof destination);
}
