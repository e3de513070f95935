// Moves a test's virtual clock on with real time while it lives.
//
// For tests whose peers run in another process or on the network (the device simulator, a
// search over loopback): nothing the test does tells when such a peer has answered, so the
// limits that wait for it pass as they would for the program, in step with real time, while
// everything else the test checks still reads the virtual clock.
#pragma once

#include "platform/base/Clock.h"

#include <chrono>
#include <stop_token>
#include <thread>

namespace platform::testing {

class ClockFollowingRealTime {
public:
    ClockFollowingRealTime() = default;
    ~ClockFollowingRealTime() {
        running_.request_stop();
        running_.join();
    }
    ClockFollowingRealTime(const ClockFollowingRealTime&) = delete;
    ClockFollowingRealTime& operator=(const ClockFollowingRealTime&) = delete;

private:
    std::jthread running_{[](std::stop_token stop) {
        constexpr std::chrono::milliseconds kStep{5};
        while (!stop.stop_requested()) {
            std::this_thread::sleep_for(kStep);
            VirtualClock::advance(kStep);
        }
    }};
};

}  // namespace platform::testing
