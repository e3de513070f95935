#include "platform/win/MessageLoop.h"

#include "platform/base/Clock.h"
#include "platform/thread/LastError.h"
#include "platform/win/HiddenWindow.h"
#include "platform/win/Timers.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

using namespace std::chrono_literals;
using testsupport::Recorder;
using Log = std::vector<std::string>;

TEST(MessageLoop, PostedMessagesArriveInOrderAfterTheCurrentCall) {
    Recorder recorder;
    HWND hwnd = recorder.create("X", HWND_MESSAGE);
    recorder.take();
    for (UINT n = 1; n <= 3; ++n) PostMessageW(hwnd, WM_USER + n, 0, 0);
    EXPECT_TRUE(recorder.take().empty()) << "posting must not call the procedure";
    EXPECT_EQ(platform::MessageLoop::doEvents(), 3);
    EXPECT_EQ(recorder.take(), (Log{"X:USER+1", "X:USER+2", "X:USER+3"}));
    DestroyWindow(hwnd);
}

TEST(MessageLoop, PeekMessageFiltersAndCanLeaveTheMessageQueued) {
    Recorder recorder;
    HWND a = recorder.create("A", HWND_MESSAGE);
    HWND b = recorder.create("B", HWND_MESSAGE);
    PostMessageW(a, WM_USER + 1, 0, 0);
    PostMessageW(b, WM_USER + 2, 0, 0);
    PostMessageW(nullptr, WM_APP, 0, 0);  // a thread message
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2u);
    ASSERT_TRUE(PeekMessageW(&msg, b, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessageW(&msg, b, 0, 0, PM_REMOVE));
    ASSERT_TRUE(PeekMessageW(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_APP);
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_USER + 2, WM_USER + 9, PM_REMOVE));
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER, WM_USER + 1, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, a);
    EXPECT_EQ(GetMessageW(&msg, reinterpret_cast<HWND>(0x4444), 0, 0), -1);  // not a window of this thread
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST(MessageLoop, QuitEndsTheLoopAfterThePostedMessages) {
    Recorder recorder;
    HWND hwnd = recorder.create("X", HWND_MESSAGE);
    recorder.take();
    PostMessageW(hwnd, WM_USER + 1, 0, 0);
    PostQuitMessage(7);
    PostMessageW(hwnd, WM_USER + 2, 0, 0);
    EXPECT_EQ(platform::MessageLoop::run(), 7);
    EXPECT_EQ(recorder.take(), (Log{"X:USER+1", "X:USER+2"}));
    DestroyWindow(hwnd);
}

// A handler that lets pending messages run (DoEvents) sees later messages handled inside its
// own call, and the outer loop carries on with what is left.
TEST(MessageLoop, DoEventsInsideAHandlerRunsWhatIsPendingAndReturns) {
    Log order;
    int depth = 0;
    platform::HiddenWindow window([&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message < WM_USER) return DefWindowProcW(hwnd, message, wParam, lParam);
        ++depth;
        order.push_back("enter " + std::to_string(message - WM_USER) + " at depth " + std::to_string(depth));
        if (message == WM_USER + 1) {
            PostMessageW(hwnd, WM_USER + 3, 0, 0);
            DoEvents();
        }
        order.push_back("leave " + std::to_string(message - WM_USER));
        --depth;
        return 0;
    });
    PostMessageW(window.hwnd(), WM_USER + 1, 0, 0);
    PostMessageW(window.hwnd(), WM_USER + 2, 0, 0);
    platform::MessageLoop::doEvents();
    EXPECT_EQ(order, (Log{"enter 1 at depth 1", "enter 2 at depth 2", "leave 2", "enter 3 at depth 2", "leave 3",
                          "leave 1"}));
}

TEST(MessageLoop, ANestedLoopEndsOnQuitAndLeavesItForTheLoopBelow) {
    platform::HiddenWindow window([](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_USER) PostQuitMessage(3);
        return 0;
    });
    PostMessageW(window.hwnd(), WM_USER, 0, 0);
    EXPECT_EQ(platform::MessageLoop::pumpUntil([] { return false; }), platform::MessageLoop::WaitResult::Quit);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
}

// The pattern of a synchronous download: pump until a flag is set or the time-out has passed.
TEST(MessageLoop, PumpUntilEndsWhenAHandlerSetsTheFlag) {
    platform::VirtualClock clock;
    bool done = false;
    platform::HiddenWindow window([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_USER) done = true;
        return 0;
    });
    std::thread worker([&] { PostMessageW(window.hwnd(), WM_USER, 0, 0); });
    EXPECT_EQ(platform::MessageLoop::pumpUntil([&] { return done; }, 3000ms), platform::MessageLoop::WaitResult::Done);
    worker.join();
}

TEST(MessageLoop, PumpUntilTimesOutWhenTheClockPassesTheLimit) {
    platform::VirtualClock clock;
    std::atomic<bool> stopAdvancing{false};
    std::thread timeKeeper([&] {
        while (!stopAdvancing) {
            clock.advance(100ms);
            std::this_thread::sleep_for(1ms);
        }
    });
    const auto from = platform::monotonicMs();
    EXPECT_EQ(platform::MessageLoop::pumpUntil([] { return false; }, 3000ms),
              platform::MessageLoop::WaitResult::TimedOut);
    EXPECT_GE(platform::monotonicMs() - from, 3000u);
    stopAdvancing = true;
    timeKeeper.join();
}

