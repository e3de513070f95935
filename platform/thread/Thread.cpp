#include "platform/thread/Thread.h"

#include "platform/base/Clock.h"
#include "platform/thread/ClockWait.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <system_error>

namespace platform {

struct Thread::State {
    std::shared_ptr<WaitPoint> point = WaitPoint::create();
    bool finished = false;  // guarded by point->mutex
    DWORD id = 0;           // guarded by point->mutex
};

Thread::~Thread() { detach(); }

Thread& Thread::operator=(Thread&& other) noexcept {
    if (this != &other) {
        detach();
        state_ = std::move(other.state_);
        thread_ = std::move(other.thread_);
    }
    return *this;
}

bool Thread::start(std::function<void()> body) {
    if (thread_.joinable()) return false;
    auto state = std::make_shared<State>();
    // The new thread announces its id before the body runs, so id() is known once start returns.
    try {
        thread_ = std::thread([state, body = std::move(body)] {
            {
                std::lock_guard lock(state->point->mutex);
                state->id = GetCurrentThreadId();
            }
            state->point->notifyAll();
            body();
            {
                std::lock_guard lock(state->point->mutex);
                state->finished = true;
            }
            state->point->notifyAll();
        });
    } catch (const std::system_error&) {
        return false;
    }
    std::unique_lock lock(state->point->mutex);
    state->point->waitUntil(lock, std::nullopt, [&] { return state->id != 0; });
    lock.unlock();
    state_ = std::move(state);
    return true;
}

bool Thread::join(std::chrono::milliseconds limit) {
    if (!thread_.joinable()) return true;
    if (thread_.get_id() == std::this_thread::get_id()) return false;  // a thread never ends while it waits for itself
    {
        std::unique_lock lock(state_->point->mutex);
        const auto deadline = monotonicMs() + static_cast<std::uint64_t>(limit.count() > 0 ? limit.count() : 0);
        if (!state_->point->waitUntil(lock, deadline, [&] { return state_->finished; })) return false;
    }
    thread_.join();  // the body has returned; only the thread's own exit is left
    state_.reset();
    return true;
}

void Thread::join() {
    if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id()) return;
    thread_.join();
    state_.reset();
}

void Thread::detach() {
    if (thread_.joinable()) thread_.detach();
    state_.reset();
}

bool Thread::finished() const {
    if (!state_) return false;
    std::lock_guard lock(state_->point->mutex);
    return state_->finished;
}

DWORD Thread::id() const {
    if (!state_) return 0;
    std::lock_guard lock(state_->point->mutex);
    return state_->id;
}

}  // namespace platform

DWORD GetCurrentThreadId() {
    // Read once; a plain value, so asking needs no initialisation check.
    thread_local DWORD id = 0;
    if (id == 0) id = static_cast<DWORD>(::syscall(SYS_gettid));
    return id;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }
