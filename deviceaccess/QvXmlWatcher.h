// The XML engine's watcher: the thread of module 0.
//
// Once a second (on the process clock, so tests advance it) it ends every qvxml_wait_finish
// whose deadline lies strictly before the current second, and frees the slots of modules that
// were closed from their own callbacks once their workers have ended. It makes no requests. A
// wait of n seconds therefore gives up after more than n and at most about n + 2 seconds. When
// the engine stops, the watcher ends every wait that is left before it returns, so no wait
// outlives the engine.
#pragma once

namespace ventrel {

// Starts the watcher (the engine lock held by qvxml_init); false when the thread cannot start.
bool qvxml_start_watcher();
// Tells it to stop and joins it (3000 ms); false when it did not end.
bool qvxml_stop_watcher();

// One round of the watcher: expires the waits whose deadline is before `now`.
void qvxml_expire_waits(long long now);

}  // namespace ventrel
