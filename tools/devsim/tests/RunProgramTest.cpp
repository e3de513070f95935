// A program run by a test says how it ended, so that a test's message tells a tool that is
// missing from one that failed, was killed or did not end in time.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tools/devsim/testing/ChildProcess.h"

namespace devsim::testing {
namespace {

using namespace std::chrono_literals;

TEST(RunProgram, TheEndingSaysHowTheProgramEnded) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::chrono::milliseconds timeout;
        int exitCode;
        std::string ending;
    } cases[] = {
        {"a clean end", {"true"}, 30s, 0, "exit code 0"},
        {"a failure", {"sh", "-c", "exit 4"}, 30s, 4, "exit code 4"},
        {"a signal", {"sh", "-c", "kill -KILL $$"}, 30s, -1, "ended by signal 9 (Killed)"},
        {"no end in time", {"sleep", "600"}, 200ms, -1, "timed out after 200 ms"},
        {"a missing program", {"/nonexistent/localedef"}, 30s, -1, "not started: No such file or directory"},
    };
    for (const auto& c : cases) {
        const ProgramResult result = runProgram(c.arguments, {}, c.timeout);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(result.ending, c.ending) << c.name;
    }
}

}  // namespace
}  // namespace devsim::testing
