// What the search dialog's tests on a real X server share: running the loop against real time
// (the tests' clock is virtual) and clicks of the real pointer through xdotool.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/display/tests/XvfbServer.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/WindowPosition.h"

namespace lantrix::testing {

// Runs what is pending until `done`, for at most `limit` of real time.
inline bool pumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < giveUp) {
        if (platform::MessageLoop::doEvents() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

inline POINT middleOf(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// A click of the real pointer at `point` of `window`'s client area on the X server `display`.
inline bool clickAt(const std::string& display, HWND window, POINT point) {
    ClientToScreen(window, &point);
    return xtest::run({"xdotool", "mousemove", "--sync", std::to_string(point.x), std::to_string(point.y), "click", "1"},
                      display) == 0;
}

}  // namespace lantrix::testing
