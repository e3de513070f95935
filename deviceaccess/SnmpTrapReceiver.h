// What the library itself needs of the trap receiver beyond its exported functions.
#pragma once

namespace ventrel {

// Waits up to `milliseconds` in all for the receiver threads that have been told to stop (by
// qvsnmp_trap_recv_destroy) to end, and frees them; 0 when none is left, -1 otherwise. A running
// receiver is left alone. The automation object calls it after stopping the receiver and
// destroying its window (which releases a thread waiting for it); the final qvsnmp_uninit and the
// library's unloading stop the receiver and call it too.
int joinStoppedReceivers(int milliseconds);

// While one lives on a thread, joins on that thread (joinStoppedReceivers, the last
// qvsnmp_uninit) only collect receiver threads that have already ended. The automation object
// holds one while it handles a hand-over: the receiver thread that sent it waits for the answer,
// so waiting for that thread there would only stall until the join gives up. The runs left over
// are joined by a later join.
class DeferredJoins {
public:
    DeferredJoins();
    ~DeferredJoins();
    DeferredJoins(const DeferredJoins&) = delete;
    DeferredJoins& operator=(const DeferredJoins&) = delete;

    // True while one lives on the calling thread.
    static bool active();
};

// True when the latest start's thread has ended without reaching its loop (its transport or
// session could not be opened); the run state then stays "starting" until the next destroy.
bool receiverStartFailed();

}  // namespace ventrel
