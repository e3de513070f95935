// The simulator's command line. Options override the configuration file (or the built-in
// devices); see usageText() for the list.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/devsim/Config.h"

namespace devsim {

struct CommandLine {
    std::optional<std::string> configPath;
    std::optional<std::uint16_t> snmpPort;
    std::optional<std::uint16_t> httpPort;
    std::optional<std::uint16_t> udpPort;
    std::optional<std::string> community;
    std::optional<std::string> user;
    std::optional<std::string> passwordFile;
    std::optional<std::string> trapDestination;
    std::optional<double> driftSeconds;
    std::vector<std::string> faults;  // "DEVICE KIND [key=value...]"
    std::optional<std::string> statePath;
    bool verbose = false;
    bool printConfig = false;
    bool help = false;
};

// Throws ConfigError for an unknown option or a bad value.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);
// The configuration the command line asks for; throws ConfigError.
SimulatorConfig buildConfig(const CommandLine& commandLine);
std::string usageText();

}  // namespace devsim
