#include "platform/win/ThreadLoop.h"

#include "platform/base/Clock.h"
#include "platform/thread/LastError.h"
#include "platform/thread/Thread.h"
#include "platform/win/DisplayConnection.h"
#include "platform/win/WindowTable.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <system_error>
#include <utility>

namespace platform::detail {
namespace {

thread_local bool threadEnding = false;

// Keeps the thread's loop and closes it when the thread ends.
struct LoopHolder {
    std::shared_ptr<ThreadLoop> loop;
    ~LoopHolder() {
        threadEnding = true;
        if (loop) loop->close();
    }
};
thread_local LoopHolder holder;

// While a loop sleeps under the virtual clock, every advance wakes it to look at its timers.
class ClockWakeUp {
public:
    explicit ClockWakeUp(std::weak_ptr<ThreadLoop> loop)
        : id_(VirtualClock::addAdvanceListener([loop] {
              if (auto l = loop.lock()) l->wake();
          })) {}
    ~ClockWakeUp() { VirtualClock::removeAdvanceListener(id_); }
    ClockWakeUp(const ClockWakeUp&) = delete;
    ClockWakeUp& operator=(const ClockWakeUp&) = delete;

private:
    int id_;
};

// Under the virtual clock a sleeping loop looks again now and then, so a clock that a test
// removes while the loop sleeps cannot leave it asleep for good.
constexpr int kVirtualRecheckMs = 100;

// An eventfd hands out (and clears) its whole count in one read.
void drain(int fd) {
    std::uint64_t count = 0;
    [[maybe_unused]] const auto got = ::read(fd, &count, sizeof count);
}

}  // namespace

void SentMessage::finish(State outcome, LRESULT value) {
    result = value;
    const auto waiting = sender;  // the sender may return (and drop this record) once state changes
    state.store(outcome, std::memory_order_release);
    if (waiting) waiting->wake();
}

ThreadLoop::ThreadLoop()
    : threadId_(GetCurrentThreadId()),
      ownerMark_(currentThreadMark()),
      wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (wakeFd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

ThreadLoop::~ThreadLoop() { ::close(wakeFd_); }

std::shared_ptr<ThreadLoop> ThreadLoop::current() {
    if (threadEnding) return nullptr;
    if (!holder.loop) holder.loop = std::shared_ptr<ThreadLoop>(new ThreadLoop());
    return holder.loop;
}

ThreadLoop* ThreadLoop::currentIfAny() { return threadEnding ? nullptr : holder.loop.get(); }

ThreadInput* threadInput() {
    const auto loop = ThreadLoop::current();
    return loop ? &loop->input() : nullptr;
}

bool isOwnWindow(HWND hwnd) {
    const WindowOwner owner = windowOwner(hwnd);
    if (owner.threadId == 0) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (owner.threadId != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

void queueInput(RawInput input) {
    if (const auto loop = ThreadLoop::current()) loop->queueInput(std::move(input));
}

void queueInputFor(HWND window, RawInput input) {
    if (const auto owner = windowOwner(window); owner.loop) owner.loop->queueInput(std::move(input));
}

bool ThreadLoop::post(const MSG& msg) {
    if (currentThreadMark() == ownerMark_) {
        // The owner thread posting to itself: it is not asleep (it looks at its queue before it
        // sleeps), and only it changes closed_. Its message goes behind the other threads'
        // messages that wait, if any; else straight to its own queue.
        if (closed_) return false;
        if (!postedWaiting_.load(std::memory_order_acquire)) {
            taken_.push(msg);
            return true;
        }
        std::lock_guard lock(mutex_);
        posted_.push_back(msg);
        return true;
    }
    {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        if (posted_.empty()) postedWaiting_.store(true, std::memory_order_seq_cst);
        posted_.push_back(msg);
    }
    // The owner says it sleeps before it looks at postedWaiting_ a last time, and this post
    // set postedWaiting_ before it looks at sleeping_: one of the two sees the other.
    if (sleeping_.load(std::memory_order_seq_cst) && sleeping_.exchange(false, std::memory_order_seq_cst)) wake();
    return true;
}

void ThreadLoop::queueInput(RawInput input) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        rawInput_.push_back(std::move(input));
    }
    wake();
}

bool ThreadLoop::deliverSent(const std::shared_ptr<SentMessage>& sent) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        if (sent_.empty()) sentWaiting_.store(true, std::memory_order_release);
        sent_.push_back(sent);
    }
    wake();
    return true;
}

