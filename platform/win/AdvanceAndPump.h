// Driving a thread's loop through virtual time, for tests.
//
// With a VirtualClock installed nothing fires until time moves. advanceAndPump moves the clock
// forward by a span, stopping at every due time of the calling thread's timers and at every
// display frame on the way and running everything pending there, so timers fire and windows
// paint in the order and as often as they would in real time, and each handler sees the clock
// at its own due time. AdvanceWhileIdle does the same for code under test that waits in a loop
// of its own. Pumping here runs what the program's waiting loop runs: painting waits for its
// display frame (at most one in 17 ms, platform/win/FramePacer.h), so a test that looks at
// what was painted lets the frame come (advanceAndPump, pumpUntilPainted) as the program
// does; driver::renderWindow paints what waits, as a screenshot.
#pragma once

#include <chrono>

namespace platform {

// Runs what is pending, then advances the VirtualClock by `span` step by step (one step per
// timer due time of this thread and per display frame that painting waits for) and runs what
// is pending after each step.
void advanceAndPump(std::chrono::milliseconds span);

// Runs everything that is due now, including what the handlers post meanwhile, as the waiting
// loop does (MessageLoop::runDue): painting only when a display frame is due. Returns the
// number of messages dispatched.
int pumpUntilIdle();

// Runs what is pending and advances the VirtualClock frame by frame (through the timers due on
// the way, as advanceAndPump) until no painting waits for a frame; in real time it waits for
// those frames. Returns the time that passed. Bounded (a window that invalidates itself in
// every paint never lets it end): it stops after a second's frames.
std::chrono::milliseconds pumpUntilPainted();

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
