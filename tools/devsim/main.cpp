// devsim: plays Ostrel devices on loopback addresses for the demo and the end-to-end tests.
// See CommandLine.cpp for the options and ControlChannel.h for the commands.
#include <signal.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include <libxml/parser.h>
#include <nlohmann/json.hpp>

#include "tools/devsim/CommandLine.h"
#include "tools/devsim/Simulator.h"

int main(int argc, char** argv) {
    // The ending signals are taken by the event loop (signalfd); a client that goes away while
    // an answer is sent must not end the simulator.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGHUP);
    sigprocmask(SIG_BLOCK, &ending, nullptr);
    signal(SIGPIPE, SIG_IGN);

    devsim::SimulatorConfig config;
    try {
        const devsim::CommandLine line = devsim::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        if (line.help) {
            std::fputs(devsim::usageText().c_str(), stdout);
            return 0;
        }
        config = devsim::buildConfig(line);
        if (line.printConfig) {
            std::puts(devsim::configToJson(config).dump(2).c_str());
            return 0;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "devsim: %s\n", error.what());
        return 2;
    }

    LIBXML_TEST_VERSION
    try {
        devsim::Simulator simulator(std::move(config));
        simulator.open();
        simulator.announce(stdout);
        simulator.run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "devsim: %s\n", error.what());
        return 1;
    }
    xmlCleanupParser();
    return 0;
}