void ThreadLoop::wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
}

void ThreadLoop::discardMessagesFor(HWND hwnd) {
    if (GetCurrentThreadId() == threadId_) {
        if (routedInput_ && routedInput_->hwnd == hwnd) routedInput_.reset();
        taken_.eraseIf([&](const MSG& m) { return m.hwnd == hwnd; });
    }
    std::deque<std::shared_ptr<SentMessage>> failed;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(posted_, [&](const MSG& m) { return m.hwnd == hwnd; });
        if (posted_.empty()) postedWaiting_.store(false, std::memory_order_relaxed);
        for (auto it = sent_.begin(); it != sent_.end();) {
            if ((*it)->hwnd == hwnd) {
                failed.push_back(*it);
                it = sent_.erase(it);
            } else {
                ++it;
            }
        }
        if (sent_.empty()) sentWaiting_.store(false, std::memory_order_relaxed);
    }
    for (auto& sent : failed) sent->finish(SentMessage::Failed, 0);
}

bool ThreadLoop::retrieve(MSG& out, const MessageFilter& filter, bool remove, bool wait,
                          std::optional<std::uint64_t> deadline, const std::function<bool()>* stop) {
    std::optional<ClockWakeUp> clockWakeUp;
    int sourcePasses = 0;
    bool beforePaintRan = false;
    for (;;) {
        serveSentMessages();
        bool arrived = false;
        const bool served = (!watches_.empty() || display_) && pollSources(0, &arrived);
        if (stop && (*stop)()) return false;
        if (takePosted(out, filter, remove)) return true;
        if (takeInput(out, filter, remove)) return true;
        if (takePosted(out, filter, remove)) return true;  // routing input may post (WM_MOUSELEAVE)
        if (quitPending_) {
            out = MSG{};
            out.message = WM_QUIT;
            out.wParam = static_cast<WPARAM>(quitCode_);
            out.time = static_cast<DWORD>(monotonicMs());
            if (remove) quitPending_ = false;
            return true;
        }
        // Painting waits until a look at the sources finds no more arrived data (as on the
        // desktop platform, where socket notices are queued messages that painting waits
        // behind), so what arrives together (a burst of datagrams) is handled whole and painted
        // once. Bounded, so a source that is always ready cannot hold painting and timers off.
        if (arrived && ++sourcePasses < kSourcePassesBeforePaint) continue;
        std::uint64_t now = monotonicMs();
        frameWaiting_ = false;
        frames_.followClock();
        const bool paced = wait;  // a loop that does not wait paints at once
        if (!paced || frames_.due(now)) {
            if (!beforePaintRan && !beforePaint_.empty()) {
                beforePaintRan = true;
                frames_.painting(now);
                runBeforePaintCalls();
                continue;  // what they posted goes first
            }
            if (takePaintMessage(threadId_, filter, out, paced ? &frames_.painted() : nullptr)) {
                if (paced && remove) {
                    frames_.painting(now, out.hwnd);
                } else {
                    frames_.painting(now);
                }
                return true;
            }
            // Everything painted this frame goes to the screen together (drawing through GetDC
            // outside painting makes a frame of its own).
            const bool showed = showPaintedNow();
            if (showed) frames_.painting(now);
            const bool paintedAgain = paced && !frames_.painted().empty();
            frames_.shown();
            // Windows invalidated again while the frame went on wait for the next one.
            MSG waiting;
            frameWaiting_ = paintedAgain && takePaintMessage(threadId_, filter, waiting);
            if (showed && stop && (*stop)()) return false;  // a wait for what the screen shows
        } else {
            // Painting waits for the next frame; the loop wakes for it when there is any.
            MSG waiting;
            frameWaiting_ =
                !beforePaint_.empty() || paintedWaitsToBeShown() || takePaintMessage(threadId_, filter, waiting);
        }
        now = monotonicMs();
        if (timers_.takeDue(out, filter, remove, now)) return true;
        if (!wait || (deadline && now >= *deadline)) return false;
        if (VirtualClock::active() && advanceWhileIdle_ > 0) {
            // Sockets just served may have more coming at once (the answer to what a callback
            // sent): time moves on only when a look finds nothing to serve.
            if (served) continue;
            if (const auto until = nextWakeTime(filter, deadline)) {
                VirtualClock::advance(std::chrono::milliseconds(*until - now));
                continue;
            }
        }
        if (VirtualClock::active() && !clockWakeUp) {
            clockWakeUp.emplace(weak_from_this());
            continue;  // an advance may have come just before the listener: look again
        }
        sleeping_.store(true, std::memory_order_seq_cst);
        if (postedWaiting_.load(std::memory_order_seq_cst)) {
            sleeping_.store(false, std::memory_order_relaxed);
            continue;  // posted while this look went on: taken without a sleep
        }
        pollSources(sleepLimitMs(filter, deadline));
        sleeping_.store(false, std::memory_order_relaxed);
    }
}

