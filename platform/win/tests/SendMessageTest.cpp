#include "platform/thread/LastError.h"
#include "platform/thread/Thread.h"
#include "platform/win/HiddenWindow.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/Window.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

using namespace std::chrono_literals;
using testsupport::LoopThread;

TEST(SendMessage, OnTheOwnerThreadCallsTheProcedureDirectly) {
    int calls = 0;
    platform::HiddenWindow window([&](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message != WM_USER) return 0;
        ++calls;
        return static_cast<LRESULT>(wParam * 2);
    });
    EXPECT_EQ(SendMessageW(window.hwnd(), WM_USER, 21, 0), 42);
    EXPECT_EQ(calls, 1);
}

// The sender blocks until the owner's loop has handled the message, on the owner's thread,
// and gets the procedure's result.
TEST(SendMessage, FromAnotherThreadBlocksUntilTheOwnerHasAnswered) {
    std::atomic<DWORD> handledOn{0};
    std::unique_ptr<platform::HiddenWindow> window;
    std::promise<void> release;
    auto released = release.get_future().share();
    LoopThread owner([&] {
        window = std::make_unique<platform::HiddenWindow>([&, released](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
            if (message != WM_USER) return 0;
            handledOn = GetCurrentThreadId();
            released.wait();  // the sender must still be waiting here
            return static_cast<LRESULT>(wParam + 1);
        });
    });
    auto answer = std::async(std::launch::async, [&] { return SendMessageW(window->hwnd(), WM_USER, 41, 0); });
    EXPECT_EQ(answer.wait_for(50ms), std::future_status::timeout);
    release.set_value();
    EXPECT_EQ(answer.get(), 42);
    EXPECT_EQ(handledOn.load(), owner.id());
    owner.call([&] { window.reset(); });
}

// The trap receiver's hand-over: WM_COPYDATA points into the sender's memory, which stays
// valid because the sender waits.
TEST(SendMessage, CopyDataReachesTheOwnerWhileTheSenderWaits) {
    std::string seen;
    std::unique_ptr<platform::HiddenWindow> window;
    LoopThread owner([&] {
        window = std::make_unique<platform::HiddenWindow>([&](HWND, UINT message, WPARAM kind, LPARAM lParam) -> LRESULT {
            if (message != WM_COPYDATA) return 0;
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            seen = std::to_string(kind) + ":" + std::string(static_cast<const char*>(data->lpData), data->cbData);
            return TRUE;
        });
    });
    std::thread receiver([&] {
        char record[20];
        std::memcpy(record, "linkup 127.0.0.2:16", 20);
        COPYDATASTRUCT copy{0, sizeof record, record};
        EXPECT_EQ(SendMessageW(window->hwnd(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)), TRUE);
        std::memset(record, 0, sizeof record);  // the owner has finished with it
    });
    receiver.join();
    EXPECT_EQ(seen, std::string("0:linkup 127.0.0.2:16") + '\0');
    owner.call([&] { window.reset(); });
}

TEST(SendMessage, FailsAtOnceWhenTheOwnerThreadHasEnded) {
    HWND left = nullptr;
    {
        LoopThread owner([&] {
            WNDCLASSW wc;
            wc.lpfnWndProc = DefWindowProcW;
            wc.lpszClassName = u"LeftBehind";
            RegisterClassW(&wc);
            left = CreateWindowExW(0, u"LeftBehind", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        });
    }  // the thread ends without destroying its window
    SetLastError(0);
    EXPECT_EQ(SendMessageW(left, WM_USER, 0, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(IsWindow(left));
    EXPECT_FALSE(PostMessageW(left, WM_USER, 0, 0));
}

// A sender already waiting is let go with 0 when the owner destroys the window or ends without
// handling the message.
TEST(SendMessage, AWaitingSenderGetsZeroWhenTheOwnerGoesAway) {
    struct Case {
        const char* name;
        bool endThread;  // else destroy the window
    };
    for (const Case c : {Case{"window destroyed", false}, Case{"owner thread ended", true}}) {
        SCOPED_TRACE(c.name);
        std::promise<HWND> made;
        std::promise<void> goAway;
        auto gone = goAway.get_future().share();
        platform::Thread owner;
        owner.start([&, gone] {
            platform::HiddenWindow window([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 99; });
            made.set_value(window.hwnd());
            gone.wait();  // not pumping: the sent message stays queued
            if (!c.endThread) DestroyWindow(window.hwnd());
        });
        HWND hwnd = made.get_future().get();
        auto answer = std::async(std::launch::async, [&] { return SendMessageW(hwnd, WM_USER, 0, 0); });
        EXPECT_EQ(answer.wait_for(20ms), std::future_status::timeout);
        goAway.set_value();
        EXPECT_EQ(answer.get(), 0);
        owner.join();
    }
}

// Two loops that send to each other's windows at the same time do not lock up: a waiting
// sender handles what is sent to it.
TEST(SendMessage, TwoThreadsSendingToEachOtherDoNotLockUp) {
    std::unique_ptr<platform::HiddenWindow> a, b;
    LoopThread threadA([&] {
        a = std::make_unique<platform::HiddenWindow>([&](HWND, UINT message, WPARAM depth, LPARAM) -> LRESULT {
            if (message != WM_USER) return 0;
            return depth == 0 ? 1 : 1 + SendMessageW(b->hwnd(), WM_USER, depth - 1, 0);
        });
    });
    LoopThread threadB([&] {
        b = std::make_unique<platform::HiddenWindow>([&](HWND, UINT message, WPARAM depth, LPARAM) -> LRESULT {
            if (message != WM_USER) return 0;
            return depth == 0 ? 1 : 1 + SendMessageW(a->hwnd(), WM_USER, depth - 1, 0);
        });
    });
    EXPECT_EQ(SendMessageW(a->hwnd(), WM_USER, 9, 0), 10);
    threadA.call([&] { a.reset(); });
    threadB.call([&] { b.reset(); });
}
