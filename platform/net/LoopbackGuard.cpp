/*
 * Decides whether an IPv4 destination may be used: a forced value in one process-wide atomic wins,
 * and otherwise the environment gives the answer.
 */
#include "platform/net/LoopbackGuard.h"

#include <arpa/inet.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace platform::net {
namespace {

// -1: follow the environment; 0 or 1: forced.
std::atomic<int> forced{-1};

bool environmentSaysTesting() {
    // Read once, so changing the variable later has no effect.
    static const bool testing = [] {
        const char* value = std::getenv("LANTRIX_TESTING");
        return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
    }();
    return testing;
}

}  // namespace

bool loopbackOnly() {
    const int state = forced.load(std::memory_order_relaxed);
    return state < 0 ? environmentSaysTesting() : state == 1;
}

void setLoopbackOnly(std::optional<bool> on) {
    forced.store(on ? (*on ? 1 : 0) : -1, std::memory_order_relaxed);
}

bool isLoopbackAddress(std::uint32_t addressNetworkOrder) {
    return (ntohl(addressNetworkOrder) >> 24) == 127;
}

bool destinationAllowed(std::uint32_t addressNetworkOrder) {
    return !loopbackOnly() || isLoopbackAddress(addressNetworkOrder);
}

}  // namespace platform::net
