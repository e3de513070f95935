// The message queue and loop state of one thread (internal to platform/win).
//
// Made on the thread's first use of a window, timer, watcher or message call, and closed when
// the thread ends: then its windows are forgotten and every sender still waiting on it gets 0.
// Other threads only post, deliver sent messages and wake it (under its mutex); everything else
// (timers, watchers, the quit flag, the display connection) belongs to the owner thread.
//
// Order in which a waiting loop finds its work, as on the desktop platform: sent messages
// (handled at once, inside the call), ready descriptors (their callbacks run), posted messages,
// input (raw mouse and keyboard events, turned into messages as they are taken), the quit
// request, WM_PAINT for windows that need painting (in a waiting loop at most once a display
// frame, FramePacer.h), then due timers. It sleeps in poll() on an eventfd that posts, sends and
// clock advances write to, its watched descriptors, the display connection and the next timer
// deadline.
#pragma once

#include "platform/win/FdWatchSet.h"
#include "platform/win/FramePacer.h"
#include "platform/win/MessageFilter.h"
#include "platform/win/PrivateMessages.h"
#include "platform/win/TakenQueue.h"
#include "platform/win/Messages.h"
#include "platform/win/ThreadInput.h"
#include "platform/win/TimerQueue.h"
#include "platform/win/WindowSystem.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace platform {
class DisplayConnection;
}

namespace platform::detail {

class ThreadLoop;

// How many looks at the sources in a row that each served arrived data a retrieve makes before
// it paints anyway.
constexpr int kSourcePassesBeforePaint = 64;

// A message that a thread sends to a window of another thread and waits for.
struct SentMessage {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::shared_ptr<ThreadLoop> sender;  // woken when the answer is there

    enum State : int { Pending, Answered, Failed };
    std::atomic<int> state{Pending};
    LRESULT result = 0;  // written before state leaves Pending

    void finish(State outcome, LRESULT value);
};

class ThreadLoop : public std::enable_shared_from_this<ThreadLoop> {
public:
    ~ThreadLoop();
    ThreadLoop(const ThreadLoop&) = delete;
    ThreadLoop& operator=(const ThreadLoop&) = delete;

    // The calling thread's loop, made on first use; null once the thread is ending.
    static std::shared_ptr<ThreadLoop> current();
    static ThreadLoop* currentIfAny();

    DWORD threadId() const { return threadId_; }

    // --- Any thread ---
    bool post(const MSG& msg);  // false once the thread has ended
    void queueInput(RawInput input);
    bool deliverSent(const std::shared_ptr<SentMessage>& sent);
    void wake();
    // Drops what is queued for a window being destroyed; waiting senders get 0 at once.
    void discardMessagesFor(HWND hwnd);

    // --- Owner thread ---
    // Finds the next message the filter accepts. Without `wait` it returns false at once when
    // there is none; with `wait` it sleeps until there is one, the clock reaches `deadline`, or
    // `stop` (checked after every sent message and descriptor callback) says so.
    bool retrieve(MSG& out, const MessageFilter& filter, bool remove, bool wait,
                  std::optional<std::uint64_t> deadline, const std::function<bool()>* stop = nullptr);
    void serveSentMessages();
    // Sleeps until something wakes this thread (a sent message or the answer it waits for).
    void waitForWakeUp();
    void postQuit(int exitCode);

    // Calls for a later turn (PostedCall): queued as a kPostedCallMessage behind the messages
    // already posted, or with `beforePaint` run when the loop next reaches painting (every
    // ready source, posted message and input served). postCall returns the call's id (0 once
    // the thread has ended).
    std::uint64_t postCall(std::function<void()> action, bool beforePaint = false);
    void cancelCall(std::uint64_t id) { calls_.erase(id); }
    bool hasCall(std::uint64_t id) const { return calls_.contains(id); }
    // Runs the call that a kPostedCallMessage names, when it is still pending.
    void runCall(std::uint64_t id);

    TimerQueue& timers() { return timers_; }
    ThreadInput& input() { return input_; }
    FdWatchSet& watches() { return watches_; }
    void setDisplay(DisplayConnection* display) { display_ = display; }

