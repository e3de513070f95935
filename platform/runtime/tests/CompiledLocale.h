// A system locale compiled for a test with the C library's localedef, into a folder of the test's
// that it names in LOCPATH.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tools/devsim/testing/ChildProcess.h"

namespace platform::testing {

// Compiles the locale source `source` (de_DE) as `folder`/`name` (de_DE.UTF-8); how localedef ended
// where it did not. It takes seconds, many more on a loaded machine: the bound is only against a
// hang.
inline ::testing::AssertionResult compileLocale(const std::string& folder, const std::string& source,
                                                const std::string& name) {
    const auto compiled = devsim::testing::runProgram({"localedef", "-i", source, "-f", "UTF-8", folder + "/" + name},
                                                      {}, std::chrono::seconds(100));
    if (compiled.exitCode == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "localedef of " << name << ": " << compiled.ending << "\n" << compiled.err;
}

}  // namespace platform::testing
