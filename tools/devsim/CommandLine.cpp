// Reading the command line (CommandLine.h).
#include "tools/devsim/CommandLine.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "tools/devsim/KeptSetups.h"

namespace devsim {
namespace {

// Turns the argument list into a CommandLine, and that into a checked SimulatorConfig.
// parseCommandLine opens no files and leaves an optional empty when its option was not given;
// buildConfig lays the options that are present over the configuration file or the built-in
// devices. A repeated option replaces its earlier value, except --fault, which collects. Bad
// values are reported as ConfigError with the option's name. Ports must be digits to the last
// character: "80x", "-1" and "65536" are all refused.
std::uint16_t portArgument(const std::string& option, const std::string& value) {
    unsigned port = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), port);
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || port > 65535) {
        throw ConfigError(option + " needs a port from 0 to 65535, not \"" + value + "\"");
    }
    return static_cast<std::uint16_t>(port);
}

// An empty first line gives an empty password, while a file with no content at all throws. getline
// drops the newline but leaves the carriage return of a CRLF file, which would otherwise become
// part of the password.
std::string readPasswordFile(const std::string& path) {
    std::ifstream file(path);
    std::string password;
    if (!file || !std::getline(file, password)) throw ConfigError("cannot read a password from " + path);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return password;
}

}  // namespace

// The options and defaults here are plain text, not derived from the parser or the configuration,
// so a change there has to be repeated here.
std::string usageText() {
    return "Usage: devsim [options]\n"
           "Plays Ostrel devices (Halcyr, Tarvos, Vessik) on loopback addresses: an SNMP agent,\n"
           "traps and the XML documents over HTTP. Without --config: three devices on 127.0.0.2-4.\n"
           "\n"
           "  --config FILE                 devices and settings from a JSON file\n"
           "  --snmp-port N                 SNMP port of every device (default 161; 0 picks a free one)\n"
           "  --http-port N                 HTTP port of the devices (default 80; 0 picks a free one)\n"
           "  --udp-port N                  UDP setup protocol port (default 9999; 0 picks a free one)\n"
           "  --community TEXT              SNMP community (default public)\n"
           "  --user NAME                   setup.xml asks for Basic authorization with this user\n"
           "  --password-file FILE          the user's password: the first line of FILE\n"
           "  --trap-destination ADDR:PORT  where traps go (a loopback address)\n"
           "  --drift SECONDS               change the readings every SECONDS seconds (0: never)\n"
           "  --fault \"DEVICE KIND [k=v]\"   switch a fault on from the start (repeatable);\n"
           "                                DEVICE is a number from 1, an address, a MAC or all\n"
           "  --state FILE                  the devices keep what UDP setups tell them (address,\n"
           "                                name, mask, gateway, port...) in FILE, and take it back\n"
           "                                from there at the next start; without FILE, as configured\n"
           "  --verbose                     log every request on standard error\n"
           "  --print-config                print the configuration as JSON and exit\n"
           "  --help                        this text\n"
           "\n"
           "Once listening, devsim prints one line per device and then \"devsim ready\" on standard\n"
           "output, and reads commands on standard input (\"help\" lists them).\n";
}

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        // Steps i past the value, so the loop does not take it for an option; call it once per
        // option. The next argument is accepted whatever it looks like: "--user --verbose" sets
        // the user to "--verbose". The option reference still names the original argument
        // afterwards.
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size()) throw ConfigError(option + " needs a value");
            return arguments[++i];
        };
        if (option == "--config") {
            line.configPath = value();
        } else if (option == "--snmp-port") {
            line.snmpPort = portArgument(option, value());
        } else if (option == "--http-port") {
            line.httpPort = portArgument(option, value());
        } else if (option == "--udp-port") {
            line.udpPort = portArgument(option, value());
        } else if (option == "--community") {
            line.community = value();
        } else if (option == "--user") {
            line.user = value();
        } else if (option == "--password-file") {
            line.passwordFile = value();
        } else if (option == "--trap-destination") {
            line.trapDestination = value();
        } else if (option == "--drift") {
            const std::string& seconds = value();
            double number = 0;
            const auto [end, error] = std::from_chars(seconds.data(), seconds.data() + seconds.size(), number);
            // from_chars also reads "inf" and "nan", hence the isfinite test. Empty text already
            // comes back as an error, and the end check refuses trailing characters such as in
            // "5s".
            if (error != std::errc() || end != seconds.data() + seconds.size() || !std::isfinite(number) || number < 0) {
                throw ConfigError("--drift needs a number of seconds, not \"" + seconds + "\"");
            }
            line.driftSeconds = number;
        } else if (option == "--fault") {
            // Kept as raw text, because the device it names can only be looked up once buildConfig
            // has the device list.
            line.faults.push_back(value());
        } else if (option == "--state") {
            line.statePath = value();
        } else if (option == "--verbose") {
            line.verbose = true;
        } else if (option == "--print-config") {
            line.printConfig = true;
        } else if (option == "--help" || option == "-h") {
            // Parsing goes on after this, so a bad option later on the line still throws.
            line.help = true;
        } else {
            throw ConfigError("unknown option " + option + " (see --help)");
        }
    }
    return line;
}

