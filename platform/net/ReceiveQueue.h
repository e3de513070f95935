// The kernel's receive queue of a datagram socket, for the receivers of traps.
//
// A burst of traps (a site of devices that all raise an alarm at once, or junk sent on purpose)
// fills the default queue of about 200 KB in a moment, and the kernel then drops datagrams
// without a word. A receiver asks for a larger queue and counts what the kernel dropped, so a
// loss is at least known.
#pragma once

#include <cstdint>
#include <optional>

namespace platform::net {

inline constexpr int kLargeReceiveQueue = 4 << 20;

// Asks for a receive queue of `bytes` for the descriptor `fd`: SO_RCVBUFFORCE where the process
// may, else SO_RCVBUF, which the kernel caps at net.core.rmem_max. Returns the size granted (the
// kernel's own figure, twice what was asked for bookkeeping), 0 when it cannot tell.
int enlargeReceiveQueue(int fd, int bytes = kLargeReceiveQueue);

// The datagrams the kernel has dropped for `fd` since it was made because its queue was full: the
// counter SO_RXQ_OVFL hands out with each datagram, read at any moment (SO_MEMINFO). Nothing
// where the kernel does not tell.
std::optional<std::uint32_t> droppedDatagrams(int fd);

}  // namespace platform::net
