// poll() loop with timers (EventLoop.h).
#include "tools/devsim/EventLoop.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

namespace devsim {

// Runs the simulator's descriptors and timers on one thread. Each pass takes a snapshot of the
// watches, polls until a descriptor is ready or the earliest timer is due, calls the handlers and
// then the due tasks. Each registration gets a new generation number, which tells a handler's own
// events from those of an earlier watch on the same descriptor.
void EventLoop::watch(int fd, short events, FdHandler handler) {
    watches_[fd] = Watch{events, nextGeneration_++, std::move(handler)};
}

// Keeps the generation, so events already polled in this pass still reach the handler.
void EventLoop::setEvents(int fd, short events) {
    const auto found = watches_.find(fd);
    if (found != watches_.end()) found->second.events = events;
}

void EventLoop::unwatch(int fd) { watches_.erase(fd); }

EventLoop::TimerId EventLoop::after(std::chrono::milliseconds delay, std::function<void()> task) {
    const TimerId id = nextTimerId_++;
    timers_.emplace(Clock::now() + delay, Timer{id, std::move(task)});
    return id;
}

void EventLoop::cancel(TimerId id) {
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second.id == id) {
            timers_.erase(it);
            return;
        }
    }
}

int EventLoop::pollTimeoutMs() const {
    if (timers_.empty()) return -1;
    // Rounding up avoids waking just before the timer is due and spinning: 0.4 ms left waits 1 ms.
    // An overdue timer gives a negative wait, clamped to 0.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(timers_.begin()->first - Clock::now());
    return static_cast<int>(std::clamp<std::int64_t>(wait.count(), 0, 60000));
}

void EventLoop::runDueTimers() {
    const auto now = Clock::now();
    while (!timers_.empty() && timers_.begin()->first <= now && !stopped_) {
        auto task = std::move(timers_.begin()->second.task);
        // Erased before the call, so the task may add or cancel timers freely.
        timers_.erase(timers_.begin());
        task();
    }
}

void EventLoop::run() {
    stopped_ = false;
    while (!stopped_) {
        std::vector<pollfd> polled;
        std::vector<std::uint64_t> generations;
        for (const auto& [fd, watch] : watches_) {
            polled.push_back(pollfd{fd, watch.events, 0});
            generations.push_back(watch.generation);
        }
        const int ready = ::poll(polled.data(), polled.size(), pollTimeoutMs());
        if (ready < 0 && errno != EINTR) throw std::system_error(errno, std::generic_category(), "poll");
        // An interrupted poll returns -1, and the handlers are skipped while due timers still run.
        for (std::size_t i = 0; ready > 0 && i < polled.size() && !stopped_; ++i) {
            if (polled[i].revents == 0) continue;
            // The watch may have gone, or the descriptor may have been reused, since poll().
            const auto found = watches_.find(polled[i].fd);
            if (found == watches_.end() || found->second.generation != generations[i]) continue;
            FdHandler handler = found->second.handler;  // a copy: the handler may unwatch itself
            handler(polled[i].revents);
        }
        runDueTimers();
    }
}

}  // namespace devsim
