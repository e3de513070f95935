/*
 * Runs real threads through start, join, detach and the id query, with promises holding each body
 * at a known point. The case with a time limit installs a virtual clock and drives it from the
 * test thread while another thread sits in join.
 */
#include "platform/thread/Thread.h"

#include "platform/base/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

using namespace std::chrono_literals;

TEST(Thread, JoinReturnsOnceTheBodyHasEnded) {
    std::atomic<int> ran{0};
    platform::Thread thread;
    ASSERT_TRUE(thread.start([&] { ran = 1; }));
    EXPECT_NE(thread.id(), 0u);
    EXPECT_TRUE(thread.join(3000ms));
    EXPECT_EQ(ran.load(), 1);
    EXPECT_FALSE(thread.holdsThread());
}

TEST(Thread, ReportsTheIdItRunsUnder) {
    std::promise<DWORD> inside;
    platform::Thread thread;
    ASSERT_TRUE(thread.start([&] { inside.set_value(GetCurrentThreadId()); }));
    EXPECT_EQ(inside.get_future().get(), thread.id());
    EXPECT_NE(thread.id(), GetCurrentThreadId());
    // The body refers to the local promise, so the thread must end before the promise goes.
    thread.join();
}

// "Waits up to 3000 ms; still running: -1 and the handle stays open". The limit is on the
// process clock, so the test advances virtual time instead of waiting three seconds.
TEST(Thread, JoinGivesUpWhenTheLimitPassesAndLeavesTheThreadRunning) {
    platform::VirtualClock clock;
    std::promise<void> release;
    auto released = release.get_future().share();
    platform::Thread worker;
    ASSERT_TRUE(worker.start([released] { released.wait(); }));

    // A plain integer is enough: the joiner writes it, and joiner.join() comes before the test
    // reads it.
    std::uint64_t waited = 0;
    std::promise<bool> joined;
    std::thread joiner([&] {
        const auto from = platform::monotonicMs();
        const bool ended = worker.join(3000ms);
        waited = platform::monotonicMs() - from;
        joined.set_value(ended);
    });
    auto result = joined.get_future();
    // Twelve steps of 250 ms make up the 3000 ms limit, but the joiner may read its start time
    // after some of them. Up to 100 steps leave room for that, and the 5 ms of real time between
    // steps lets the joiner run.
    for (int step = 0; step < 100 && result.wait_for(5ms) != std::future_status::ready; ++step)
        clock.advance(250ms);
    EXPECT_FALSE(result.get());
    joiner.join();
    EXPECT_GE(waited, 3000u) << "gave up before the limit";

    EXPECT_TRUE(worker.holdsThread());
    EXPECT_FALSE(worker.finished());
    release.set_value();
    // Nobody advances the clock any more, so this join returns because the body ends, not because
    // the limit passes.
    EXPECT_TRUE(worker.join(3000ms));
}

TEST(Thread, DetachLetsTheThreadRunOn) {
    std::promise<void> release;
    std::promise<void> ended;
    auto released = release.get_future().share();
    {
        platform::Thread thread;
        // The shared future is copied into the body, while the promise is used by reference and so
        // lives outside the inner block.
        ASSERT_TRUE(thread.start([&, released] {
            released.wait();
            ended.set_value();
        }));
    }  // the object goes; the thread does not
    release.set_value();
    EXPECT_EQ(ended.get_future().wait_for(10s), std::future_status::ready);
}

TEST(Thread, AThreadCannotJoinItself) {
    platform::Thread thread;
    std::promise<void> started;
    std::promise<bool> result;
    auto go = started.get_future().share();
    ASSERT_TRUE(thread.start([&, go] {
        go.wait();  // until start() has returned and the object is complete
        result.set_value(thread.join(0ms));
    }));
    started.set_value();
    EXPECT_FALSE(result.get_future().get());
    // From outside, the join works and keeps the promises alive until the body is done with them.
    thread.join();
}
