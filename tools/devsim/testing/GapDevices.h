// A configuration of the simulator whose devices have gaps in their rows: the simulator's
// built-in devices (same families, models, MACs, names, addresses and items), with the Halcyr's
// third sensor at row 4 (sensors 1, 2, 4) and the Tarvos' second input at row 3 (inputs 1, 3).
// The program's display pass of such a device ends at the first named row after a gap (the
// control keeps the record it had), while the walk, the traps, the graphs and the output
// switching still see every row. Tests that need the gaps start devsim with it:
//
//   devsim::testing::DevsimProcess sim(devsim::testing::gapDevicesConfig());
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "tools/devsim/testing/ChildProcess.h"
#include "tools/devsim/testing/DevsimProcess.h"

namespace devsim::testing {

// The configuration as JSON text (taken from devsim's own --print-config).
inline std::string gapDevicesConfig() {
    const ProgramResult printed = runProgram({DevsimProcess::binary(), "--print-config"});
    if (printed.exitCode != 0) throw std::runtime_error("devsim --print-config failed: " + printed.err);
    nlohmann::ordered_json config = nlohmann::ordered_json::parse(printed.out);
    // The printed configuration names what only the command line sets; DevsimProcess sets it.
    for (const char* key : {"snmp_port", "http_port", "udp_port", "community", "user", "password"}) config.erase(key);
    auto moveRow = [&](std::size_t device, const char* list, std::size_t item, int row) {
        auto& entry = config.at("devices").at(device).at(list).at(item);
        entry["row"] = row;
    };
    moveRow(0, "sensors", 2, 4);
    moveRow(1, "inputs", 1, 3);
    return config.dump();
}

}  // namespace devsim::testing
