// A closure that runs once on a later turn of the calling thread's message loop.
//
// For work that must not run inside the call that asked for it (a result handed to its owner
// after the event that produced it has returned) and should not wait for a timer either: the
// loop takes the call in the order of its posted messages, so it runs as soon as the loop is
// back from the current message. Timers (SetTimer, CallbackTimer) keep their own rules.
//
// A call made with When::BeforePaint waits longer: until the loop has served every ready
// socket, posted message and input, and runs just before windows are painted. Work that ends in
// drawing (plotting new readings) then runs once for everything that arrived together, as
// painting itself does.
//
// Posting again while a call is pending keeps the pending one (its place in the queue) and
// replaces nothing; cancel() or destroying the object drops it, so a call never reaches an
// object that has gone. Post, cancel and destroy on the thread whose loop runs it.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <functional>

namespace platform {

class PostedCall {
public:
    enum class When { NextTurn, BeforePaint };

    explicit PostedCall(When when = When::NextTurn) : when_(when) {}
    ~PostedCall() { cancel(); }
    PostedCall(const PostedCall&) = delete;
    PostedCall& operator=(const PostedCall&) = delete;

    // Queues `action` for the loop's next turn; false when the thread has no loop. Nothing
    // changes while a call is pending.
    bool post(std::function<void()> action);
    void cancel();
    // Whether a call is queued and has not run yet.
    bool pending() const;

private:
    When when_;
    std::uint64_t id_ = 0;
    DWORD thread_ = 0;
};

}  // namespace platform
