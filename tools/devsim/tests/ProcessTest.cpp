// The simulator as a program: its configuration on the command line and in files, what it
// refuses, the control commands, the drift, and a clean end on a signal.
#include <gtest/gtest.h>

#include <signal.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tools/devsim/testing/DevsimProcess.h"
#include "tools/devsim/testing/GapDevices.h"
#include "tools/devsim/tests/TestConfig.h"
#include "tools/devsim/tests/TestTools.h"

namespace devsim::testing {
namespace {

// Runs the simulator's binary as a child process and judges it by exit code, printed JSON, error
// text and command answers. Runs that end by themselves, such as a printed configuration or a
// refusal, go through runDevsim, which puts the binary's path in front of the arguments and allows
// 20 seconds. Tests that need a simulator that stays up start a DevsimProcess and send it control
// commands. Exit code 0 stands for a printed configuration or a clean end, 2 for a refused
// configuration and 1 for a port that is taken.
ProgramResult runDevsim(const std::vector<std::string>& arguments) {
    std::vector<std::string> all{DevsimProcess::binary()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return runProgram(all, {}, std::chrono::seconds(20));
}

// The rows of each list of each device, as --print-config shows them.
std::vector<std::vector<int>> rowsOf(const nlohmann::json& device) {
    std::vector<std::vector<int>> lists;
    // The order sensors, inputs, outputs is fixed, since the expected Rows below are written in
    // it. A list without items stays in its place as {}.
    for (const char* list : {"sensors", "inputs", "outputs"}) {
        std::vector<int> rows;
        for (const auto& item : device[list]) rows.push_back(item["row"].get<int>());
        lists.push_back(rows);
    }
    return lists;
}

TEST(Process, BuiltInConfigurationHasOneDevicePerFamily) {
    const ProgramResult result = runDevsim({"--print-config"});
    // Stops the test here when the run failed, as parse throws on text that is not JSON; the error
    // output then tells the reason.
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto config = nlohmann::json::parse(result.out);
    // The loop and the row checks index three devices, so the count has to hold before they run.
    ASSERT_EQ(config["devices"].size(), 3u);
    const char* families[] = {"Halcyr", "Tarvos", "Vessik"};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& device = config["devices"][i];
        EXPECT_EQ(device["family"], families[i]);
        EXPECT_EQ(device["address"], "127.0.0." + std::to_string(i + 2));
        EXPECT_FALSE(device["sensors"].empty());
    }
    // The demo shows every item: rows 1, 2, 3... in each list, and outputs to switch.
    using Rows = std::vector<std::vector<int>>;
    // The parentheses around Rows{...} are needed: the preprocessor would otherwise split the
    // macro's arguments at the commas inside the braces.
    EXPECT_EQ(rowsOf(config["devices"][0]), (Rows{{1, 2, 3}, {1, 2}, {1, 2, 3}}));
    EXPECT_EQ(rowsOf(config["devices"][1]), (Rows{{1, 2}, {1, 2}, {1, 2}}));
    EXPECT_EQ(rowsOf(config["devices"][2]), (Rows{{1, 2, 3}, {}, {}}));
}

// The tests' configuration with gaps: the built-in devices, with the Halcyr's sensors at rows 1,
// 2 and 4 and the Tarvos' inputs at rows 1 and 3.
TEST(Process, TheGapConfigurationIsTheBuiltInOneWithGaps) {
    TempFolder folder;
    // Both configurations are compared as the simulator prints them, so the way the gap file is
    // laid out plays no part.
    const ProgramResult gaps = runDevsim({"--config", folder.write("gaps.json", gapDevicesConfig()), "--print-config"});
    const ProgramResult builtIn = runDevsim({"--print-config"});
    ASSERT_EQ(gaps.exitCode, 0) << gaps.err;
    ASSERT_EQ(builtIn.exitCode, 0) << builtIn.err;
    const auto withGaps = nlohmann::json::parse(gaps.out)["devices"];
    const auto plain = nlohmann::json::parse(builtIn.out)["devices"];
    ASSERT_EQ(withGaps.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        // Only these keys and the items' names are compared; a difference in a reading or a unit
        // would not fail this test.
        for (const char* key : {"family", "model", "mac", "name", "address", "firmware"})
            EXPECT_EQ(withGaps[i][key], plain[i][key]) << i << " " << key;
        for (const char* list : {"sensors", "inputs", "outputs"}) {
            ASSERT_EQ(withGaps[i][list].size(), plain[i][list].size()) << i << " " << list;
            // Items are matched by position, not by row: the Halcyr's third sensor stands at row 4
            // here and at row 3 in the built-in configuration, yet must have the same name.
            for (std::size_t k = 0; k < plain[i][list].size(); ++k)
                EXPECT_EQ(withGaps[i][list][k]["name"], plain[i][list][k]["name"]) << i << " " << list << " " << k;
        }
    }
    using Rows = std::vector<std::vector<int>>;
    EXPECT_EQ(rowsOf(withGaps[0]), (Rows{{1, 2, 4}, {1, 2}, {1, 2, 3}}));
    EXPECT_EQ(rowsOf(withGaps[1]), (Rows{{1, 2}, {1, 3}, {1, 2}}));
}

TEST(Process, PrintConfigShowsOptionsButNoPassword) {
    TempFolder folder;
    const std::string passwordFile = folder.write("password", "hunter2\n");
    const std::string configFile = folder.write("devsim.json", kTestConfig);
    const ProgramResult result = runDevsim({"--config", configFile, "--snmp-port", "16161", "--user", "admin",
                                            "--password-file", passwordFile, "--trap-destination", "127.0.0.1:1162",
                                            "--drift", "2.5", "--print-config"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto config = nlohmann::json::parse(result.out);
    EXPECT_EQ(config["snmp_port"], 16161);
    EXPECT_EQ(config["user"], "admin");
    // The mask is no copy of the password's length: hunter2 has seven characters and eight
    // asterisks are printed.
    EXPECT_EQ(config["password"], "********");
    EXPECT_EQ(config["trap_destination"], "127.0.0.1:1162");
    EXPECT_EQ(config["drift_seconds"], 2.5);
    EXPECT_EQ(config["devices"][0]["mac"], "02:4F:53:0A:00:02");  // written in upper case
    // Searches the whole printed text, so the password showing up under another key fails too.
    EXPECT_EQ(result.out.find("hunter2"), std::string::npos);
}

TEST(Process, PrintedConfigurationReadsBack) {
    TempFolder folder;
    // The fault line starts with the device number. No user is set, because the password would be
    // printed as a mask and could not read back.
    const ProgramResult printed = runDevsim({"--print-config", "--fault", "2 snmp-delay ms=300"});
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    const ProgramResult again = runDevsim({"--config", folder.write("printed.json", printed.out), "--print-config"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    // Compares the text and not the parsed JSON, so the order of keys and the form of numbers must
    // survive the round trip as well.
    EXPECT_EQ(again.out, printed.out);
}

TEST(Process, RefusedConfigurations) {
    TempFolder folder;
    struct Case {
        const char* name;
        const char* config;  // nullptr: no file
        std::vector<std::string> arguments;
        const char* message;
    };
    // Cases without a file run on the three built-in devices, which is why device 7 does not
    // exist. The message is only a part of the error output, so the text around it may change
    // freely.
    const Case cases[] = {
        {"address outside loopback", R"({"devices":[{"family":"Halcyr","address":"192.168.1.20"}]})", {},
         "is not in 127.0.0.0/8"},
        {"trap destination outside loopback", nullptr, {"--trap-destination", "10.0.0.1:162"},
         "not a loopback address"},
        {"unknown key", R"({"devices":[{"family":"Halcyr","colour":"red"}]})", {}, "unknown key \"colour\""},
        {"model of another family", R"({"devices":[{"family":"Halcyr","model":33}]})", {},
         "model 33 is not a Halcyr model"},
        {"bad MAC", R"({"devices":[{"family":"Vessik","mac":"00:11:22:33:44"}]})", {}, "is not six hex pairs"},
        {"two devices at one address",
         R"({"devices":[{"family":"Halcyr","address":"127.0.0.9"},{"family":"Tarvos","address":"127.0.0.9"}]})", {},
         "two devices at 127.0.0.9"},
        {"a row twice", R"({"devices":[{"family":"Halcyr","sensors":[{"row":1},{"row":1}]}]})", {}, "appears twice"},
        {"unknown unit", R"({"devices":[{"family":"Halcyr","sensors":[{"row":1,"unit":10}]}]})", {}, "unit must be"},
        {"no devices", R"({"devices":[]})", {}, "no devices"},
        {"not JSON", "devices: 1", {}, "not valid JSON"},
        {"bad fault", nullptr, {"--fault", "1 snmp-delay seconds=3"}, "takes no option 'seconds'"},
        {"fault for no device", nullptr, {"--fault", "7 snmp-silent"}, "no device \"7\""},
        {"user without password", nullptr, {"--user", "admin"}, "a user needs a password"},
        {"unknown option", nullptr, {"--colour"}, "unknown option --colour"},
        {"port out of range", nullptr, {"--snmp-port", "70000"}, "needs a port from 0 to 65535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = c.arguments;
        if (c.config != nullptr) {
            arguments.push_back("--config");
            arguments.push_back(folder.write("config.json", c.config));
        }
        // Makes a configuration that is accepted by mistake end at once with a printout, instead
        // of serving until the time limit of runDevsim.
        arguments.push_back("--print-config");
        const ProgramResult result = runDevsim(arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // A refusal leaves standard output empty, so a caller that reads the configuration from
        // there never gets half of one.
        EXPECT_TRUE(result.out.empty());
    }
}

TEST(Process, PortInUseIsReported) {
    // Has to stay alive during the second run, as it holds the UDP port. Both use the same
    // configuration and so the same address; the second is given port 0 for HTTP, so that the
    // clash is over SNMP alone.
    DevsimProcess first(kTestConfig);
    TempFolder folder;
    const ProgramResult second = runDevsim({"--config", folder.write("devsim.json", kTestConfig), "--snmp-port",
                                            std::to_string(first.snmpPort()), "--http-port", "0"});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.err.find("cannot listen on 127.0.0.2:" + std::to_string(first.snmpPort()) + "/udp"),
              std::string::npos)
        << second.err;
}

TEST(Process, EndsCleanlyOnSignalsAndQuit) {
    for (const int signal : {SIGTERM, SIGINT}) {
        // A new simulator for each signal, since stop ends the one it is called on.
        DevsimProcess sim(kTestConfig);
        EXPECT_EQ(sim.stop(signal), 0) << "signal " << signal;
    }
    DevsimProcess sim(kTestConfig);
    EXPECT_EQ(sim.command("quit"), "ok");
    EXPECT_EQ(sim.stop(0), 0);  // signal 0 only checks; the process has ended by itself
}

TEST(Process, SetAndShowCommands) {
    DevsimProcess sim(kTestConfig);
    TempFolder folder;
    EXPECT_EQ(sim.command("ping"), "ok");
    // This address, the MAC in the next command and the number 1 in "show 1" all name the same
    // device. The MAC is taken with hyphens here, though it is printed with colons.
    sim.command("set 127.0.0.2 sensor 1 value=-3.25 name=\"Cold aisle\"");
    sim.command("set 02-4F-53-0A-00-02 output 4 state=off locked=yes");
    // The answer is "ok " followed by JSON; substr(3) drops those three characters.
    const auto device = nlohmann::json::parse(sim.command("show 1").substr(3));
    EXPECT_EQ(device["sensors"][0]["name"], "Cold aisle");
    // The command names an output by its row, the JSON list is indexed by position: row 4 is the
    // second output, so index 1.
    EXPECT_EQ(device["outputs"][1]["state"], "off");
    EXPECT_EQ(device["outputs"][1]["locked"], true);
    // -3.25 is sent as -32.5 tenths rounded away from zero, and the value is below the limit now.
    const ProgramResult walk = snmp(folder, "snmpget", "2c", sim.device(1).snmpTarget(),
                                    {".1.3.6.1.4.1.21796.3.3.3.1.6.1", ".1.3.6.1.4.1.21796.3.3.3.1.4.1"});
    EXPECT_EQ(objectLines(walk.out), (std::vector<std::string>{".1.3.6.1.4.1.21796.3.3.3.1.6.1 = INTEGER: -33",
                                                               ".1.3.6.1.4.1.21796.3.3.3.1.4.1 = INTEGER: 4"}));

    struct Case {
        const char* command;
        const char* answer;
    };
    // The test device has sensors at rows 1 and 7, so row 2 falls into the gap. The other cases
    // name items that exist, so that the value or key gets the blame, and "step 0" lies just below
    // the accepted range.
    const Case refused[] = {
        {"set 1 sensor 2 value=1", "error no sensor row 2"},
        {"set 1 sensor 1 value=warm", "error value must be a number"},
        {"set 1 input 2 state=maybe", "error state must be on or off"},
        {"set 1 output 1 colour=red", "error an output has no colour"},
        {"set 1 sensor 1 name=\"open", "error a quote is not closed"},
        {"fault 1 snmp-sleep", "error unknown fault 'snmp-sleep'"},
        {"step 0", "error count must be a whole number from 1 to 100000"},
        {"launch", "error unknown command \"launch\" (try help)"},
    };
    // The whole answer is compared, unlike the messages of refused configurations, so any change
    // of wording must be made here too.
    for (const Case& c : refused) EXPECT_EQ(sim.tryCommand(c.command), c.answer) << c.command;
}

TEST(Process, DriftStepsMoveTheReadingsTheSameWayEachTime) {
    // Two separate processes, so that a drift depending on the clock or on a random seed would
    // show as a difference between them.
    DevsimProcess first(kTestConfig);
    DevsimProcess second(kTestConfig);
    const std::string before = first.command("show");
    first.command("step 5");
    second.command("step 5");
    const std::string after = first.command("show");
    // Without this check, a simulator that ignored "step" would pass the comparison below.
    EXPECT_NE(after, before);
    EXPECT_EQ(second.command("show"), after);
    // The invalid sensor keeps its reading.
    const auto devices = nlohmann::json::parse(after.substr(3));
    // Index 1 is the sensor at row 7. "show" gives its stored reading of 55.5, while values.xml
    // shows -999.9 for it.
    EXPECT_EQ(devices[0]["sensors"][1]["value"], 55.5);
}

}  // namespace
}  // namespace devsim::testing
