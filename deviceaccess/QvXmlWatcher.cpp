// The watcher thread of module 0 (QvXmlWatcher.h).
#include "deviceaccess/QvXmlWatcher.h"

#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>

#include "deviceaccess/QvXmlModuleTable.h"
#include "platform/base/Clock.h"
#include "platform/thread/ClockWait.h"

namespace ventrel {
namespace {

constexpr std::uint64_t kTickMs = 1000;

// The watcher sleeps here; qvxml_stop_watcher wakes it. It lives with the module table, so the
// library's unload code can still stop the watcher.
const std::shared_ptr<platform::WaitPoint>& sleepPoint() { return qvxml_engine().sleepPoint; }

// The first round's time, taken when the watcher is started: a thread that begins to run only
// after the clock has moved on (a busy machine, a test's clock advanced meanwhile) still holds its
// first round a second after the start, not a second after it happened to run.
std::atomic<std::uint64_t> firstRound{0};

void watcher(void*) {
    QvxmlEngine& engine = qvxml_engine();
    const auto point = sleepPoint();
    std::uint64_t next = firstRound.load();
    for (;;) {
        {
            std::unique_lock lock(point->mutex);
            point->waitUntil(lock, next, [&] { return engine.stop.load(); });
        }
        if (engine.stop.load()) break;
        // One round per second; a clock that jumped ahead (a test's clock went away) is not
        // made up for round by round.
        next += kTickMs;
        if (const std::uint64_t now = platform::monotonicMs(); next + kTickMs < now) next = now + kTickMs;
        qvxml_expire_waits(qvxml_now());
        qvxml_reclaim_ended();
    }
    qvxml_expire_waits(LLONG_MAX);  // nobody ends a wait after the watcher
}

}  // namespace

void qvxml_expire_waits(long long now) {
    for (int id = 0; id < QVXML_ID_COUNT_MAX; ++id) {
        QvxmlSlot& slot = qvxml_slot(id);
        std::lock_guard guard(slot.lock);
        bool expired = false;
        for (QvxmlWaiter* waiter : slot.waiters) {
            if (!waiter->expired && waiter->deadline < now) {
                waiter->expired = true;
                expired = true;
            }
        }
        if (expired) qvxml_notify_waiters(slot);
    }
}

bool qvxml_start_watcher() {
    QvxmlEngine& engine = qvxml_engine();
    engine.stop = false;
    firstRound = platform::monotonicMs() + kTickMs;
    engine.watcher = qv_thread_start(watcher);
    return engine.watcher != nullptr;
}

bool qvxml_stop_watcher() {
    QvxmlEngine& engine = qvxml_engine();
    {
        const auto point = sleepPoint();
        std::lock_guard lock(point->mutex);
        engine.stop = true;
        point->notifyAll();
    }
    if (engine.watcher == nullptr) return true;
    if (qv_thread_join(engine.watcher) != 0) return false;
    engine.watcher = nullptr;
    return true;
}

}  // namespace ventrel
