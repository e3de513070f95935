// Test helpers for the forms runtime: a fixture with a virtual clock that registers form
// designs for the length of a test, and a way to run code inside a modal loop (a message box, a
// popup menu) that the test itself is waiting in.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/display/TestDriver.h"
#include "platform/forms/FormDesign.h"
#include "platform/forms/Forms.h"
#include "platform/win/AdvanceAndPump.h"
#include "platform/win/HiddenWindow.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/Window.h"

namespace formstest {

class FormsTest : public ::testing::Test {
protected:
    ~FormsTest() override {
        for (const std::string& name : designs_) platform::forms::unregisterDesign(name);
    }

    // The design of form (or user control) `name` while the test runs.
    void design(const std::string& name, const std::string& json) {
        platform::forms::registerDesign(name, json);
        designs_.push_back(name);
    }

    // Runs `action` from the message loop, after what the test does next has started waiting
    // (inside MsgBox, PopupMenu, a modal form ...).
    void later(std::function<void()> action) {
        pending_.push_back(std::move(action));
        PostMessageW(poster_.hwnd(), WM_APP, 0, 0);
    }

    platform::VirtualClock clock;

private:
    std::vector<std::string> designs_;
    std::vector<std::function<void()>> pending_;
    platform::HiddenWindow poster_{[this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message != WM_APP) return DefWindowProcW(hwnd, message, wParam, lParam);
        auto actions = std::move(pending_);
        pending_.clear();
        for (auto& action : actions) action();
        return 0;
    }};
};

// The middle of a rectangle.
inline POINT middleOf(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

}  // namespace formstest
