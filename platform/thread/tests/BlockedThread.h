// Shows that a thread is blocked in a wait, instead of only that it has not finished yet.
//
// A test that sleeps and then checks that a waiter has not woken passes wrongly on a slow
// machine and costs its sleep on a fast one. Here the waiter says where it is about to wait, and
// the test watches the thread's own state in /proc until the kernel has put it to sleep (blocked)
// or it has gone past the wait (not blocked): what it observes is the wait itself.
#pragma once

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace platform::testing {

class BlockedThread {
public:
    // Called by the waiting thread just before its wait.
    void aboutToWait() { tid_.store(static_cast<pid_t>(::syscall(SYS_gettid))); }
    // Called by the waiting thread when its wait has returned.
    void woke() { woke_.store(true); }

    // True once the thread sleeps in its wait; false as soon as the wait has returned. Gives up
    // (false) after `patience`, which only a machine that never schedules the thread reaches.
    bool blocks(std::chrono::seconds patience = std::chrono::seconds(30)) const {
        const auto giveUp = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < giveUp) {
            if (woke_.load()) return false;
            const pid_t tid = tid_.load();
            if (tid != 0 && asleep(tid)) return !woke_.load();
            std::this_thread::yield();
        }
        return false;
    }

    bool hasWoken() const { return woke_.load(); }

private:
    // The state letter of /proc/self/task/<tid>/stat: "S" is an interruptible sleep, where a
    // thread blocked on a futex or in poll() waits.
    static bool asleep(pid_t tid) {
        std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return false;
        const std::size_t nameEnd = line.rfind(')');
        if (nameEnd == std::string::npos || nameEnd + 2 >= line.size()) return false;
        return line[nameEnd + 2] == 'S';
    }

    std::atomic<pid_t> tid_{0};
    std::atomic<bool> woke_{false};
};

}  // namespace platform::testing
