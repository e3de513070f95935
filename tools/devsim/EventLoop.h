// The simulator's single-threaded event loop: file descriptors watched with poll() and one-shot
// timers on the monotonic clock.
//
// Every socket of every simulated device, the control channel and the signal descriptor are
// served from this one loop, so the device state needs no locks. A handler may add or remove
// watches and timers, its own included.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>

namespace devsim {

class EventLoop {
public:
    using Clock = std::chrono::steady_clock;
    using TimerId = std::uint64_t;
    using FdHandler = std::function<void(short revents)>;

    // Calls handler with the poll() events that occurred (POLLIN, POLLOUT, POLLHUP, ...).
    void watch(int fd, short events, FdHandler handler);
    void setEvents(int fd, short events);
    void unwatch(int fd);

    TimerId after(std::chrono::milliseconds delay, std::function<void()> task);
    void cancel(TimerId id);

    // Serves watches and timers until stop().
    void run();
    void stop() { stopped_ = true; }

private:
    struct Watch {
        short events;
        std::uint64_t generation;
        FdHandler handler;
    };
    struct Timer {
        TimerId id;
        std::function<void()> task;
    };

    int pollTimeoutMs() const;
    void runDueTimers();

    std::map<int, Watch> watches_;
    std::multimap<Clock::time_point, Timer> timers_;
    std::uint64_t nextGeneration_ = 1;
    TimerId nextTimerId_ = 1;
    bool stopped_ = false;
};

}  // namespace devsim
