// Look-ups on worker threads and the table of their answers (see HostNameCache.h).
#include "platform/net/HostNameCache.h"

#include <arpa/inet.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "platform/base/Clock.h"
#include "platform/net/HostLookup.h"
#include "platform/net/WinsockErrors.h"

namespace platform::net {
namespace {

// Both flags can be set at once: during a refresh the old answer stays in place and is served
// until the worker replaces it.
struct Entry {
    bool answered = false;
    bool running = false;
    std::optional<std::uint32_t> address;
    int error = 0;
    std::uint64_t answeredAt = 0;  // process clock, ms
};

struct Table {
    std::mutex lock;
    std::condition_variable changed;
    std::unordered_map<std::string, Entry> entries;
    std::uint64_t generation = 0;  // a look-up of an older generation is not kept
    // Counts workers of every generation, so after a clear it can exceed the number of entries
    // marked running.
    int running = 0;
};

// Never destroyed: a worker held by a silent name server may outlive the statics.
Table& table() {
    static Table* const instance = new Table;
    return *instance;
}

// Runs on the worker thread and resolves before taking the lock, so a slow name server does not
// hold up asks for other names.
void lookUp(std::string name, std::uint64_t generation) {
    HostLookup found = resolveHostName(name);
    Table& t = table();
    const std::lock_guard guard(t.lock);
    --t.running;
    // After forgetHostAddresses() this answer may come from the replaced resolver, so it must not
    // enter the new table. The count above drops regardless, or waitForHostLookUps() would never
    // see zero.
    if (t.generation == generation) {
        Entry& entry = t.entries[name];
        entry.running = false;
        entry.answered = true;
        entry.answeredAt = monotonicMs();
        if (found.error == 0 && !found.addresses.empty()) {
            entry.address = found.addresses.front();
            entry.error = 0;
        } else {
            // A failed refresh drops the earlier address, which also moves the entry to the
            // shorter retry time.
            entry.address.reset();
            entry.error = found.error != 0 ? found.error : WSANO_DATA;
        }
    }
    t.changed.notify_all();
}

// The age limit is inclusive: a failure answered at 10000 ms is still kept at 14999 and expires at
// 15000.
bool expired(const Entry& entry, std::uint64_t now) {
    const auto keep = entry.address ? kKeepHostAddress : kRetryHostFailure;
    return now - entry.answeredAt >= static_cast<std::uint64_t>(keep.count());
}

HostAddress answerOf(const Entry& entry) {
    if (!entry.answered) return {std::nullopt, WSATRY_AGAIN};
    return {entry.address, entry.address ? 0 : entry.error};
}

}  // namespace

HostAddress cachedHostAddress(const std::string& name, std::chrono::milliseconds wait) {
    in_addr numeric{};
    if (::inet_pton(AF_INET, name.c_str(), &numeric) == 1) return {numeric.s_addr, 0};
    if (name.empty()) return {std::nullopt, WSAHOST_NOT_FOUND};

    Table& t = table();
    std::unique_lock guard(t.lock);
    Entry& entry = t.entries[name];
    if (entry.running || (entry.answered && !expired(entry, monotonicMs()))) return answerOf(entry);
    const std::uint64_t generation = t.generation;
    try {
        // The worker needs the lock held here before it can touch the table, so marking the entry
        // as running after the start is in time, and a failed start leaves nothing to undo.
        std::thread(lookUp, name, generation).detach();
    } catch (const std::system_error&) {
        return answerOf(entry);  // no thread now: the next ask tries again
    }
    entry.running = true;
    ++t.running;
    if (entry.answered || wait <= std::chrono::milliseconds::zero()) return answerOf(entry);
    // A first look-up gets a moment: a name server that answers at all usually answers in it.
    t.changed.wait_for(guard, wait, [&] {
        const auto found = t.entries.find(name);
        return t.generation != generation || found == t.entries.end() || found->second.answered;
    });
    // The wait released the lock, and a clear may have destroyed the entry, so the earlier
    // reference cannot be used here.
    const auto found = t.entries.find(name);
    if (t.generation != generation || found == t.entries.end()) return {std::nullopt, WSATRY_AGAIN};
    return answerOf(found->second);
}

void forgetHostAddresses() {
    Table& t = table();
    const std::lock_guard guard(t.lock);
    // Makes running workers discard their answers and releases callers waiting in
    // cachedHostAddress(), which then return WSATRY_AGAIN.
    ++t.generation;
    t.entries.clear();
    t.changed.notify_all();
}

bool waitForHostLookUps(std::chrono::milliseconds limit) {
    Table& t = table();
    std::unique_lock guard(t.lock);
    return t.changed.wait_for(guard, limit, [&] { return t.running == 0; });
}

}  // namespace platform::net
