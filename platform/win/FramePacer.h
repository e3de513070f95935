// Paces a thread's painting to the display's frames (internal to platform/win).
//
// A screen shows about 60 pictures a second: painting and presenting more often costs CPU (and
// the X server's) for pictures nobody sees. A waiting loop therefore starts a frame (the calls
// that run before painting, every WM_PAINT that waits, and one presentation of what they
// painted) at most once per interval, however many invalidations arrive in between; what
// arrives meanwhile is served as usual and painted together in the next frame. A frame paints
// each window once: one invalidated again while the frame goes on (data arriving between two
// windows' paints) waits for the next frame, so a steady stream of data cannot keep a frame
// painting. Loops that do
// not wait (PeekMessage, DoEvents) paint at once, as a caller who asks for the screen to catch
// up expects. Time is the process clock (platform/base/Clock.h). Under a VirtualClock, where
// time stands still until a test moves it, loops pace their frames only while a test asks for
// it (platform::PaceFramesInVirtualTime), so a test that waits for a picture need not move the
// clock for it.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/base/WinTypes.h"

namespace platform::detail {

class FramePacer {
public:
    // At most 60 frames a second.
    static constexpr std::uint64_t kIntervalMs = 17;

    // Whether a waiting loop paces its frames now.
    static bool active();
    // Tests: pacing under the VirtualClock on (counted, so scopes may nest) or off.
    static void paceInVirtualTime(bool on);

    // Whether a frame may paint now: one is under way, or none started within the interval (a
    // clock that went back, as a test's new VirtualClock does, ends the interval too).
    bool due(std::uint64_t now) const {
        return started_ || !last_ || now >= *last_ + kIntervalMs || now < *last_;
    }
    // When the next frame may start (only meaningful while !due).
    std::uint64_t nextDue() const { return last_ ? *last_ + kIntervalMs : 0; }

    // The loop paints (or runs the calls before painting) as part of the current frame.
    void painting(std::uint64_t now) {
        if (!started_) started_ = now;
    }
    // The loop paints `window` in the current frame.
    void painting(std::uint64_t now, HWND window) {
        painting(now);
        painted_.push_back(window);
    }
    // The windows painted in the frame under way, which wait for the next one.
    const std::vector<HWND>& painted() const { return painted_; }
    // Everything that waited is painted and shown: the frame ends.
    void shown() {
        painted_.clear();
        if (!started_) return;
        last_ = started_;
        started_.reset();
    }

private:
    std::optional<std::uint64_t> last_;     // when the last frame that painted started
    std::optional<std::uint64_t> started_;  // when the frame under way started
    std::vector<HWND> painted_;              // in the frame under way
};

}  // namespace platform::detail
