// Counting and summarising refused and dropped trap datagrams (see TrapRefusalLog.h).
#include "deviceaccess/TrapRefusalLog.h"

#include <cstdio>

namespace ventrel {

TrapRefusalLog::TrapRefusalLog(Sink sink, std::chrono::milliseconds interval)
    : sink_(std::move(sink)), interval_(interval) {}

// An empty std::function tests false, so a log built without a sink prints, and the flush makes
// the line show at once even when stdout is a pipe or file.
void TrapRefusalLog::emit(const std::string& line) {
    if (sink_) {
        sink_(line);
        return;
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void TrapRefusalLog::refused(const char* address, int port, const char* reason, Clock::time_point now) {
    ++refusedInAll_;
    latestSender_ = std::string(address) + ":" + std::to_string(port);
    // This line opens the interval and is not counted in waiting_, which is why the later summary
    // says "more".
    if (!told_) {
        // The first refusal of a quiet spell is told as it comes.
        emit("trap dropped from " + latestSender_ + ": " + reason);
        told_ = true;
        lastTold_ = now;
        return;
    }
    ++waiting_;
    ++waitingByReason_[reason];
    // Usually only counts, but the refusal that finds the interval over is told at once in a
    // summary that includes it.
    tick(now);
}

void TrapRefusalLog::kernelDrops(std::uint32_t total, Clock::time_point now) {
    // total is cumulative, so only the growth waits: with 1000 seen, a total of 1205 adds 205. A
    // lower total adds nothing and becomes the new base.
    if (total > kernelSeen_) kernelWaiting_ += total - kernelSeen_;
    kernelSeen_ = total;
    tick(now);
}

void TrapRefusalLog::tick(Clock::time_point now) {
    // With told_ false the interval does not hold anything back, so kernel drops after a quiet
    // spell are told at once.
    if (told_ && now - lastTold_ < interval_) return;
    flush(now);
}

void TrapRefusalLog::flush(Clock::time_point now) {
    if (waiting_ > 0) {
        std::string line = "traps dropped: " + std::to_string(waiting_) + " more, the latest from " + latestSender_ + " (";
        bool first = true;
        for (const auto& [reason, count] : waitingByReason_) {
            if (!first) line += ", ";
            line += reason + ": " + std::to_string(count);
            first = false;
        }
        emit(line + ")");
    }
    if (kernelWaiting_ > 0) {
        emit("traps lost: " + std::to_string(kernelWaiting_) +
             " datagrams dropped by the kernel, its receive queue full (" + std::to_string(kernelSeen_) + " in all)");
    }
    // Has to be tested before the counts are cleared below. Either kind of line restarts the
    // interval for both.
    if (waiting_ > 0 || kernelWaiting_ > 0) {
        told_ = true;
        lastTold_ = now;
    } else if (now - lastTold_ >= interval_) {
        // Reached only when a whole interval passed with nothing to tell; an early flush with
        // nothing waiting leaves told_ as it is.
        told_ = false;  // a quiet spell: the next refusal is told as it comes
    }
    waiting_ = 0;
    waitingByReason_.clear();
    kernelWaiting_ = 0;
}

}  // namespace ventrel
