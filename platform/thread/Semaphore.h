// A counting semaphore with a maximum count.
//
// The vendor engines wake their workers with a semaphore of maximum count 1: any number of
// posts before the next wait leave one signal, and a post while the count is at its maximum
// fails (and says so), which the engines report as "Semaphore post failed". Safe from any thread.
#pragma once

#include <condition_variable>
#include <mutex>

namespace platform {

class Semaphore {
public:
    Semaphore(unsigned initial, unsigned maximum);
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Adds one to the count. False, with GetLastError() ERROR_TOO_MANY_POSTS, at the maximum.
    bool post();
    // Waits until the count is above 0 and takes one.
    void wait();

private:
    std::mutex mutex_;
    std::condition_variable available_;
    unsigned count_;
    const unsigned maximum_;
};

}  // namespace platform