bool ThreadLoop::takePosted(MSG& out, const MessageFilter& filter, bool remove) {
    if (!taken_.empty() && filter.accepts(taken_.at(0).hwnd, taken_.at(0).message)) {
        out = taken_.at(0);  // the usual case: the oldest message is wanted
        if (remove) taken_.popFront();
        return true;
    }
    if (takeFromTaken(out, filter, remove, 1)) return true;
    if (!postedWaiting_.load(std::memory_order_acquire)) return false;
    const std::size_t looked = taken_.size();
    {
        std::lock_guard lock(mutex_);
        if (posted_.empty()) return false;
        taken_.takeAll(posted_);
        postedWaiting_.store(false, std::memory_order_relaxed);
    }
    return takeFromTaken(out, filter, remove, looked);
}

bool ThreadLoop::takeFromTaken(MSG& out, const MessageFilter& filter, bool remove, std::size_t from) {
    for (std::size_t i = from; i < taken_.size(); ++i) {
        const MSG& msg = taken_.at(i);
        if (!filter.accepts(msg.hwnd, msg.message)) continue;
        out = msg;
        if (remove) taken_.erase(i);
        return true;
    }
    return false;
}

bool ThreadLoop::takeInput(MSG& out, const MessageFilter& filter, bool remove) {
    while (!routedInput_) {
        RawInput raw;
        {
            std::lock_guard lock(mutex_);
            if (rawInput_.empty()) return false;
            raw = std::move(rawInput_.front());
            rawInput_.pop_front();
        }
        routedInput_ = routeInput(raw);  // may send messages (hit tests, cursor) and give none
    }
    if (!filter.accepts(routedInput_->hwnd, routedInput_->message)) return false;
    out = *routedInput_;
    if (remove) routedInput_.reset();
    return true;
}

void ThreadLoop::serveSentMessages() {
    while (sentWaiting_.load(std::memory_order_acquire)) {
        std::shared_ptr<SentMessage> sent;
        {
            std::lock_guard lock(mutex_);
            if (!sent_.empty()) {
                sent = std::move(sent_.front());
                sent_.pop_front();
            }
            if (sent_.empty()) sentWaiting_.store(false, std::memory_order_relaxed);
        }
        if (!sent) return;
        LRESULT result = 0;
        bool handled = false;
        try {
            handled = callOwnWindow(sent->hwnd, sent->message, sent->wParam, sent->lParam, result);
        } catch (...) {
            sent->finish(SentMessage::Failed, 0);  // never leave the sender waiting
            throw;
        }
        sent->finish(handled ? SentMessage::Answered : SentMessage::Failed, result);
    }
}

void ThreadLoop::waitForWakeUp() {
    pollfd fd{wakeFd_, POLLIN, 0};
    if (::poll(&fd, 1, -1) > 0) drain(wakeFd_);
}

void ThreadLoop::postQuit(int exitCode) {
    quitPending_ = true;
    quitCode_ = exitCode;
}

