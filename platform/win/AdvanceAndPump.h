// Driving a thread's loop through virtual time, for tests.
//
// With a VirtualClock installed nothing fires until time moves. advanceAndPump moves the clock
// forward by a span, stopping at every due time of the calling thread's timers on the way and
// running everything pending there, so timers fire in the order and as often as they would in
// real time, and each handler sees the clock at its own due time.
#pragma once

#include <chrono>

namespace platform {

// Runs what is pending, then advances the VirtualClock by `span` step by step (one step per
// timer due time of this thread) and runs what is pending after each step.
void advanceAndPump(std::chrono::milliseconds span);

// Runs everything that is pending now, including what the handlers post meanwhile; returns the
// number of messages dispatched.
int pumpUntilIdle();

}  // namespace platform
