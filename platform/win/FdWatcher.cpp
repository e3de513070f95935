/*
 * Joins a descriptor's callback to the loop of the thread that constructs the watcher. The watch
 * record is shared with that loop's set, while the loop is held only weakly, so a watcher can
 * outlive it.
 */
#include "platform/win/FdWatcher.h"

#include "platform/win/ThreadLoop.h"

namespace platform {

FdWatcher::FdWatcher(int fd, unsigned events, Callback callback) {
    const auto loop = detail::ThreadLoop::current();
    if (!loop) return;
    watch_ = loop->watches().add(fd, events, std::move(callback));
    loop_ = loop;
}

FdWatcher::~FdWatcher() { stop(); }

FdWatcher::FdWatcher(FdWatcher&& other) noexcept
    : watch_(std::move(other.watch_)), loop_(std::move(other.loop_)) {}

FdWatcher& FdWatcher::operator=(FdWatcher&& other) noexcept {
    if (this != &other) {
        // Overwriting watch_ alone would leave the old watch in its loop's set, still being
        // called.
        stop();
        watch_ = std::move(other.watch_);
        loop_ = std::move(other.loop_);
    }
    return *this;
}

void FdWatcher::setEvents(unsigned events) {
    if (watch_) watch_->events = events;
}

unsigned FdWatcher::events() const { return watch_ ? watch_->events : 0; }

void FdWatcher::stop() {
    if (!watch_) return;
    if (const auto loop = loop_.lock()) loop->watches().remove(watch_);
    watch_->active = false;
    watch_.reset();
}

bool FdWatcher::active() const { return watch_ && watch_->active; }

}  // namespace platform