std::optional<std::uint64_t> ThreadLoop::nextWakeTime(const MessageFilter& filter,
                                                       std::optional<std::uint64_t> deadline) const {
    std::optional<std::uint64_t> until = timers_.nextDue(filter);
    if (frameWaiting_ && (!until || frames_.nextDue() < *until)) until = frames_.nextDue();
    if (deadline && (!until || *deadline < *until)) until = deadline;
    return until;
}

int ThreadLoop::sleepLimitMs(const MessageFilter& filter, std::optional<std::uint64_t> deadline) const {
    if (display_ && display_->hasPendingEvents()) return 0;
    if (VirtualClock::active()) return kVirtualRecheckMs;  // advances wake the loop
    const auto until = nextWakeTime(filter, deadline);
    if (!until) return -1;
    const std::uint64_t now = monotonicMs();
    if (*until <= now) return 0;
    return static_cast<int>(std::min<std::uint64_t>(*until - now, INT_MAX));
}

bool ThreadLoop::pollSources(int timeoutMs, bool* readable) {
    const bool sleeping = timeoutMs != 0;
    std::vector<pollfd> fds;
    // The wake-up descriptor is only read by a poll that sleeps: the caller then looks at the
    // queue again, so no post or send is overlooked.
    if (sleeping) fds.push_back(pollfd{wakeFd_, POLLIN, 0});
    const int displayFd = display_ ? display_->fd() : -1;
    const std::size_t displayIndex = fds.size();
    if (displayFd >= 0) fds.push_back(pollfd{displayFd, POLLIN, 0});
    const std::size_t watchOffset = fds.size();
    std::vector<std::shared_ptr<FdWatch>> polled;
    watches_.collect(fds, polled);
    if (fds.empty()) return false;

    if (::poll(fds.data(), fds.size(), timeoutMs) < 0) return false;  // EINTR: the caller looks again
    if (sleeping && (fds[0].revents & POLLIN)) drain(wakeFd_);
    if (display_ && ((displayFd >= 0 && fds[displayIndex].revents) || display_->hasPendingEvents()))
        display_->dispatchEvents();
    std::size_t readers = 0;
    const bool ran = FdWatchSet::dispatch(fds, watchOffset, polled, &readers) > 0;
    if (readable) *readable = readers > 0;
    return ran;
}

std::uint64_t ThreadLoop::postCall(std::function<void()> action, bool beforePaint) {
    const std::uint64_t id = nextCallId_++;
    if (beforePaint) {
        {
            std::lock_guard lock(mutex_);
            if (closed_) return 0;
        }
        beforePaint_.push_back(id);
        calls_.emplace(id, std::move(action));
        return id;
    }
    MSG msg;
    msg.message = kPostedCallMessage;
    msg.wParam = static_cast<WPARAM>(id);
    msg.time = static_cast<DWORD>(monotonicMs());
    if (!post(msg)) return 0;
    calls_.emplace(id, std::move(action));
    return id;
}

void ThreadLoop::runCall(std::uint64_t id) {
    const auto found = calls_.find(id);
    if (found == calls_.end()) return;  // cancelled since it was posted
    const auto action = std::move(found->second);
    calls_.erase(found);
    action();
}

void ThreadLoop::runBeforePaintCalls() {
    // Calls queued while these run wait for the next turn.
    const std::vector<std::uint64_t> due = std::exchange(beforePaint_, {});
    for (const std::uint64_t id : due) runCall(id);
}

void ThreadLoop::close() {
    std::deque<std::shared_ptr<SentMessage>> waiting;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        waiting.swap(sent_);
        sentWaiting_.store(false, std::memory_order_relaxed);
        posted_.clear();
        postedWaiting_.store(false, std::memory_order_relaxed);
        rawInput_.clear();
    }
    for (auto& sent : waiting) sent->finish(SentMessage::Failed, 0);
    taken_.clear();
    forgetWindowsOfThread(threadId_);
    display_ = nullptr;
    // The members are emptied before the callbacks go: a callback may own a watcher or timer
    // whose destructor stops it in these very lists.
    const TimerQueue timers = std::exchange(timers_, TimerQueue{});
    const auto calls = std::exchange(calls_, {});
    beforePaint_.clear();
    const auto callbacks = watches_.closeAll();
}

}  // namespace platform::detail
