#include "platform/win/HiddenWindow.h"

#include "platform/thread/Thread.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

// A worker's result, allocated by the worker and freed by the window thread.
struct Result {
    int sequence;
    DWORD producedOn;
};

}  // namespace

// The pattern of the vendor libraries: a worker posts its results (a block per result) to a
// hidden window; the owner thread raises the events, in the order posted.
TEST(HiddenWindow, CarriesWorkerResultsToTheOwnerThreadInOrder) {
    std::vector<int> sequence;
    std::vector<DWORD> handledOn;
    DWORD workerId = 0;
    platform::HiddenWindow window([&](HWND, UINT message, WPARAM, LPARAM lParam) -> LRESULT {
        if (message != WM_USER + 1) return 0;
        std::unique_ptr<Result> result(reinterpret_cast<Result*>(lParam));
        sequence.push_back(result->sequence);
        handledOn.push_back(GetCurrentThreadId());
        workerId = result->producedOn;
        return 0;
    });
    ASSERT_NE(window.hwnd(), nullptr);
    platform::Thread worker;
    worker.start([hwnd = window.hwnd()] {
        for (int i = 1; i <= 20; ++i)
            PostMessageW(hwnd, WM_USER + 1, 0, reinterpret_cast<LPARAM>(new Result{i, GetCurrentThreadId()}));
    });
    platform::MessageLoop::pumpUntil([&] { return sequence.size() == 20; });
    worker.join();
    ASSERT_EQ(sequence.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(sequence[i], i + 1);
    for (DWORD id : handledOn) EXPECT_EQ(id, GetCurrentThreadId());
    EXPECT_NE(workerId, GetCurrentThreadId());
}

// A worker that must wait until the owner has raised its event sends instead of posting.
TEST(HiddenWindow, AWorkerThatSendsWaitsForTheOwner) {
    bool raised = false;
    platform::HiddenWindow window([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message != WM_USER) return 0;
        raised = true;
        return 1;
    });
    std::atomic<LRESULT> answer{-1};
    std::atomic<bool> sawRaised{false};
    std::thread worker([&] {
        answer = SendMessageW(window.hwnd(), WM_USER, 0, 0);
        sawRaised = true;
    });
    platform::MessageLoop::pumpUntil([&] { return raised; });
    worker.join();
    EXPECT_EQ(answer.load(), 1);
    EXPECT_TRUE(sawRaised.load());
}

// Destroying the window drops what is still queued for it: the handler of an owner that has
// gone is never called.
TEST(HiddenWindow, NothingReachesItAfterDestruction) {
    int calls = 0;
    auto window = std::make_unique<platform::HiddenWindow>([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_USER) ++calls;
        return 0;
    });
    const HWND hwnd = window->hwnd();
    PostMessageW(hwnd, WM_USER, 0, 0);
    window.reset();
    platform::MessageLoop::doEvents();
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(PostMessageW(hwnd, WM_USER, 0, 0));
}
