/*
 * Ties a closure to an id in the calling thread's loop and asks the loop whether that id is still
 * queued, so nothing here needs resetting once the call has run.
 */
#include "platform/win/PostedCall.h"

#include "platform/thread/Thread.h"
#include "platform/win/ThreadLoop.h"

using platform::detail::ThreadLoop;

namespace platform {

bool PostedCall::post(std::function<void()> action) {
    if (pending()) return true;
    const auto loop = ThreadLoop::current();
    if (!loop) return false;
    thread_ = GetCurrentThreadId();
    // An id of 0 means no call, here and in cancel and pending.
    id_ = loop->postCall(std::move(action), when_ == When::BeforePaint);
    return id_ != 0;
}

void PostedCall::cancel() {
    if (id_ == 0) return;
    ThreadLoop* loop = ThreadLoop::currentIfAny();
    if (loop && thread_ == GetCurrentThreadId()) loop->cancelCall(id_);
    id_ = 0;
}

bool PostedCall::pending() const {
    if (id_ == 0 || thread_ != GetCurrentThreadId()) return false;
    const ThreadLoop* loop = ThreadLoop::currentIfAny();
    return loop && loop->hasCall(id_);
}

}  // namespace platform
