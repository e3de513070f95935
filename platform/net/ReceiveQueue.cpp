// Receive queue size and drop counter of a datagram socket (see ReceiveQueue.h).
#include "platform/net/ReceiveQueue.h"

#include <linux/sock_diag.h>
#include <sys/socket.h>

#include <array>

namespace platform::net {

int enlargeReceiveQueue(int fd, int bytes) {
    // SO_RCVBUFFORCE needs CAP_NET_ADMIN. The fallback's result is not checked, because the size
    // read back below shows what holds either way.
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) != 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    int granted = 0;
    socklen_t length = sizeof granted;
    if (::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &granted, &length) != 0) return 0;
    return granted;
}

std::optional<std::uint32_t> droppedDatagrams(int fd) {
    std::array<std::uint32_t, SK_MEMINFO_VARS> memory{};
    socklen_t length = sizeof memory;
    // A kernel that knows fewer counters returns a shorter length; without this test its missing
    // drop counter would read as 0.
    if (::getsockopt(fd, SOL_SOCKET, SO_MEMINFO, memory.data(), &length) != 0 ||
        length < static_cast<socklen_t>((SK_MEMINFO_DROPS + 1) * sizeof(std::uint32_t)))
        return std::nullopt;
    return memory[SK_MEMINFO_DROPS];
}

}  // namespace platform::net
