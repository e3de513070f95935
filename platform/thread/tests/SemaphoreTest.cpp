#include "platform/thread/Semaphore.h"

#include "platform/thread/LastError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

using namespace std::chrono_literals;

// A wake-up signal held at most once: the engines rely on the second post failing.
TEST(Semaphore, APostAtTheMaximumFails) {
    platform::Semaphore wake(0, 1);
    EXPECT_TRUE(wake.post());
    SetLastError(0);
    EXPECT_FALSE(wake.post());
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    wake.wait();  // the one signal
    EXPECT_TRUE(wake.post());
}

TEST(Semaphore, ASecondWaitBlocksUntilTheNextPost) {
    platform::Semaphore wake(0, 1);
    wake.post();
    wake.wait();
    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        wake.wait();
        woke = true;
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(woke.load());
    EXPECT_TRUE(wake.post());
    waiter.join();
    EXPECT_TRUE(woke.load());
}

TEST(Semaphore, CountsUpToALargerMaximum) {
    platform::Semaphore slots(1, 3);
    EXPECT_TRUE(slots.post());
    EXPECT_TRUE(slots.post());
    EXPECT_FALSE(slots.post());
    for (int i = 0; i < 3; ++i) slots.wait();
    EXPECT_TRUE(slots.post());
}
