// Watching a file descriptor from the calling thread's message loop.
//
// Sockets (the Winsock control, the SNMP control's net-snmp sessions) are served by the
// user-interface thread: a watcher calls its callback from that thread's loop whenever the
// descriptor is readable or writable, between window messages, also inside nested loops
// (DoEvents, pumpUntil). Descriptors are level-triggered: a callback that leaves data unread is
// called again at the next turn of the loop. An error or hang-up is reported as readable and
// writable, so recv() or SO_ERROR tells what happened.
//
// Create, change and destroy a watcher on the thread whose loop it joins; stop it before the
// descriptor is closed. Destroying it (also from inside its own callback) stops it.
#pragma once

#include <functional>
#include <memory>

namespace platform {

namespace detail {
struct FdWatch;
class ThreadLoop;
}  // namespace detail

enum FdEvent : unsigned { FdReadable = 1u, FdWritable = 2u };

class FdWatcher {
public:
    using Callback = std::function<void(unsigned ready)>;  // ready: FdReadable | FdWritable

    FdWatcher() = default;
    FdWatcher(int fd, unsigned events, Callback callback);
    ~FdWatcher();
    FdWatcher(FdWatcher&& other) noexcept;
    FdWatcher& operator=(FdWatcher&& other) noexcept;
    FdWatcher(const FdWatcher&) = delete;
    FdWatcher& operator=(const FdWatcher&) = delete;

    // What to watch from now on (0 pauses the watcher, e.g. writable only while data waits).
    void setEvents(unsigned events);
    unsigned events() const;
    void stop();
    bool active() const;

private:
    std::shared_ptr<detail::FdWatch> watch_;
    std::weak_ptr<detail::ThreadLoop> loop_;
};

}  // namespace platform
