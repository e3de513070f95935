/*
 * Checks the thread, mutex and semaphore wrappers, including their return conventions. Blocking is
 * observed from a second thread, since a recursive mutex never keeps out its own holder. The
 * thread tests share one body that runs until gKeepRunning is cleared and counts its starts in
 * gRuns, so a test can keep a thread alive for as long as it needs.
 */
#include "deviceaccess/common/QvThreads.h"
#include "platform/thread/tests/BlockedThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST(QvSemaphore, HoldsAtMostOneSignal) {
    qv_sem_t sem = nullptr;
    ASSERT_EQ(qv_sem_init(&sem), 0);
    EXPECT_EQ(qv_sem_post(&sem), 0);
    EXPECT_EQ(qv_sem_post(&sem), -1);  // already signalled
    // Takes the one signal, so the semaphore is empty for the waiter below.
    EXPECT_EQ(qv_sem_wait(&sem), 0);    // returns at once

    platform::testing::BlockedThread waiter;
    std::thread thread([&] {
        waiter.aboutToWait();
        qv_sem_wait(&sem);
        waiter.woke();
    });
    EXPECT_TRUE(waiter.blocks()) << "the second wait must block: the two posts left one signal";
    EXPECT_EQ(qv_sem_post(&sem), 0);
    thread.join();
    EXPECT_TRUE(waiter.hasWoken());
    // Destroying reports success as nonzero, unlike init, post and wait, which report it as 0;
    // without a handle it gives 0.
    EXPECT_NE(qv_sem_destroy(&sem), 0);
}

TEST(QvSemaphore, NoHandle) {
    qv_sem_t none = nullptr;
    EXPECT_EQ(qv_sem_post(&none), -1);
    EXPECT_EQ(qv_sem_wait(&none), -1);
    EXPECT_EQ(qv_sem_destroy(&none), 0);
    EXPECT_EQ(qv_sem_init(nullptr), -1);
}

TEST(QvMutex, IsRecursiveAndExcludesOtherThreads) {
    qv_thread_mutex_t mutex;
    ASSERT_EQ(qv_thread_mutex_init(&mutex), 0);
    EXPECT_EQ(qv_thread_mutex_lock(&mutex), 0);
    EXPECT_EQ(qv_thread_mutex_lock(&mutex), 0);  // the owner may enter again

    // Tries the mutex from a fresh thread and releases it at once if it was free, so the probe
    // changes nothing. The join makes `got` readable here without further locking.
    auto otherThreadGetsIt = [&] {
        bool got = false;
        std::thread other([&] {
            got = pthread_mutex_trylock(&mutex.cs) == 0;
            if (got) pthread_mutex_unlock(&mutex.cs);
        });
        other.join();
        return got;
    };
    EXPECT_FALSE(otherThreadGetsIt());
    qv_thread_mutex_unlock(&mutex);
    EXPECT_FALSE(otherThreadGetsIt()) << "one unlock per lock";
    qv_thread_mutex_unlock(&mutex);
    EXPECT_TRUE(otherThreadGetsIt());
    qv_thread_mutex_destroy(&mutex);
}

namespace {
std::atomic<bool> gKeepRunning{true};
std::atomic<int> gRuns{0};
void runUntilReleased(void* argument) {
    EXPECT_EQ(argument, nullptr);
    ++gRuns;
    while (gKeepRunning) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
}  // namespace

TEST(QvThread, JoinGivesUpOnARunningThreadAndLeavesIt) {
    EXPECT_EQ(QV_THREAD_JOIN_MS, 3000);
    gKeepRunning = true;
    qv_thread_t thread = qv_thread_start(runUntilReleased);
    ASSERT_NE(thread, nullptr);
    // A join that times out leaves the handle valid, which is why the same thread can be joined
    // again below once it has been told to end.
    EXPECT_EQ(qv_thread_join_for(thread, 30), -1);  // still running; the handle stays open
    gKeepRunning = false;
    EXPECT_EQ(qv_thread_join(thread), 0);
    EXPECT_EQ(gRuns, 1);
}

TEST(QvThread, CloseLetsTheThreadRunOn) {
    gKeepRunning = true;
    gRuns = 0;
    qv_thread_t thread = qv_thread_start(runUntilReleased);
    ASSERT_NE(thread, nullptr);
    // Closing gives up the handle, so the thread can no longer be joined; from here on gRuns is
    // the sign that its body was entered.
    EXPECT_EQ(qv_thread_close(thread), 0);
    while (gRuns == 0) std::this_thread::yield();
    gKeepRunning = false;
    EXPECT_EQ(qv_thread_start(nullptr), nullptr);
}

TEST(QvLock, HoldsForItsScope) {
    qv_thread_mutex_t mutex;
    qv_thread_mutex_init(&mutex);
    {
        QvLock lock(mutex);
        // Starts as true, so the check below passes just when the probe really ran and was
        // refused.
        bool got = true;
        std::thread other([&] {
            got = pthread_mutex_trylock(&mutex.cs) == 0;
            if (got) pthread_mutex_unlock(&mutex.cs);
        });
        other.join();
        EXPECT_FALSE(got);
    }
    EXPECT_EQ(pthread_mutex_trylock(&mutex.cs), 0);
    pthread_mutex_unlock(&mutex.cs);
    qv_thread_mutex_destroy(&mutex);
}