    // A user-interface thread owns windows, timers or watchers; Sleep on such a thread spends
    // virtual time instead of waiting for it.
    bool ownsLoopWork() const { return windowCount_ > 0 || !timers_.empty() || !watches_.empty(); }
    void windowCreated() { ++windowCount_; }
    void windowDestroyed() { --windowCount_; }

    // Tests: a wait with nothing to do moves the virtual clock to the next due time instead of
    // sleeping (see platform::AdvanceWhileIdle). Counted, so scopes may nest.
    void advanceWhileIdle(bool on) { advanceWhileIdle_ += on ? 1 : -1; }
    // When the next display frame may paint, if the last look found painting that waits for it.
    std::optional<std::uint64_t> nextFrameDue() const {
        return frameWaiting_ ? std::optional<std::uint64_t>(frames_.nextDue()) : std::nullopt;
    }

    // The thread is ending (called by the thread's exit hook).
    void close();

private:
    ThreadLoop();
    bool takePosted(MSG& out, const MessageFilter& filter, bool remove);
    // The first message from position `from` of taken_ that the filter accepts.
    bool takeFromTaken(MSG& out, const MessageFilter& filter, bool remove, std::size_t from);
    bool takeInput(MSG& out, const MessageFilter& filter, bool remove);
    void runBeforePaintCalls();
    // Polls the wake-up descriptor, the display and the watches for up to timeoutMs (-1: no
    // limit) and runs what is ready. True when a watch's callback ran; `readable` is set when
    // one ran for data to read.
    bool pollSources(int timeoutMs, bool* readable = nullptr);
    int sleepLimitMs(const MessageFilter& filter, std::optional<std::uint64_t> deadline) const;
    // The next moment a waiting retrieve can act on: the first due timer it accepts, the next
    // frame when painting waits for it, or its deadline.
    std::optional<std::uint64_t> nextWakeTime(const MessageFilter& filter,
                                              std::optional<std::uint64_t> deadline) const;

    const DWORD threadId_;
    const void* const ownerMark_;  // currentThreadMark() of the owner thread
    const int wakeFd_;

    // What other threads write lies on cache lines apart from the owner's own state, so that a
    // worker posting a stream of messages does not keep taking the owner's lines away.
    static constexpr std::size_t kCacheLine = 64;

    alignas(kCacheLine) std::mutex mutex_;  // guards posted_, sent_, rawInput_ and closed_
    std::vector<MSG> posted_;
    std::deque<std::shared_ptr<SentMessage>> sent_;
    std::deque<RawInput> rawInput_;
    bool closed_ = false;
    // Whether sent_ holds a message: set and cleared under the mutex, read without it, so a
    // look for sent messages costs no lock while none waits. Written only when sent_ turns
    // empty or not.
    alignas(kCacheLine) std::atomic<bool> sentWaiting_{false};
    // Whether posted_ holds a message, likewise.
    std::atomic<bool> postedWaiting_{false};
    // The owner is about to sleep or sleeps: a post from another thread wakes it (the first
    // one only). A loop that is awake looks at its queue before it sleeps, so posts to it
    // write nothing to the wake-up descriptor.
    std::atomic<bool> sleeping_{false};
    // Posted messages the owner thread has taken out of posted_ in one go, and those it posted
    // itself while no other thread's message waited: all of them posted before those still in
    // posted_. Retrieving a run of messages locks once, not once a message, and a thread
    // posting to its own windows takes no lock at all. Owner thread only.
    alignas(kCacheLine) TakenQueue taken_;

    std::optional<MSG> routedInput_;  // the first input event, already turned into its message
    ThreadInput input_;

    bool quitPending_ = false;
    int quitCode_ = 0;
    TimerQueue timers_;
    std::unordered_map<std::uint64_t, std::function<void()>> calls_;
    std::vector<std::uint64_t> beforePaint_;  // ids of calls_ that run before painting
    std::uint64_t nextCallId_ = 1;
    FdWatchSet watches_;
    DisplayConnection* display_ = nullptr;
    int windowCount_ = 0;
    int advanceWhileIdle_ = 0;
    FramePacer frames_;
    bool frameWaiting_ = false;  // painting waits for the next frame (set by each look)
};

}  // namespace platform::detail
