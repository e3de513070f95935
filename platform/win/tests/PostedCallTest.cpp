/*
 * Checks when a call posted to the message loop runs, how often, and how it is withdrawn. Posting
 * only queues the callback, so the tests turn the loop themselves and then read what the callbacks
 * left in logs, counters and flags. Those are captured by reference and must outlive the turn that
 * runs the callback. The last test adds a socket watcher and a window, to place the before-paint
 * kind of call between waiting input and painting.
 */
#include "platform/win/PostedCall.h"

#include "platform/base/Clock.h"
#include "platform/win/AdvanceAndPump.h"
#include "platform/win/FdWatcher.h"
#include "platform/win/Painting.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/Timers.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <memory>

using namespace std::chrono_literals;
using testsupport::Recorder;
using Log = std::vector<std::string>;

TEST(PostedCall, RunsOnTheNextTurnInTheOrderOfPostedMessagesWithoutWaitingForTime) {
    const platform::VirtualClock clock;  // time stands still: no timer could fire
    Recorder recorder;
    HWND hwnd = recorder.create("X", HWND_MESSAGE);
    // Empties the record, so that the count taken inside the call covers only the message posted
    // below.
    recorder.take();
    Log log;
    platform::CallbackTimer timer;
    timer.start(1ms, [&] { log.push_back("timer"); });
    PostMessageW(hwnd, WM_USER + 1, 0, 0);
    platform::PostedCall call;
    ASSERT_TRUE(call.post([&] {
        // Pending is already 0 inside the callback: the state is cleared before the callback runs,
        // which lets a callback post its own object again.
        log.push_back("call, pending " + std::to_string(call.pending()));
        log.push_back("after " + std::to_string(recorder.take().size()) + " message");
    }));
    EXPECT_TRUE(log.empty()) << "posting must not run the call";
    EXPECT_TRUE(call.pending());
    platform::MessageLoop::doEvents();
    EXPECT_EQ(log, (Log{"call, pending 0", "after 1 message"}));
    EXPECT_FALSE(call.pending());
    platform::MessageLoop::doEvents();
    EXPECT_EQ(log.size(), 2u) << "a call runs once";
    DestroyWindow(hwnd);
}

TEST(PostedCall, PostingAgainWhilePendingKeepsOneCall) {
    platform::PostedCall call;
    int first = 0, second = 0;
    call.post([&] { ++first; });
    // The later callback is dropped and does not replace the waiting one, so a caller must not
    // count on its newest captures being used.
    call.post([&] { ++second; });
    platform::MessageLoop::doEvents();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    call.post([&] { ++second; });  // once it has run, a new post queues anew
    platform::MessageLoop::doEvents();
    EXPECT_EQ(second, 1);
}

TEST(PostedCall, ACancelledOrDestroyedCallNeverRuns) {
    int runs = 0;
    platform::PostedCall cancelled;
    cancelled.post([&] { ++runs; });
    cancelled.cancel();
    EXPECT_FALSE(cancelled.pending());
    {
        // Goes out of scope with its call still queued; the destructor has to withdraw it, since
        // the loop turns only afterwards.
        platform::PostedCall gone;
        gone.post([&] { ++runs; });
    }
    platform::MessageLoop::doEvents();
    EXPECT_EQ(runs, 0);
}

TEST(PostedCall, TheCallMayPostItselfAgainAndDestroyItsOwner) {
    int runs = 0;
    auto owner = std::make_unique<platform::PostedCall>();
    // Runs 1 and 2 post the step again and run 3 destroys the owner, which ends the chain at 3.
    // The object dies inside its own callback, so whatever invokes the callback must not touch the
    // object afterwards.
    std::function<void()> step = [&] {
        if (++runs < 3) owner->post(step);
        else owner.reset();
    };
    owner->post(step);
    platform::pumpUntilIdle();
    EXPECT_EQ(runs, 3);
    EXPECT_FALSE(owner);
}

TEST(PostedCall, ANestedWaitRunsIt) {
    platform::PostedCall call;
    bool ran = false;
    call.post([&] { ran = true; });
    // A limit of 0 ms leaves no time to wait, yet the result is Done: a call already queued is
    // served before the time-out is reported.
    EXPECT_EQ(platform::MessageLoop::pumpUntil([&] { return ran; }, 0ms), platform::MessageLoop::WaitResult::Done);
}

// What arrives together is handled whole, then the before-paint call, then painting: three
// datagrams waiting on a socket whose watcher takes one per call, a posted message, a call for
// before painting and a window that needs painting.
TEST(PostedCall, ABeforePaintCallRunsOnceEverythingWaitingIsServedAndBeforePainting) {
    int fds[2];
    // Datagram sockets keep message boundaries, so each receive yields exactly one of the texts
    // sent below.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds), 0);
    Log log;
    Recorder recorder;
    recorder.setReaction([&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_PAINT) return std::nullopt;
        log.push_back("paint");
        PAINTSTRUCT paint;
        // BeginPaint clears the area that needs painting; without it the window would go on asking
        // for WM_PAINT.
        BeginPaint(hwnd, &paint);
        EndPaint(hwnd, &paint);
        return 0;
    });
    HWND hwnd = recorder.create("X", nullptr, WS_VISIBLE);
    // Lets the new window's first messages and painting pass, so that the log checked at the end
    // starts empty.
    platform::pumpUntilIdle();
    log.clear();

    // Declared before the watcher, whose callback refers to it, so it is destroyed after the
    // watcher.
    platform::PostedCall redraw(platform::PostedCall::When::BeforePaint);
    platform::FdWatcher watcher(fds[0], platform::FdReadable, [&](unsigned) {
        char datagram[16];
        const ssize_t got = ::recv(fds[0], datagram, sizeof datagram, 0);
        // A failed receive returns -1, which would turn into a huge length; it is raised to 0 and
        // logs an empty text.
        log.push_back("datagram " + std::string(datagram, static_cast<std::size_t>(std::max<ssize_t>(got, 0))));
        // Posted once per datagram, three times in all, but the first is still pending, so "before
        // paint" appears once. Its InvalidateRect is what makes the window need painting.
        redraw.post([&] {
            log.push_back("before paint");
            InvalidateRect(hwnd, nullptr, FALSE);
        });
    });
    for (const char* text : {"1", "2", "3"}) ASSERT_EQ(::send(fds[1], text, 1, 0), 1);
    PostMessageW(hwnd, WM_USER + 1, 0, 0);
    platform::pumpUntilPainted();
    EXPECT_EQ(log, (Log{"datagram 1", "datagram 2", "datagram 3", "before paint", "paint"}));
    EXPECT_EQ(recorder.take({WM_USER + 1}), (Log{"X:USER+1"}));
    DestroyWindow(hwnd);
    ::close(fds[0]);
    ::close(fds[1]);
}
