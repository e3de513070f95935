// The file-descriptor watches of one thread's loop (internal to platform/win).
//
// The loop polls the watched descriptors together with its wake-up and display descriptors and
// calls the callbacks of those that are ready, in the order they were added. A callback is not
// called again while it runs (a nested DoEvents inside it skips that descriptor), and a watch
// stopped from inside any callback is not called any more. Owner thread only.
#pragma once

#include <poll.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform::detail {

struct FdWatch {
    int fd = -1;
    unsigned events = 0;  // FdReadable | FdWritable (platform/win/FdWatcher.h)
    std::function<void(unsigned ready)> callback;
    bool active = true;
    bool running = false;
};

class FdWatchSet {
public:
    std::shared_ptr<FdWatch> add(int fd, unsigned events, std::function<void(unsigned)> callback);
    void remove(const std::shared_ptr<FdWatch>& watch);
    bool empty() const { return watches_.empty(); }
    // The loop's thread is ending: every watch stops and hands over its callback, so watcher
    // objects that outlive the thread keep nothing alive. The caller drops the callbacks after
    // the set is empty.
    std::vector<std::function<void(unsigned)>> closeAll();

    // The descriptors to poll now, appended to `fds`; `polled` gets the matching watches.
    void collect(std::vector<pollfd>& fds, std::vector<std::shared_ptr<FdWatch>>& polled) const;
    // Calls the callbacks of the polled watches that poll() reported ready; fds[offset + i]
    // belongs to polled[i]. Returns the number of callbacks that ran; `readable` (when given)
    // gets the number of those that were told of data to read.
    static std::size_t dispatch(const std::vector<pollfd>& fds, std::size_t offset,
                                const std::vector<std::shared_ptr<FdWatch>>& polled, std::size_t* readable = nullptr);

private:
    std::vector<std::shared_ptr<FdWatch>> watches_;
};

}  // namespace platform::detail
