// Driving a thread's loop through virtual time, for tests.
//
// With a VirtualClock installed nothing fires until time moves. advanceAndPump moves the clock
// forward by a span, stopping at every due time of the calling thread's timers on the way and
// running everything pending there, so timers fire in the order and as often as they would in
// real time, and each handler sees the clock at its own due time. AdvanceWhileIdle does the same
// for code under test that waits in a loop of its own.
#pragma once

#include <chrono>

namespace platform {

// Runs what is pending, then advances the VirtualClock by `span` step by step (one step per
// timer due time of this thread) and runs what is pending after each step.
void advanceAndPump(std::chrono::milliseconds span);

// Runs everything that is pending now, including what the handlers post meanwhile; returns the
// number of messages dispatched.
int pumpUntilIdle();

// While an object lives, a waiting loop under the VirtualClock paints at most once per display
// frame (platform/win/FramePacer.h), as every waiting loop does in real time: for tests of that
// pacing, which move the clock from frame to frame. Without it, loops under the VirtualClock
// paint as soon as nothing else waits.
class PaceFramesInVirtualTime {
public:
    PaceFramesInVirtualTime();
    ~PaceFramesInVirtualTime();
    PaceFramesInVirtualTime(const PaceFramesInVirtualTime&) = delete;
    PaceFramesInVirtualTime& operator=(const PaceFramesInVirtualTime&) = delete;
};

// While an object lives, a wait of this thread's loop that has nothing to do (no socket served
// in its last look, nothing posted, no timer due) moves the VirtualClock straight on to the
// next due time of its timers (or the wait's own limit) instead of sleeping. For tests of code
// that waits inside a nested loop, such as a synchronous download's time-out or a modal
// dialog's timers. An exchange between sockets this loop serves (a client and a test's server)
// runs to its end before time moves; a reply from another process or thread may come after
// time has jumped. Make and destroy it on the thread whose loop it drives.
class AdvanceWhileIdle {
public:
    AdvanceWhileIdle();
    ~AdvanceWhileIdle();
    AdvanceWhileIdle(const AdvanceWhileIdle&) = delete;
    AdvanceWhileIdle& operator=(const AdvanceWhileIdle&) = delete;
};

}  // namespace platform
