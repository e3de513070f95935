// Threads of the platform: started at once, joined with a time limit, or let go.
//
// The vendor libraries' engines run workers that their owners join with a limit ("waits up to
// 3000 ms; still running: the handle stays open") and sometimes only close. std::thread cannot
// join with a limit, so a Thread notes when its body has returned and waits for that on the
// process clock (platform/thread/ClockWait.h): under a test's VirtualClock the limit passes when
// the test advances time. Closing (detach, or destroying the object) never stops the thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace platform {

class Thread {
public:
    Thread() = default;
    ~Thread();  // lets a thread that is still running go on, as closing its handle does
    Thread(Thread&&) noexcept = default;
    Thread& operator=(Thread&& other) noexcept;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts `body` on a new thread. False when this object already holds a thread or the
    // system cannot make one.
    bool start(std::function<void()> body);

    // Waits until the body has returned or `limit` has passed on the process clock. True when
    // it has ended: the thread is joined and this object is empty again. False leaves it
    // running and still held.
    bool join(std::chrono::milliseconds limit);
    void join();    // waits without a limit
    void detach();  // lets the thread go without waiting

    bool holdsThread() const { return thread_.joinable(); }
    bool finished() const;  // the body has returned
    DWORD id() const;       // the thread's id (GetCurrentThreadId inside it); 0 when empty

private:
    struct State;
    std::shared_ptr<State> state_;
    std::thread thread_;
};

// The calling thread as told apart from every other thread alive at the same time, in one
// instruction (its thread pointer): the message path asks "is this the owner thread?" for every
// post, where GetCurrentThreadId would cost a look into thread-local storage. A thread started
// after another has ended may get the ended thread's mark.
inline const void* currentThreadMark() { return __builtin_thread_pointer(); }

}  // namespace platform

// The calling thread's system-wide id and the process id, as window ownership reports them.
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
