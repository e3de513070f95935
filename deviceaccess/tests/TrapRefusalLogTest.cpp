// The receiver's report of refused and dropped datagrams: the first refusal at once, the rest
// counted by reason and summarised once per interval and at the end, however many come.
#include "deviceaccess/TrapRefusalLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ventrel {
namespace {

using namespace std::chrono_literals;
using Clock = TrapRefusalLog::Clock;

// Feeds a TrapRefusalLog refusals, drop counts and ticks, and compares the lines it passes to its
// callback. Each call is given its time as an offset from `start`, so intervals of many seconds
// pass without waiting.
class RefusalLog : public ::testing::Test {
protected:
    Clock::time_point at(Clock::duration offset) const { return start + offset; }

    const Clock::time_point start = Clock::now();
    // Declared before `log`, whose callback appends to it.
    std::vector<std::string> lines;
    TrapRefusalLog log{[this](const std::string& line) { lines.push_back(line); }};
};

TEST_F(RefusalLog, TheFirstIsToldAtOnceTheRestOncePerInterval) {
    log.refused("127.0.0.9", 40000, "Bad version", at(0ms));
    EXPECT_EQ(lines, std::vector<std::string>{"trap dropped from 127.0.0.9:40000: Bad version"});
    log.refused("127.0.0.9", 40000, "Bad version", at(1s));
    log.refused("127.0.0.8", 161, "not a trap", at(2s));
    log.tick(at(9999ms));
    EXPECT_EQ(lines.size(), 1u) << "nothing more within the interval";
    // The interval runs from the line told at 0 s, so it ends at exactly 10 s; the refusals at 1 s
    // and 2 s are summed up here.
    log.tick(at(10s));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "traps dropped: 2 more, the latest from 127.0.0.8:161 (Bad version: 1, not a trap: 1)");
    log.tick(at(25s));
    EXPECT_EQ(lines.size(), 2u) << "a quiet interval tells nothing";
    log.refused("127.0.0.7", 5000, "Bad parse", at(26s));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "trap dropped from 127.0.0.7:5000: Bad parse") << "after a quiet spell, at once again";
    // Counts summarised refusals too: 1 + 2 + 1.
    EXPECT_EQ(log.refusedInAll(), 4u);
}

TEST_F(RefusalLog, AFloodGivesTwoLinesAndTheKernelsDropsOne) {
    // The last refusal comes at 999.9 ms, well within one interval. Number 0 is a "Bad parse" and
    // is told at once, which leaves 4,999 of those and 5,000 of the other.
    for (int n = 0; n < 10000; ++n) log.refused("127.0.0.9", 40000, n % 2 ? "Bad version" : "Bad parse", at(n * 100us));
    log.kernelDrops(700, at(1s));
    // The count is a running total, not an increase: 700 and then 1205 make 1205 lost, not 1905.
    log.kernelDrops(1205, at(1100ms));
    log.flush(at(1200ms));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "trap dropped from 127.0.0.9:40000: Bad parse");
    EXPECT_EQ(lines[1], "traps dropped: 9999 more, the latest from 127.0.0.9:40000 (Bad parse: 4999, Bad version: 5000)");
    EXPECT_EQ(lines[2], "traps lost: 1205 datagrams dropped by the kernel, its receive queue full (1205 in all)");
    log.kernelDrops(1205, at(30s));
    log.flush(at(31s));
    EXPECT_EQ(lines.size(), 3u) << "a counter that did not move tells nothing";
}

}  // namespace
}  // namespace ventrel
