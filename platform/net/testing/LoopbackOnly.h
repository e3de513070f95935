// The socket layer's loopback-only switch (platform/net/LoopbackGuard.h) held on for a test's
// life, whatever the environment says, and back to what the environment says afterwards. A
// fixture keeps one as a member, so it covers the fixture's whole set-up and tear-down.
#pragma once

#include <optional>

#include "platform/net/LoopbackGuard.h"

namespace platform::testing {

class LoopbackOnly {
public:
    LoopbackOnly() { net::setLoopbackOnly(true); }
    ~LoopbackOnly() { net::setLoopbackOnly(std::nullopt); }
    LoopbackOnly(const LoopbackOnly&) = delete;
    LoopbackOnly& operator=(const LoopbackOnly&) = delete;
};

}  // namespace platform::testing
