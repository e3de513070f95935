#include "platform/win/Timers.h"

#include "platform/base/Clock.h"
#include "platform/win/AdvanceAndPump.h"
#include "platform/win/FdWatcher.h"
#include "platform/win/HiddenWindow.h"
#include "platform/win/MessageLoop.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;
using Log = std::vector<std::string>;

namespace {

// A window that logs "<clock ms>:<timer id>" for every WM_TIMER, the clock counted from the
// start of the test.
class TimerWindow {
public:
    TimerWindow()
        : start_(platform::monotonicMs()), window_([this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
              if (message != WM_TIMER) return DefWindowProcW(hwnd, message, wParam, lParam);
              log.push_back(std::to_string(platform::monotonicMs() - start_) + ":" + std::to_string(wParam));
              if (onTick) onTick(wParam);
              return LRESULT{0};
          }) {}
    HWND hwnd() const { return window_.hwnd(); }
    Log log;
    std::function<void(WPARAM)> onTick;

private:
    std::uint64_t start_;
    platform::HiddenWindow window_;
};

Log proceduresLog;
std::uint64_t procedureStart = 0;
UINT_PTR firstTimer = 0;
void logTimer(HWND, UINT message, UINT_PTR id, DWORD time) {
    if (message == WM_TIMER)
        proceduresLog.push_back((id == firstTimer ? "first@" : "second@") + std::to_string(time - procedureStart));
}

}  // namespace

// Timers fire in the order they fall due and re-arm one period later, each tick at its own
// time.
TEST(Timer, FireInDueOrderAndReArm) {
    platform::VirtualClock clock;
    TimerWindow window;
    SetTimer(window.hwnd(), 1, 300, nullptr);
    SetTimer(window.hwnd(), 2, 200, nullptr);
    SetTimer(window.hwnd(), 3, 500, nullptr);
    platform::advanceAndPump(1000ms);
    // Due at the same moment, the timer armed first fires first.
    EXPECT_EQ(window.log, (Log{"200:2", "300:1", "400:2", "500:3", "600:1", "600:2", "800:2", "900:1", "1000:3",
                               "1000:2"}));
}

TEST(Timer, NothingFiresUntilTimeAdvances) {
    platform::VirtualClock clock;
    TimerWindow window;
    SetTimer(window.hwnd(), 1, 100, nullptr);
    platform::pumpUntilIdle();
    clock.advance(99ms);
    platform::pumpUntilIdle();
    EXPECT_TRUE(window.log.empty());
    clock.advance(1ms);
    platform::pumpUntilIdle();
    EXPECT_EQ(window.log, (Log{"100:1"}));
}

// A loop that comes late gets one tick, not a burst of the ticks it missed.
TEST(Timer, ALateLoopGetsOneTickAndTheNextPeriodCountsFromThen) {
    platform::VirtualClock clock;
    TimerWindow window;
    SetTimer(window.hwnd(), 1, 100, nullptr);
    clock.advance(350ms);
    platform::pumpUntilIdle();
    platform::advanceAndPump(100ms);
    EXPECT_EQ(window.log, (Log{"350:1", "450:1"}));
}

TEST(Timer, SettingAgainResetsAndKillingStops) {
    platform::VirtualClock clock;
    TimerWindow window;
    SetTimer(window.hwnd(), 1, 100, nullptr);
    platform::advanceAndPump(50ms);
    SetTimer(window.hwnd(), 1, 100, nullptr);  // starts counting again
    platform::advanceAndPump(100ms);
    EXPECT_TRUE(KillTimer(window.hwnd(), 1));
    EXPECT_FALSE(KillTimer(window.hwnd(), 1));
    platform::advanceAndPump(1000ms);
    EXPECT_EQ(window.log, (Log{"150:1"}));
}

TEST(Timer, AHandlerMayKillItsOwnTimer) {
    platform::VirtualClock clock;
    TimerWindow window;
    window.onTick = [&](WPARAM id) { KillTimer(window.hwnd(), id); };
    SetTimer(window.hwnd(), 5, 15000, nullptr);  // a one-shot fail-safe
    platform::advanceAndPump(60s);
    EXPECT_EQ(window.log, (Log{"15000:5"}));
}

TEST(Timer, PeriodsBelowTheMinimumAreRaisedToIt) {
    platform::VirtualClock clock;
    TimerWindow window;
    SetTimer(window.hwnd(), 1, 1, nullptr);
    platform::advanceAndPump(25ms);
    EXPECT_EQ(window.log, (Log{"10:1", "20:1"}));
}

TEST(Timer, TimersOfADestroyedWindowEnd) {
    platform::VirtualClock clock;
    Log log;
    {
        TimerWindow window;
        SetTimer(window.hwnd(), 1, 100, nullptr);
        platform::advanceAndPump(100ms);
        log = window.log;
    }
    EXPECT_FALSE(platform::MessageLoop::nextTimerDue().has_value());
    EXPECT_EQ(log, (Log{"100:1"}));
}

TEST(Timer, WindowlessTimersCallTheirProcedure) {
    platform::VirtualClock clock;
    proceduresLog.clear();
    procedureStart = GetTickCount();
    firstTimer = SetTimer(nullptr, 0, 200, logTimer);
    const UINT_PTR second = SetTimer(nullptr, 0, 300, logTimer);
    ASSERT_NE(firstTimer, 0u);
    EXPECT_NE(second, firstTimer) << "each window-less timer gets an id of its own";
    EXPECT_EQ(SetTimer(nullptr, firstTimer, 250, logTimer), firstTimer) << "a known id resets that timer";
    platform::advanceAndPump(600ms);
    EXPECT_TRUE(KillTimer(nullptr, firstTimer));
    EXPECT_TRUE(KillTimer(nullptr, second));
    EXPECT_EQ(proceduresLog, (Log{"first@250", "second@300", "first@500", "second@600"}));
}

