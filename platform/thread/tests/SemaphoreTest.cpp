/*
 * Checks the semaphore's count at both ends: a post at the maximum fails, and a wait at 0 sleeps
 * until the next post. The blocking case needs a second thread, which BlockedThread watches.
 */
#include "platform/thread/Semaphore.h"
#include "platform/thread/tests/BlockedThread.h"

#include "platform/thread/LastError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>


// A wake-up signal held at most once: the engines rely on the second post failing.
TEST(Semaphore, APostAtTheMaximumFails) {
    platform::Semaphore wake(0, 1);
    EXPECT_TRUE(wake.post());
    // Cleared first, so the number read below can come from the failed post alone.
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
    platform::testing::BlockedThread waiter;
    std::thread thread([&] {
        waiter.aboutToWait();
        wake.wait();
        waiter.woke();
    });
    EXPECT_TRUE(waiter.blocks()) << "the one signal was taken: the second wait must block";
    EXPECT_TRUE(wake.post());
    thread.join();
    EXPECT_TRUE(waiter.hasWoken());
}

TEST(Semaphore, CountsUpToALargerMaximum) {
    platform::Semaphore slots(1, 3);
    EXPECT_TRUE(slots.post());
    EXPECT_TRUE(slots.post());
    // The initial 1 and two posts make 3, so the third post finds no room.
    EXPECT_FALSE(slots.post());
    for (int i = 0; i < 3; ++i) slots.wait();
    EXPECT_TRUE(slots.post());
}