// Posted from several threads at once: nothing is lost and each thread's messages keep their
// order.
TEST(MessageLoop, MessagesPostedFromManyThreadsKeepEachThreadsOrder) {
    constexpr int kThreads = 6;
    constexpr int kEach = 500;
    std::vector<std::vector<int>> received(kThreads);
    platform::HiddenWindow window([&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_USER) received[wParam].push_back(static_cast<int>(lParam));
        return 0;
    });
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) ASSERT_TRUE(PostMessageW(window.hwnd(), WM_USER, t, i));
        });
    std::size_t total = 0;
    platform::MessageLoop::pumpUntil([&] {
        total = 0;
        for (const auto& r : received) total += r.size();
        return total == kThreads * kEach;
    });
    for (auto& p : posters) p.join();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(received[t].size(), static_cast<std::size_t>(kEach));
        for (int i = 0; i < kEach; ++i) ASSERT_EQ(received[t][i], i) << "thread " << t;
    }
}

TEST(MessageLoop, MessagesForADestroyedWindowAreDropped) {
    Recorder recorder;
    HWND hwnd = recorder.create("X", HWND_MESSAGE);
    PostMessageW(hwnd, WM_USER, 0, 0);
    DestroyWindow(hwnd);
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

// A thread posting to its own windows skips the queue's lock while no other thread's message
// waits; what another thread posted first (here: before the owner learns it has ended) still
// comes first, and the owner's later messages go behind it.
TEST(MessageLoop, OwnPostsStayBehindWhatOtherThreadsPostedBefore) {
    Recorder recorder;
    HWND hwnd = recorder.create("X", HWND_MESSAGE);
    recorder.take();
    PostMessageW(hwnd, WM_USER + 1, 0, 0);
    std::thread([&] { PostMessageW(hwnd, WM_USER + 2, 0, 0); }).join();
    PostMessageW(hwnd, WM_USER + 3, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE));  // taken out of the middle
    DispatchMessageW(&msg);
    PostMessageW(hwnd, WM_USER + 4, 0, 0);
    std::thread([&] { PostMessageW(hwnd, WM_USER + 5, 0, 0); }).join();
    PostMessageW(hwnd, WM_USER + 6, 0, 0);
    EXPECT_EQ(platform::MessageLoop::doEvents(), 5);
    EXPECT_EQ(recorder.take(), (Log{"X:USER+2", "X:USER+1", "X:USER+3", "X:USER+4", "X:USER+5", "X:USER+6"}));
    DestroyWindow(hwnd);
}

// The loop remembers the window a thread last posted or dispatched to: the memory must never
// outlive the window, its procedure or its user data.
TEST(MessageLoop, WhatTheLoopRemembersOfAWindowFollowsItsChanges) {
    Recorder recorder;
    HWND hwnd = recorder.create("X", HWND_MESSAGE);
    recorder.take();
    ASSERT_TRUE(PostMessageW(hwnd, WM_USER + 1, 0, 0));
    platform::MessageLoop::doEvents();
    EXPECT_EQ(recorder.take(), (Log{"X:USER+1"}));

    // Another procedure: the next message goes to it, and the procedure reads the user data
    // set a moment before.
    static std::vector<LONG_PTR> seen;
    seen.clear();
    const WNDPROC replacement = [](HWND h, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_USER + 2) seen.push_back(GetWindowLongPtrW(h, GWLP_USERDATA));
        return 0;
    };
    const auto original = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(replacement)));
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 11);
    PostMessageW(hwnd, WM_USER + 2, 0, 0);
    platform::MessageLoop::doEvents();
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 12);
    PostMessageW(hwnd, WM_USER + 2, 0, 0);
    platform::MessageLoop::doEvents();
    EXPECT_EQ(seen, (std::vector<LONG_PTR>{11, 12}));
    EXPECT_TRUE(recorder.take().empty()) << "the replaced procedure was called";
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));

    // Gone: posting to its handle fails although the thread posted to it just before, and
    // what was queued for it is dropped.
    PostMessageW(hwnd, WM_USER + 3, 0, 0);
    DestroyWindow(hwnd);
    SetLastError(0);
    EXPECT_FALSE(PostMessageW(hwnd, WM_USER + 4, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

// A window whose thread has ended takes no more posts, from a thread that posted to it before.
TEST(MessageLoop, PostingToAWindowOfAnEndedThreadFails) {
    Recorder recorder;
    HWND hwnd = nullptr;
    std::promise<void> made, posted;
    std::thread owner([&] {
        hwnd = recorder.create("T", HWND_MESSAGE);  // left for the thread's end to take away
        made.set_value();
        posted.get_future().wait();
        platform::MessageLoop::doEvents();
    });
    made.get_future().wait();
    recorder.take();
    EXPECT_TRUE(PostMessageW(hwnd, WM_USER, 0, 0));
    posted.set_value();
    owner.join();
    EXPECT_EQ(recorder.take(), (Log{"T:USER+0"}));
    EXPECT_FALSE(PostMessageW(hwnd, WM_USER, 0, 0));
}
