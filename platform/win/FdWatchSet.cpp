#include "platform/win/FdWatchSet.h"

#include "platform/win/FdWatcher.h"

#include <algorithm>
#include <utility>

namespace platform::detail {
namespace {

// What poll() reported, as the events the watch asked for. An error or a hang-up makes the
// descriptor both readable and writable, so the owner's recv or SO_ERROR tells what happened.
unsigned readyEvents(short revents, unsigned wanted) {
    unsigned ready = 0;
    if ((wanted & FdReadable) && (revents & (POLLIN | POLLHUP | POLLERR))) ready |= FdReadable;
    if ((wanted & FdWritable) && (revents & (POLLOUT | POLLHUP | POLLERR))) ready |= FdWritable;
    return ready;
}

}  // namespace

std::shared_ptr<FdWatch> FdWatchSet::add(int fd, unsigned events, std::function<void(unsigned)> callback) {
    auto watch = std::make_shared<FdWatch>();
    watch->fd = fd;
    watch->events = events;
    watch->callback = std::move(callback);
    watches_.push_back(watch);
    return watch;
}

void FdWatchSet::remove(const std::shared_ptr<FdWatch>& watch) {
    watch->active = false;
    std::erase(watches_, watch);
}

std::vector<std::function<void(unsigned)>> FdWatchSet::closeAll() {
    std::vector<std::function<void(unsigned)>> callbacks;
    for (auto& watch : std::exchange(watches_, {})) {
        watch->active = false;
        callbacks.push_back(std::exchange(watch->callback, nullptr));
    }
    return callbacks;
}

void FdWatchSet::collect(std::vector<pollfd>& fds, std::vector<std::shared_ptr<FdWatch>>& polled) const {
    for (const auto& watch : watches_) {
        if (!watch->active || watch->running || watch->events == 0) continue;
        short events = 0;
        if (watch->events & FdReadable) events |= POLLIN;
        if (watch->events & FdWritable) events |= POLLOUT;
        fds.push_back(pollfd{watch->fd, events, 0});
        polled.push_back(watch);
    }
}

std::size_t FdWatchSet::dispatch(const std::vector<pollfd>& fds, std::size_t offset,
                                 const std::vector<std::shared_ptr<FdWatch>>& polled, std::size_t* readable) {
    std::size_t ran = 0;
    for (std::size_t i = 0; i < polled.size(); ++i) {
        FdWatch& watch = *polled[i];
        const short revents = fds[offset + i].revents;
        if (revents & POLLNVAL) {
            // Closed while still watched: stop rather than spin on a descriptor that is gone.
            watch.active = false;
            continue;
        }
        if (!watch.active || watch.running) continue;
        const unsigned ready = readyEvents(revents, watch.events);
        if (ready == 0) continue;
        watch.running = true;
        watch.callback(ready);  // `polled` keeps the watch (and this callback) alive meanwhile
        watch.running = false;
        ++ran;
        if (readable && (ready & FdReadable)) ++*readable;
    }
    return ran;
}

}  // namespace platform::detail
