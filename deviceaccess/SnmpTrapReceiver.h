// What the library itself needs of the trap receiver beyond its exported functions.
#pragma once

namespace ventrel {

// Waits up to `milliseconds` in all for the receiver threads that have been told to stop (by
// qvsnmp_trap_recv_destroy) to end, and frees them; 0 when none is left, -1 otherwise. A running
// receiver is left alone. The automation object calls it after stopping the receiver and
// destroying its window (which releases a thread waiting for it); the final qvsnmp_uninit and the
// library's unloading stop the receiver and call it too.
int joinStoppedReceivers(int milliseconds);

// True when the latest start's thread has ended without reaching its loop (its transport or
// session could not be opened); the run state then stays "starting" until the next destroy.
bool receiverStartFailed();

}  // namespace ventrel
