// What the trap receiver says about the datagrams it does not take, and about the datagrams the
// kernel dropped before it could take them.
//
// One flushed line per refused datagram would let a sender of junk grow the output without end.
// The first refusal is told at once, naming its sender and reason; later ones are counted and
// told in one summary line, by reason, at most once per interval (10 s) and when the receiver
// stops. Datagrams the kernel dropped from a full receive queue (platform/net/ReceiveQueue.h) are
// told in the same rhythm:
//
//   trap dropped from 127.0.0.9:40000: Bad version
//   traps dropped: 9999 more, the latest from 127.0.0.9:40000 (Bad version: 9998, not a trap: 1)
//   traps lost: 1205 datagrams dropped by the kernel, its receive queue full (1205 in all)
//
// Used by the receiver thread alone.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace ventrel {

class TrapRefusalLog {
public:
    using Clock = std::chrono::steady_clock;
    using Sink = std::function<void(const std::string& line)>;

    // Lines go to `sink` (standard output, flushed, when empty).
    explicit TrapRefusalLog(Sink sink = {}, std::chrono::milliseconds interval = std::chrono::seconds(10));

    void refused(const char* address, int port, const char* reason, Clock::time_point now = Clock::now());
    // The kernel's drop counter of the receiver's socket, as it stands now.
    void kernelDrops(std::uint32_t total, Clock::time_point now = Clock::now());
    // Tells what waits when its interval has passed.
    void tick(Clock::time_point now = Clock::now());
    // Tells what waits, now.
    void flush(Clock::time_point now = Clock::now());

    std::uint64_t refusedInAll() const { return refusedInAll_; }

private:
    void emit(const std::string& line);

    Sink sink_;
    std::chrono::milliseconds interval_;
    bool told_ = false;
    Clock::time_point lastTold_{};
    std::uint64_t refusedInAll_ = 0;
    std::uint64_t waiting_ = 0;
    std::map<std::string, std::uint64_t> waitingByReason_;
    std::string latestSender_;
    std::uint32_t kernelSeen_ = 0;
    std::uint64_t kernelWaiting_ = 0;
};

}  // namespace ventrel
