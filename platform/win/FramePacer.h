// Paces a thread's painting to the display's frames (internal to platform/win).
//
// A screen shows about 60 pictures a second: painting and presenting more often costs CPU (and
// the X server's) for pictures nobody sees. A waiting loop therefore starts a frame (the calls
// that run before painting, every WM_PAINT that waits, and one presentation of what they
// painted) at most once per interval, however many invalidations arrive in between; what
// arrives meanwhile is served as usual and painted together in the next frame. A frame paints
// each window once: one invalidated again while the frame goes on (data arriving between two
// windows' paints) waits for the next frame, so a steady stream of data cannot keep a frame
// painting. A window whose repaint would cover a transparent window already painted in the
// frame waits too, so that no frame shows it without what lies over it; and whatever a window
// paints, the transparent windows over that part paint again after it (BeginPaint), in this
// frame or the next. Loops that do not wait (PeekMessage, DoEvents) paint at once, as a caller
// who asks for the screen to catch up expects. Time is the process clock
// (platform/base/Clock.h); under a VirtualClock frames come as the clock moves
// (platform/win/AdvanceAndPump.h), and a new clock starts without a last frame.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/WinTypes.h"

namespace platform::detail {

class FramePacer {
public:
    // At most 60 frames a second.
    static constexpr std::uint64_t kIntervalMs = 17;

    // Forgets the frames of a clock that has gone (clockEpoch); called before each look.
    void followClock() {
        const std::uint64_t now = clockEpoch();
        if (now == epoch_) return;
        epoch_ = now;
        last_.reset();
        started_.reset();
        painted_.clear();
    }

    // Whether a frame may paint now: one is under way, or none started within the interval.
    bool due(std::uint64_t now) const { return started_ || !last_ || now >= *last_ + kIntervalMs; }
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
    std::uint64_t epoch_ = clockEpoch();     // of the clock the times above were read on
};

}  // namespace platform::detail
