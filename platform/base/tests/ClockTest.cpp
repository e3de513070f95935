/*
 * Checks the system clock by a real sleep and the virtual clock by explicit steps. Each virtual
 * test installs its own clock, which goes at the end of its scope, so the next one can install
 * another.
 */
#include "platform/base/Clock.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

TEST(Clock, RealClockMovesForward) {
    const auto first = platform::monotonicMs();
    std::this_thread::sleep_for(5ms);
    // Only a lower bound is checked, as a sleep may last longer than asked on a busy machine.
    EXPECT_GE(platform::monotonicMs(), first + 4);
}

TEST(VirtualClock, StandsStillUntilAdvanced) {
    platform::VirtualClock clock;
    const auto mono = platform::monotonicMs();
    const auto wall = platform::wallNow();
    // Real time has to pass here, or a reading taken from the system clock could go unnoticed.
    std::this_thread::sleep_for(5ms);
    EXPECT_EQ(platform::monotonicMs(), mono);
    EXPECT_EQ(platform::wallNow(), wall);
    clock.advance(15s);
    EXPECT_EQ(platform::monotonicMs(), mono + 15000);
    EXPECT_EQ(platform::wallNow(), wall + 15s);
}

TEST(VirtualClock, SettingTheDateBackLeavesMonotonicTimeAlone) {
    platform::VirtualClock clock;
    const auto mono = platform::monotonicMs();
    clock.setWallTime(platform::VirtualClock::defaultStart() - 24h);
    EXPECT_EQ(platform::wallNow(), platform::VirtualClock::defaultStart() - 24h);
    EXPECT_EQ(platform::monotonicMs(), mono);
}

TEST(VirtualClock, ListenersHearEveryAdvanceUntilRemoved) {
    platform::VirtualClock clock;
    int heard = 0;
    const int id = clock.addAdvanceListener([&] { ++heard; });
    clock.advance(1ms);
    clock.advance(2ms);
    clock.removeAdvanceListener(id);
    clock.advance(3ms);
    // The third advance comes after the removal and must not count.
    EXPECT_EQ(heard, 2);
}
