/*
 * Drives a SelfTimer on virtual time and checks when its event fires and which seconds it reports.
 * The fixture's handler records each tick, and advanceAndPump moves the time on and lets due ticks
 * run, so the tests need no real waiting. The last two tests also ask the message loop whether a
 * timer is still pending.
 */
#include "httpclient/SelfTimer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/win/AdvanceAndPump.h"
#include "platform/win/MessageLoop.h"

namespace nerith {
namespace {

using namespace std::chrono_literals;

class SelfTimerTest : public ::testing::Test {
protected:
    SelfTimerTest() {
        timer.Timer = [this](TimerSeconds seconds) { ticks.push_back(seconds.tenThousandths); };
    }

    // Declared before the timer, so it exists first and is destroyed after it.
    platform::VirtualClock clock;
    SelfTimer timer;
    std::vector<std::int64_t> ticks;  // Seconds in ten-thousandths
};

TEST_F(SelfTimerTest, AnIntervalAloneStartsItAndSecondsCountFromTheFirstTick) {
    EXPECT_TRUE(timer.Enabled());
    EXPECT_FALSE(timer.running()) << "Interval 0 means not running";
    timer.setInterval(500);
    EXPECT_TRUE(timer.running());
    platform::advanceAndPump(499ms);
    EXPECT_TRUE(ticks.empty());
    platform::advanceAndPump(1ms);
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(ticks[0], 0);
    // At 500 ms each, 1,500 ms more bring three ticks, reading 0.5, 1.0 and 1.5 seconds after the
    // first one's 0.
    platform::advanceAndPump(1500ms);
    ASSERT_EQ(ticks.size(), 4u);
    EXPECT_EQ(ticks.back(), 15000) << "1.5 s as a fixed-point number with four decimals";
}

TEST_F(SelfTimerTest, DisabledTimerWaitsForEnabled) {
    timer.setEnabled(false);
    timer.setInterval(100);
    EXPECT_FALSE(timer.running());
    platform::advanceAndPump(1000ms);
    EXPECT_TRUE(ticks.empty());
    timer.setEnabled(true);
    platform::advanceAndPump(100ms);
    EXPECT_EQ(ticks.size(), 1u);
}

TEST_F(SelfTimerTest, ANegativeIntervalChangesNothing) {
    timer.setInterval(200);
    platform::advanceAndPump(100ms);
    timer.setInterval(-1);
    EXPECT_EQ(timer.Interval(), 200);
    EXPECT_TRUE(timer.running());
    // Half of the 200 ms had passed before the refused call. Had that call restarted the period,
    // no tick would come here.
    platform::advanceAndPump(100ms);
    EXPECT_EQ(ticks.size(), 1u) << "the period went on undisturbed";
}

TEST_F(SelfTimerTest, ResetStartsTheSecondsAgain) {
    timer.setInterval(1000);
    platform::advanceAndPump(3000ms);
    // The third tick reads 2 seconds, because the first one read 0.
    EXPECT_EQ(ticks.back(), 20000);
    timer.setEnabled(false);
    timer.setEnabled(true);  // stopping and starting keeps the count
    platform::advanceAndPump(1000ms);
    EXPECT_EQ(ticks.back(), 30000);
    timer.Reset();
    platform::advanceAndPump(1000ms);
    EXPECT_EQ(ticks.back(), 0);
}

// An interval of 1 ms fires only once 10 ms have passed.
TEST_F(SelfTimerTest, OneMillisecondRunsAtTheLoopsMinimum) {
    timer.setInterval(1);
    platform::advanceAndPump(9ms);
    EXPECT_TRUE(ticks.empty());
    platform::advanceAndPump(1ms);
    EXPECT_EQ(ticks.size(), 1u);
}

TEST_F(SelfTimerTest, StartingAndStoppingOftenLeavesNoSystemTimerBehind) {
    for (int i = 0; i < 1000; ++i) {
        // The intervals run from 1 to 50 ms, and each pass switches the timer on or off, the last
        // one off.
        timer.setInterval(1 + i % 50);
        timer.setEnabled(i % 2 == 0);
    }
    timer.setEnabled(false);
    EXPECT_FALSE(platform::MessageLoop::nextTimerDue().has_value());
}

TEST_F(SelfTimerTest, ATimerDestroyedInItsOwnEventIsNeverCalledAgain) {
    auto owned = std::make_unique<SelfTimer>();
    int calls = 0;
    owned->Timer = [&](TimerSeconds) {
        // Counted before the reset, because the handler belongs to the timer it destroys and its
        // captures should not be used afterwards.
        ++calls;
        owned.reset();
    };
    owned->setInterval(50);
    // Long enough for ten periods of 50 ms, so a timer that outlived its owner would show up in
    // the count.
    platform::advanceAndPump(500ms);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(platform::MessageLoop::nextTimerDue().has_value());
}

}  // namespace
}  // namespace nerith
