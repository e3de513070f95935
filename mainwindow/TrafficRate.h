// The download and upload speeds of the network status panel (frmStatus): bytes per second over
// the interface totals read in the last five seconds.
//
// The panel reads the totals every 200 ms, but interfaces count in bursts: the program's own
// polls come every few seconds, and some systems update their counters only now and then. The
// bytes of one tick were therefore 0 nearly always, even on an interface that carried traffic,
// and a burst showed for a fifth of a second. Over five seconds the figure is steady and is a
// real rate. A total lower than before (an interface went away) starts the window afresh; the
// counters are 64 bits wide, so a difference is exact across the 32-bit wrap.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

namespace lantrix {

class TrafficRate {
public:
    static constexpr std::uint32_t kWindowMs = 5000;

    struct Speeds {
        std::int64_t received = 0;  // bytes per second
        std::int64_t sent = 0;
    };

    // The totals over all interfaces as read at `tickMs` (GetTickCount).
    void add(std::uint32_t tickMs, std::uint64_t received, std::uint64_t sent);

    // From the oldest reading of the window to the newest; nothing while the window holds fewer
    // than two readings apart in time.
    std::optional<Speeds> perSecond() const;

private:
    struct Reading {
        std::uint32_t tickMs;
        std::uint64_t received;
        std::uint64_t sent;
    };
    std::deque<Reading> readings_;
};

}  // namespace lantrix
