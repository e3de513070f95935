/*
 * Serves the process's time either from the system's clocks or, while a VirtualClock is installed,
 * from variables shared by the whole process. The readings of monotonic and wall time test one
 * atomic flag first and go to the system only when it is down. Installing and removing a virtual
 * clock both change the epoch, so a kept reading can be told from one of another clock. Listeners
 * are registered under a mutex but run outside it, on the thread that advances.
 */
#include "platform/base/Clock.h"

#include <atomic>
#include <ctime>
#include <cassert>
#include <map>
#include <mutex>

namespace platform {
namespace {

struct VirtualState {
    std::atomic<std::int64_t> wallMs{0};  // milliseconds since the Unix epoch
    std::mutex listenersMutex;
    std::map<int, std::function<void()>> listeners;
    int nextListener = 1;
};

// Built on the first call, whichever thread makes it, so it can be used during static
// initialisation too.
VirtualState& state() {
    static VirtualState s;
    return s;
}

// Whether a virtual clock runs and its monotonic time: read at every reading of the clock (the
// message loop reads it for every message), so plain constant-initialised values, without the
// initialisation check of state().
constinit std::atomic<bool> virtualActive{false};
constinit std::atomic<std::uint64_t> virtualMonotonic{0};
constinit std::atomic<std::uint64_t> epoch{0};

// Fractions of a millisecond are dropped, so virtual wall time is kept in whole milliseconds.
std::int64_t toEpochMs(std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

}  // namespace

std::uint64_t monotonicMs() {
    if (virtualActive.load()) return virtualMonotonic.load();
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::uint64_t coarseMonotonicMs() {
    if (virtualActive.load()) return virtualMonotonic.load();
    // The coarse clock is the monotonic clock (what steady_clock reads) at the system's last tick.
    timespec now{};
    if (::clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0) return monotonicMs();
    // For example, 12 s and 345678901 ns give 12000 + 345 = 12345.
    return static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

std::uint64_t clockEpoch() { return epoch.load(std::memory_order_relaxed); }

std::chrono::system_clock::time_point wallNow() {
    if (virtualActive.load())
        return std::chrono::system_clock::time_point(std::chrono::milliseconds(state().wallMs.load()));
    return std::chrono::system_clock::now();
}

VirtualClock::VirtualClock(WallTime wallStart) {
    assert(!virtualActive.load() && "only one VirtualClock at a time");
    // Both start times are stored before the flag goes up: a thread that sees the flag then also
    // sees them, not values left by an earlier clock.
    virtualMonotonic.store(1000);
    state().wallMs.store(toEpochMs(wallStart));
    virtualActive.store(true);
    epoch.fetch_add(1, std::memory_order_relaxed);
}

VirtualClock::~VirtualClock() {
    virtualActive.store(false);
    epoch.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard lock(state().listenersMutex);
    state().listeners.clear();
}

void VirtualClock::advance(std::chrono::milliseconds step) {
    // Both times move before any listener runs, so a listener reads the new time: after a first
    // step of 15 s, 16000.
    virtualMonotonic.fetch_add(static_cast<std::uint64_t>(step.count()));
    state().wallMs.fetch_add(step.count());
    std::map<int, std::function<void()>> listeners;
    {
        std::lock_guard lock(state().listenersMutex);
        // Running a copy lets a listener add or remove listeners itself; with the mutex held, that
        // would deadlock.
        listeners = state().listeners;
    }
    for (auto& [id, listener] : listeners) listener();
}

void VirtualClock::setWallTime(WallTime wall) { state().wallMs.store(toEpochMs(wall)); }

int VirtualClock::addAdvanceListener(std::function<void()> listener) {
    std::lock_guard lock(state().listenersMutex);
    // The count goes on across virtual clocks, so an id from a removed clock cannot remove a later
    // clock's listener.
    const int id = state().nextListener++;
    state().listeners.emplace(id, std::move(listener));
    return id;
}

void VirtualClock::removeAdvanceListener(int id) {
    std::lock_guard lock(state().listenersMutex);
    state().listeners.erase(id);
}

bool VirtualClock::active() { return virtualActive.load(); }

VirtualClock::WallTime VirtualClock::defaultStart() {
    using namespace std::chrono;
    return sys_days{year{2026} / January / 15} + hours{10};
}

}  // namespace platform
