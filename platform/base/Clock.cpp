#include "platform/base/Clock.h"

#include <atomic>
#include <cassert>
#include <map>
#include <mutex>

namespace platform {
namespace {

struct VirtualState {
    std::atomic<bool> active{false};
    std::atomic<std::uint64_t> monotonic{0};
    std::atomic<std::int64_t> wallMs{0};  // milliseconds since the Unix epoch
    std::mutex listenersMutex;
    std::map<int, std::function<void()>> listeners;
    int nextListener = 1;
};

VirtualState& state() {
    static VirtualState s;
    return s;
}

std::int64_t toEpochMs(std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

}  // namespace

std::uint64_t monotonicMs() {
    if (state().active.load()) return state().monotonic.load();
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::chrono::system_clock::time_point wallNow() {
    if (state().active.load())
        return std::chrono::system_clock::time_point(std::chrono::milliseconds(state().wallMs.load()));
    return std::chrono::system_clock::now();
}

VirtualClock::VirtualClock(WallTime wallStart) {
    assert(!state().active.load() && "only one VirtualClock at a time");
    state().monotonic.store(1000);
    state().wallMs.store(toEpochMs(wallStart));
    state().active.store(true);
}

VirtualClock::~VirtualClock() {
    state().active.store(false);
    std::lock_guard lock(state().listenersMutex);
    state().listeners.clear();
}

void VirtualClock::advance(std::chrono::milliseconds step) {
    state().monotonic.fetch_add(static_cast<std::uint64_t>(step.count()));
    state().wallMs.fetch_add(step.count());
    std::map<int, std::function<void()>> listeners;
    {
        std::lock_guard lock(state().listenersMutex);
        listeners = state().listeners;
    }
    for (auto& [id, listener] : listeners) listener();
}

void VirtualClock::setWallTime(WallTime wall) { state().wallMs.store(toEpochMs(wall)); }

int VirtualClock::addAdvanceListener(std::function<void()> listener) {
    std::lock_guard lock(state().listenersMutex);
    const int id = state().nextListener++;
    state().listeners.emplace(id, std::move(listener));
    return id;
}

void VirtualClock::removeAdvanceListener(int id) {
    std::lock_guard lock(state().listenersMutex);
    state().listeners.erase(id);
}

bool VirtualClock::active() { return state().active.load(); }

VirtualClock::WallTime VirtualClock::defaultStart() {
    using namespace std::chrono;
    return sys_days{year{2026} / January / 15} + hours{10};
}

}  // namespace platform
