// Moving a test's virtual clock while Ventrel's workers wait on their sockets.
//
// The engines count their network limits (10 s of silence, 5 s to connect or to send, the bound
// on a whole answer) on the process clock and look at it every network step. A test installs a
// platform::VirtualClock, shortens the step (setNetworkStepMs) and moves time on with
// advanceUntil: a second at a time, each followed by a short real pause in which the workers see
// the new time, until what the test waits for has happened. No test waits out a real second of
// a limit.
#pragma once

#include <chrono>
#include <functional>

#include "deviceaccess/tests/TrapTestSupport.h"
#include "platform/base/Clock.h"

namespace ventrel::testing {

// Waits up to a pause of real time for a condition: waitUntil, or pumpUntil where the results
// come through the thread's message loop.
using Settle = std::function<bool(const std::function<bool()>&, std::chrono::milliseconds)>;

// Advances the virtual clock `step` at a time until `done` (false after `limit` of virtual time).
inline bool advanceUntil(const std::function<bool()>& done, const Settle& settle = waitUntil,
                         std::chrono::milliseconds step = std::chrono::seconds(1),
                         std::chrono::milliseconds limit = std::chrono::seconds(600)) {
    for (std::chrono::milliseconds passed{0}; passed <= limit; passed += step) {
        if (settle(done, std::chrono::milliseconds(20))) return true;
        platform::VirtualClock::advance(step);
    }
    return false;
}

}  // namespace ventrel::testing