// The order matters: base configuration, single overrides, faults, kept setups, then validation of
// the result.
SimulatorConfig buildConfig(const CommandLine& line) {
    SimulatorConfig config = line.configPath ? loadConfigFile(*line.configPath) : builtInConfig();
    if (line.snmpPort) config.snmpPort = *line.snmpPort;
    if (line.httpPort) config.httpPort = *line.httpPort;
    if (line.udpPort) config.udp.port = *line.udpPort;
    if (line.community) config.community = *line.community;
    if (line.user) config.user = *line.user;
    if (line.passwordFile) config.password = readPasswordFile(*line.passwordFile);
    if (line.trapDestination) {
        // The parser's invalid_argument is turned into a ConfigError that names the option; the
        // same is done for faults below.
        try {
            config.trapDestination = parseLoopbackEndpoint(*line.trapDestination);
        } catch (const std::invalid_argument& error) {
            throw ConfigError(std::string("--trap-destination: ") + error.what());
        }
    }
    // Rounded to whole milliseconds: 0.25 becomes 250, and anything under half a millisecond
    // becomes 0, the value for no drift.
    if (line.driftSeconds) config.driftInterval = std::chrono::milliseconds(std::llround(*line.driftSeconds * 1000.0));
    // Copied without a test, unlike the optionals above, so the command line alone decides this
    // setting.
    config.verbose = line.verbose;
    for (const std::string& text : line.faults) {
        std::istringstream words(text);
        std::string reference;
        // Takes the first word as the device and leaves the rest of the line for parseFault: "all
        // KIND k=v" splits into "all" and " KIND k=v", leading space included.
        words >> reference;
        std::string rest;
        std::getline(words, rest);
        Fault fault;
        try {
            fault = parseFault(rest);
        } catch (const std::invalid_argument& error) {
            throw ConfigError("--fault \"" + text + "\": " + error.what());
        }
        // Every device gets its own copy of the fault, added after those it already has. This word
        // is tested before the lookup, so it never reaches findDevice.
        if (reference == "all") {
            for (Device& device : config.devices) device.faults.push_back(fault);
            continue;
        }
        const auto device = findDevice(config.devices, reference);
        if (!device) throw ConfigError("--fault \"" + text + "\": no device \"" + reference + "\"");
        // findDevice gives a position in config.devices, not the device itself.
        config.devices[*device].faults.push_back(fault);
    }
    if (line.statePath) {
        config.statePath = *line.statePath;
        // Runs after the faults are placed, so a --fault reference is matched against the devices
        // as configured, not as the state file changes them.
        applyKeptSetups(config.statePath, config.devices, stderr);
    }
    // Comes last so that it checks the merged result, including overrides and kept setups, and not
    // just the file's content.
    validateConfig(config);
    return config;
}

}  // namespace devsim
