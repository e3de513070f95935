// select() of the platform, waiting with poll(): no limit on descriptor numbers, and the
// platform's meaning of the three sets:
// - read: data waiting, the peer closed or reset, or a listening socket has a connection;
// - write: sends can go on; a non-blocking connect counts only once it has succeeded;
// - exception: out-of-band data, or a non-blocking connect that failed.
#include "platform/net/SocketState.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

using platform::net::ConnectState;
using platform::net::connectState;
using platform::net::setConnectState;

namespace {

using Clock = std::chrono::steady_clock;

struct Watched {
    SOCKET socket;
    int fd;
    bool wantRead = false, wantWrite = false, wantExcept = false;
    bool readable = false, writable = false, exceptional = false;
};

Watched& entryFor(std::vector<Watched>& watched, SOCKET s) {
    for (auto& entry : watched) {
        if (entry.socket == s) return entry;
    }
    return watched.emplace_back(Watched{s, platform::net::descriptorOf(s)});
}

// A connect under way has ended when poll() says writable or failed; getpeername() tells which
// without taking the pending error away from a later getsockopt(SO_ERROR).
ConnectState settleConnect(int fd, short revents) {
    if ((revents & (POLLOUT | POLLERR | POLLHUP)) == 0) return ConnectState::Pending;
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    const ConnectState state =
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 ? ConnectState::None : ConnectState::Failed;
    setConnectState(fd, state);
    return state;
}

// Marks what `revents` makes ready of what the entry asks for. Returns false when the
// descriptor is no socket.
bool classify(Watched& entry, short revents) {
    if ((revents & POLLNVAL) != 0) return false;
    ConnectState state = connectState(entry.fd);
    if (state == ConnectState::Pending) state = settleConnect(entry.fd, revents);
    if (state == ConnectState::Pending) return true;
    if (state == ConnectState::Failed) {
        entry.exceptional = entry.wantExcept;
        return true;
    }
    entry.readable = entry.wantRead && (revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    entry.writable = entry.wantWrite && (revents & (POLLOUT | POLLERR)) != 0;
    entry.exceptional = entry.wantExcept && (revents & POLLPRI) != 0;
    return true;
}

// What poll() must watch for an entry. A failed connect is only ever "exceptional", which is
// known without waiting, so it is left out of the wait.
short eventsFor(const Watched& entry) {
    const ConnectState state = connectState(entry.fd);
    if (state == ConnectState::Failed) return -1;
    if (state == ConnectState::Pending) return POLLOUT;
    short events = 0;
    if (entry.wantRead) events |= POLLIN;
    if (entry.wantWrite) events |= POLLOUT;
    if (entry.wantExcept) events |= POLLPRI;
    return events;
}

void keepReady(winsock::fd_set* set, const std::vector<Watched>& watched, bool Watched::*ready) {
    if (set == nullptr) return;
    winsock::fd_set kept;
    for (unsigned i = 0; i < set->fd_count; ++i) {
        for (const auto& entry : watched) {
            if (entry.socket == set->fd_array[i] && entry.*ready) kept.add(entry.socket);
        }
    }
    *set = kept;
}

}  // namespace

namespace winsock {

int select(int /*nfds*/, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout) {
    std::vector<Watched> watched;
    const auto collect = [&](fd_set* set, bool Watched::*want) {
        if (set == nullptr) return;
        for (unsigned i = 0; i < set->fd_count && i < kFdSetSize; ++i) entryFor(watched, set->fd_array[i]).*want = true;
    };
    collect(readfds, &Watched::wantRead);
    collect(writefds, &Watched::wantWrite);
    collect(exceptfds, &Watched::wantExcept);
    if (watched.empty()) return platform::net::fail(WSAEINVAL);
    for (const auto& entry : watched) {
        if (entry.fd < 0) return platform::net::fail(WSAENOTSOCK);
    }
    if (timeout != nullptr && (timeout->tv_sec < 0 || timeout->tv_usec < 0)) return platform::net::fail(WSAEINVAL);

    const bool forever = timeout == nullptr;
    const auto deadline =
        Clock::now() + std::chrono::seconds(forever ? 0 : timeout->tv_sec) + std::chrono::microseconds(forever ? 0 : timeout->tv_usec);
    const auto countReady = [&] {
        int count = 0;
        for (const auto& entry : watched) count += entry.readable + entry.writable + entry.exceptional;
        return count;
    };
    int ready = 0;
    for (;;) {
        // Sockets whose connect already failed are ready at once for an exception set.
        std::vector<pollfd> fds;
        std::vector<Watched*> owners;
        for (auto& entry : watched) {
            const short events = eventsFor(entry);
            if (events < 0) {
                classify(entry, 0);
                continue;
            }
            fds.push_back(pollfd{entry.fd, events, 0});
            owners.push_back(&entry);
        }
        if ((ready = countReady()) > 0) break;

        int waitMs = -1;
        if (!forever) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            waitMs = static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
        }
        const int polled = ::poll(fds.data(), fds.size(), waitMs);
        if (polled < 0 && errno != EINTR) return platform::net::failFromErrno();
        for (std::size_t i = 0; polled > 0 && i < fds.size(); ++i) {
            if (!classify(*owners[i], fds[i].revents)) return platform::net::fail(WSAENOTSOCK);
        }
        // A connect that ended without making anything asked-for ready waits on.
        if ((ready = countReady()) > 0 || (!forever && Clock::now() >= deadline)) break;
    }
    keepReady(readfds, watched, &Watched::readable);
    keepReady(writefds, watched, &Watched::writable);
    keepReady(exceptfds, watched, &Watched::exceptional);
    return ready;
}

}  // namespace winsock
