// Helpers of the simulator's tests: the net-snmp command-line tools, curl and xmllint run
// against a devsim on loopback, with net-snmp kept away from the machine's own configuration.
#pragma once

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/tests/TempFolder.h"
#include "tools/devsim/testing/ChildProcess.h"

namespace devsim::testing {

// A folder for the test's files, removed with its contents at the end.
class TempFolder {
public:
    const std::string& path() const { return path_; }
    std::string write(const std::string& name, std::string_view content) const {
        const std::string file = path_ + "/" + name;
        std::ofstream(file) << content;
        return file;
    }

private:
    const ::platform::testing::TempFolder folder_{"devsim-tests"};
    const std::string path_ = folder_.path().string();
};

// The net-snmp tools read no MIB and no configuration of the machine and keep their state in
// the test's folder.
inline std::vector<std::string> snmpEnvironment(const TempFolder& folder) {
    return {"SNMP_PERSISTENT_DIR=" + folder.path(), "SNMPCONFPATH=" + folder.path(), "MIBS=", "MIBDIRS=" + folder.path()};
}

// Runs an SNMP tool (snmpwalk, snmpgetnext, snmpget) with numeric output and no MIBs:
// TOOL -v VERSION -c COMMUNITY -On OPTIONS TARGET OIDS. Without options: 3 s time-out, one retry.
inline ProgramResult snmp(const TempFolder& folder, const std::string& tool, const std::string& version,
                          const std::string& target, const std::vector<std::string>& oids,
                          const std::vector<std::string>& options = {}, const std::string& community = "public") {
    std::vector<std::string> arguments{tool, "-v", version, "-c", community, "-On", "-m", ""};
    if (options.empty()) {
        arguments.insert(arguments.end(), {"-t", "3", "-r", "1"});
    } else {
        arguments.insert(arguments.end(), options.begin(), options.end());
    }
    arguments.push_back(target);
    arguments.insert(arguments.end(), oids.begin(), oids.end());
    return runProgram(arguments, {}, std::chrono::seconds(30), snmpEnvironment(folder));
}

// The objects an SNMP tool printed: the lines that begin with a dot, less the exception notes
// (a walk that reaches the end of the agent's tree, or that found nothing and then asks for
// the root itself).
inline std::vector<std::string> objectLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        if (!line.empty() && line.front() == '.' && line.find("No more variables left") == std::string::npos &&
            line.find(" = No Such ") == std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

inline ProgramResult curl(const std::vector<std::string>& more) {
    std::vector<std::string> arguments{"curl", "--silent", "--show-error", "--max-time", "10"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return runProgram(arguments);
}

// The body curl fetches (more: curl's options before the URL); curl must succeed.
inline std::string fetch(const std::string& url, const std::vector<std::string>& more = {}) {
    std::vector<std::string> arguments = more;
    arguments.push_back(url);
    const ProgramResult result = curl(arguments);
    EXPECT_EQ(result.exitCode, 0) << url << ": " << result.err;
    return result.out;
}

// The HTTP status of a request: curl's "%{http_code}".
inline std::string statusOf(const std::string& url, const std::vector<std::string>& more = {}) {
    std::vector<std::string> arguments{"--output", "/dev/null", "--write-out", "%{http_code}"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    arguments.push_back(url);
    return curl(arguments).out;
}

// xmllint over a text: its exit code (0: well-formed) and output.
inline ProgramResult xmllint(const std::vector<std::string>& more, std::string_view document) {
    std::vector<std::string> arguments{"xmllint"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    arguments.push_back("-");
    return runProgram(arguments, document);
}

}  // namespace devsim::testing