TEST(CallbackTimer, RunsItsClosureUntilStoppedOrDestroyed) {
    platform::VirtualClock clock;
    int ticks = 0;
    {
        platform::CallbackTimer timer;
        ASSERT_TRUE(timer.start(500ms, [&] { ++ticks; }));
        platform::advanceAndPump(1200ms);
        EXPECT_EQ(ticks, 2);
        timer.start(100ms, [&] { ticks += 10; });  // a new interval and action
        platform::advanceAndPump(250ms);
        EXPECT_EQ(ticks, 22);
    }
    platform::advanceAndPump(1000ms);
    EXPECT_EQ(ticks, 22);
    EXPECT_FALSE(platform::MessageLoop::nextTimerDue().has_value());
}

// An owner destroyed from inside its own tick: the timer goes with it and the call finishes.
TEST(CallbackTimer, MayBeDestroyedInsideItsOwnTick) {
    platform::VirtualClock clock;
    auto timer = std::make_unique<platform::CallbackTimer>();
    int ticks = 0;
    timer->start(100ms, [&] {
        ++ticks;
        timer.reset();
    });
    platform::advanceAndPump(500ms);
    EXPECT_EQ(ticks, 1);
}

// Sleep on the user-interface thread spends virtual time (timers then fall due); a worker's
// Sleep waits until the test has moved the clock on.
TEST(Sleep, SpendsVirtualTimeOnAThreadWithALoop) {
    platform::VirtualClock clock;
    TimerWindow window;
    SetTimer(window.hwnd(), 1, 200, nullptr);
    const auto before = GetTickCount();
    Sleep(200);
    EXPECT_EQ(GetTickCount() - before, 200u);
    EXPECT_TRUE(window.log.empty()) << "Sleep does not pump";
    platform::pumpUntilIdle();
    EXPECT_EQ(window.log, (Log{"200:1"}));
}

TEST(Sleep, AWorkerWaitsUntilTheClockHasMovedOn) {
    platform::VirtualClock clock;
    std::promise<void> woke;
    std::thread worker([&] {
        Sleep(1000);
        woke.set_value();
    });
    auto done = woke.get_future();
    for (int i = 0; i < 100 && done.wait_for(5ms) != std::future_status::ready; ++i) clock.advance(100ms);
    EXPECT_EQ(done.wait_for(10s), std::future_status::ready);
    worker.join();
}

// Code under test that waits in a loop of its own (a download with a time-out) runs through
// virtual time by itself: timers inside the wait fire in order and the limit ends it.
TEST(AdvanceWhileIdle, CarriesANestedWaitThroughItsTimersToItsLimit) {
    platform::VirtualClock clock;
    TimerWindow window;
    SetTimer(window.hwnd(), 1, 400, nullptr);
    const auto from = platform::monotonicMs();
    {
        platform::AdvanceWhileIdle advance;
        EXPECT_EQ(platform::MessageLoop::pumpUntil([] { return false; }, 1000ms),
                  platform::MessageLoop::WaitResult::TimedOut);
    }
    EXPECT_EQ(platform::monotonicMs() - from, 1000u);
    EXPECT_EQ(window.log, (Log{"400:1", "800:1"}));

    // A flag set by a timer ends the wait at that timer's time.
    bool fired = false;
    window.onTick = [&](WPARAM) { fired = true; };
    platform::AdvanceWhileIdle advance;
    EXPECT_EQ(platform::MessageLoop::pumpUntil([&] { return fired; }, 3000ms),
              platform::MessageLoop::WaitResult::Done);
    EXPECT_EQ(window.log.back(), "1200:1");
}

// Sockets served by the waiting loop itself (a client and a test's server on one thread) finish
// their exchange before time moves: a look that served a socket is followed by another look.
TEST(AdvanceWhileIdle, LetsAnExchangeBetweenItsOwnSocketsFinishBeforeTimeMoves) {
    platform::VirtualClock clock;
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    int volleys = 0;
    // Each side answers what it reads, 200 times in all; each answer is only readable after
    // the other side's callback has run.
    auto answer = [&](int fd) {
        char byte;
        if (::read(fd, &byte, 1) == 1 && ++volleys < 200) (void)!::write(fd, &byte, 1);
    };
    platform::FdWatcher left(pair[0], platform::FdReadable, [&](unsigned) { answer(pair[0]); });
    platform::FdWatcher right(pair[1], platform::FdReadable, [&](unsigned) { answer(pair[1]); });
    TimerWindow window;
    SetTimer(window.hwnd(), 1, 50, nullptr);
    const auto from = platform::monotonicMs();
    ASSERT_EQ(::write(pair[0], "x", 1), 1);
    {
        platform::AdvanceWhileIdle advance;
        platform::MessageLoop::pumpUntil([&] { return volleys >= 200 || !window.log.empty(); }, 1000ms);
    }
    EXPECT_EQ(volleys, 200);
    EXPECT_TRUE(window.log.empty()) << "time jumped while the sockets were busy";
    EXPECT_EQ(platform::monotonicMs(), from);
    left.stop();
    right.stop();
    ::close(pair[0]);
    ::close(pair[1]);
}
