#include "platform/win/AdvanceAndPump.h"

#include "platform/base/Clock.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/ThreadLoop.h"

namespace platform {

int pumpUntilIdle() {
    int total = 0;
    for (int dispatched; (dispatched = MessageLoop::doEvents()) > 0;) total += dispatched;
    return total;
}

void advanceAndPump(std::chrono::milliseconds span) {
    pumpUntilIdle();
    const std::uint64_t target = monotonicMs() + static_cast<std::uint64_t>(span.count() > 0 ? span.count() : 0);
    for (;;) {
        const std::uint64_t now = monotonicMs();
        if (now >= target) return;
        // The next stop is the next due time; a timer still due after pumping (a quit request
        // holds the loop) does not stop the clock.
        const auto next = MessageLoop::nextTimerDue();
        const std::uint64_t stop = next && *next > now && *next < target ? *next : target;
        VirtualClock::advance(std::chrono::milliseconds(stop - now));
        pumpUntilIdle();
    }
}

PaceFramesInVirtualTime::PaceFramesInVirtualTime() { detail::FramePacer::paceInVirtualTime(true); }

PaceFramesInVirtualTime::~PaceFramesInVirtualTime() { detail::FramePacer::paceInVirtualTime(false); }

AdvanceWhileIdle::AdvanceWhileIdle() {
    if (const auto loop = detail::ThreadLoop::current()) loop->advanceWhileIdle(true);
}

AdvanceWhileIdle::~AdvanceWhileIdle() {
    if (auto* loop = detail::ThreadLoop::currentIfAny()) loop->advanceWhileIdle(false);
}

}  // namespace platform
