#include "platform/win/AdvanceAndPump.h"

#include "platform/base/Clock.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/ThreadLoop.h"

#include <algorithm>

namespace platform {

int pumpUntilIdle() {
    int total = 0;
    for (int dispatched; (dispatched = MessageLoop::runDue()) > 0;) total += dispatched;
    return total;
}

namespace {

// The next time after `now` at which the loop has something to do: a timer or a frame that
// painting waits for. A timer still due after pumping (a quit request holds the loop) is no
// stop.
std::optional<std::uint64_t> nextStop(std::uint64_t now) {
    std::optional<std::uint64_t> stop;
    for (const auto due : {MessageLoop::nextTimerDue(), MessageLoop::nextFrameDue()})
        if (due && *due > now && (!stop || *due < *stop)) stop = due;
    return stop;
}

}  // namespace

void advanceAndPump(std::chrono::milliseconds span) {
    pumpUntilIdle();
    const std::uint64_t target = monotonicMs() + static_cast<std::uint64_t>(span.count() > 0 ? span.count() : 0);
    for (;;) {
        const std::uint64_t now = monotonicMs();
        if (now >= target) return;
        const auto next = nextStop(now);
        VirtualClock::advance(std::chrono::milliseconds((next && *next < target ? *next : target) - now));
        pumpUntilIdle();
    }
}

std::chrono::milliseconds pumpUntilPainted() {
    const std::uint64_t start = monotonicMs();
    pumpUntilIdle();
    constexpr std::uint64_t kLimitMs = 1000;
    while (const auto frame = MessageLoop::nextFrameDue()) {
        const std::uint64_t now = monotonicMs();
        if (now - start >= kLimitMs) break;
        // Always a step on, so a frame that is due but finds nothing it may paint ends too.
        const auto step = std::chrono::milliseconds(std::max<std::uint64_t>(*frame, now + 1) - now);
        if (VirtualClock::active()) {
            advanceAndPump(step);
        } else {
            MessageLoop::pumpUntil([] { return false; }, step);
            pumpUntilIdle();
        }
    }
    return std::chrono::milliseconds(monotonicMs() - start);
}

AdvanceWhileIdle::AdvanceWhileIdle() {
    if (const auto loop = detail::ThreadLoop::current()) loop->advanceWhileIdle(true);
}

AdvanceWhileIdle::~AdvanceWhileIdle() {
    if (auto* loop = detail::ThreadLoop::currentIfAny()) loop->advanceWhileIdle(false);
}

}  // namespace platform
