// snmpwalk (SNMPv1 and SNMPv2c) of every column the families' table walks read prints the
// configured rows, gaps included, with each family's encodings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/devsim/testing/DevsimProcess.h"
#include "tools/devsim/tests/TestConfig.h"
#include "tools/devsim/tests/TestTools.h"

namespace devsim::testing {
namespace {

// Runs the snmp command-line tools against simulated devices and compares the object lines they
// print with literal expectations. Each test starts its own DevsimProcess and TempFolder, so no
// state passes between tests. The three family tests hand a table of ColumnCase entries to
// walkEveryColumn, which does the walking and comparing; the other tests call snmp directly to
// check absent columns, single objects, a refused community and the shared port. Devices are
// addressed by number from 1: with kTestConfig, 1 is the Halcyr, 2 the Tarvos and 3 the Vessik.
struct ColumnCase {
    const char* name;
    const char* column;
    std::vector<std::string> rows;  // "ROW = TYPE: VALUE", after the column's identifier
};

// One simulator process serves every case in both protocol versions, so a walk must not depend on
// what was asked before. The checks are EXPECTs: a column that fails does not keep the remaining
// ones from being walked.
void walkEveryColumn(int deviceNumber, const std::vector<ColumnCase>& cases) {
    DevsimProcess sim(kTestConfig);
    TempFolder folder;
    // The two versions signal the end of the data differently: version 1 with a noSuchName error,
    // 2c with an endOfMibView value. The expected rows are the same for both.
    for (const std::string version : {"1", "2c"}) {
        for (const ColumnCase& c : cases) {
            // The checks below are shared by all cases, so without this trace a failure would not
            // tell which column or version it belongs to.
            SCOPED_TRACE(std::string(c.name) + ", SNMP version " + version);
            const ProgramResult result =
                snmp(folder, "snmpwalk", version, sim.device(deviceNumber).snmpTarget(), {c.column});
            EXPECT_EQ(result.exitCode, 0) << result.err;
            std::vector<std::string> expected;
            // Rows are stored without the column to keep the tables short: column
            // ".1.3.6.1.4.1.21796.3.3.3.1.8" and row "3 = INTEGER: 7" give
            // ".1.3.6.1.4.1.21796.3.3.3.1.8.3 = INTEGER: 7".
            for (const std::string& row : c.rows) expected.push_back(std::string(c.column) + "." + row);
            // The whole lists are compared, so a missing row, an extra row or a different order
            // fails, not just a wrong value.
            EXPECT_EQ(objectLines(result.out), expected);
        }
    }
}

// Sensors occupy rows 1 and 3 and outputs rows 1 and 4, so a walk has to step over the gap instead
// of stopping at it. Values are integers in tenths: 215 means 21.5. Sensor 3 has state 0 and still
// reports its value, 555.
TEST(Walk, HalcyrColumns) {
    walkEveryColumn(1, {
        {"sensor ID", ".1.3.6.1.4.1.21796.3.3.3.1.8", {"1 = INTEGER: 1", "3 = INTEGER: 7"}},
        {"sensor name", ".1.3.6.1.4.1.21796.3.3.3.1.2", {"1 = STRING: \"Temperature\"", "3 = STRING: \"Humidity\""}},
        {"sensor state (0: no valid reading)", ".1.3.6.1.4.1.21796.3.3.3.1.4", {"1 = INTEGER: 1", "3 = INTEGER: 0"}},
        {"sensor unit", ".1.3.6.1.4.1.21796.3.3.3.1.9", {"1 = INTEGER: 0", "3 = INTEGER: 3"}},
        {"sensor value in tenths", ".1.3.6.1.4.1.21796.3.3.3.1.6", {"1 = INTEGER: 215", "3 = INTEGER: 555"}},
        {"lower limit in tenths", ".1.3.6.1.4.1.21796.3.3.99.1.2.1.6", {"1 = INTEGER: 100", "3 = INTEGER: 200"}},
        {"upper limit in tenths", ".1.3.6.1.4.1.21796.3.3.99.1.2.1.7", {"1 = INTEGER: 300", "3 = INTEGER: 800"}},
        {"input alarm (2: when on)", ".1.3.6.1.4.1.21796.3.3.1.1.4", {"2 = INTEGER: 2"}},
        {"input name", ".1.3.6.1.4.1.21796.3.3.1.1.3", {"2 = STRING: \"Door\""}},
        {"input state", ".1.3.6.1.4.1.21796.3.3.1.1.2", {"2 = INTEGER: 1"}},
        {"output lock", ".1.3.6.1.4.1.21796.3.3.2.1.5", {"1 = INTEGER: 1", "4 = INTEGER: 0"}},
        {"output name", ".1.3.6.1.4.1.21796.3.3.2.1.3", {"1 = STRING: \"Siren\"", "4 = STRING: \"Fan\""}},
        {"output state", ".1.3.6.1.4.1.21796.3.3.2.1.2", {"1 = INTEGER: 0", "4 = INTEGER: 1"}},
    });
}

// The layout is close to the Halcyr one under another prefix, but the output lock sits in column 6
// instead of 5. The numbers cover negative tenths (-184 is -18.4) and an upper limit, 999990, that
// does not fit 16 bits.
TEST(Walk, TarvosColumns) {
    walkEveryColumn(2, {
        {"sensor ID", ".1.3.6.1.4.1.21796.3.4.3.1.8", {"1 = INTEGER: 1", "2 = INTEGER: 2"}},
        {"sensor name", ".1.3.6.1.4.1.21796.3.4.3.1.2", {"1 = STRING: \"Freezer\"", "2 = STRING: \"Pulses\""}},
        {"sensor state", ".1.3.6.1.4.1.21796.3.4.3.1.4", {"1 = INTEGER: 1", "2 = INTEGER: 1"}},
        {"sensor unit (7: pulse)", ".1.3.6.1.4.1.21796.3.4.3.1.9", {"1 = INTEGER: 0", "2 = INTEGER: 7"}},
        {"negative value in tenths", ".1.3.6.1.4.1.21796.3.4.3.1.6", {"1 = INTEGER: -184", "2 = INTEGER: 12000"}},
        {"lower limit", ".1.3.6.1.4.1.21796.3.4.99.1.2.1.6", {"1 = INTEGER: -250", "2 = INTEGER: 0"}},
        {"upper limit", ".1.3.6.1.4.1.21796.3.4.99.1.2.1.7", {"1 = INTEGER: -150", "2 = INTEGER: 999990"}},
        {"input alarm (0: when off, 1: none)", ".1.3.6.1.4.1.21796.3.4.1.1.4", {"1 = INTEGER: 0", "3 = INTEGER: 1"}},
        {"input name", ".1.3.6.1.4.1.21796.3.4.1.1.3", {"1 = STRING: \"Compressor\"", "3 = STRING: \"Door\""}},
        {"input state", ".1.3.6.1.4.1.21796.3.4.1.1.2", {"1 = INTEGER: 0", "3 = INTEGER: 1"}},
        {"output lock in column 6", ".1.3.6.1.4.1.21796.3.4.2.1.6", {"2 = INTEGER: 1"}},
        {"output name", ".1.3.6.1.4.1.21796.3.4.2.1.3", {"2 = STRING: \"Defrost\""}},
        {"output state", ".1.3.6.1.4.1.21796.3.4.2.1.2", {"2 = INTEGER: 1"}},
    });
}

// Here column 4 holds the value as text with its decimal point, where the other two families keep
// the sensor state; the state is in column 3 and the unit in column 7. There are no limit columns
// to walk.
TEST(Walk, VessikColumns) {
    walkEveryColumn(3, {
        {"sensor value as text in the unit", ".1.3.6.1.4.1.21796.4.1.3.1.4",
         {"1 = STRING: \"21.5\"", "2 = STRING: \"48.3\"", "3 = STRING: \"12.1\""}},
        {"unit (1 Celsius, 4 percent, 0 other)", ".1.3.6.1.4.1.21796.4.1.3.1.7",
         {"1 = INTEGER: 1", "2 = INTEGER: 4", "3 = INTEGER: 0"}},
        {"sensor state", ".1.3.6.1.4.1.21796.4.1.3.1.3", {"1 = INTEGER: 1", "2 = INTEGER: 1", "3 = INTEGER: 0"}},
        {"sensor name", ".1.3.6.1.4.1.21796.4.1.3.1.2",
         {"1 = STRING: \"Air\"", "2 = STRING: \"Humidity\"", "3 = STRING: \"Battery\""}},
        {"sensor ID", ".1.3.6.1.4.1.21796.4.1.3.1.8", {"1 = INTEGER: 11", "2 = INTEGER: 12", "3 = INTEGER: 13"}},
    });
}

TEST(Walk, ColumnsOfOtherFamiliesAreAbsent) {
    DevsimProcess sim(kTestConfig);
    TempFolder folder;
    // A Vessik device has no input or output tables and no MAC object; a Halcyr device has no
    // output lock in column 6.
    for (const auto& [device, column] : std::vector<std::pair<int, std::string>>{
             {3, ".1.3.6.1.4.1.21796.3.3"}, {3, ".1.3.6.1.4.1.21796.4.1.1"}, {1, ".1.3.6.1.4.1.21796.3.3.2.1.6"}}) {
        SCOPED_TRACE(column);
        const ProgramResult result = snmp(folder, "snmpwalk", "2c", sim.device(device).snmpTarget(), {column});
        // The exit code is left unchecked, since the test is about object lines alone; the raw
        // output is added to the message when one appears.
        EXPECT_TRUE(objectLines(result.out).empty()) << result.out;
    }
}

TEST(Walk, MacObjectAndSystemGroup) {
    DevsimProcess sim(kTestConfig);
    TempFolder folder;
    // Three objects go out in one request, and the answers must come back in the order asked. The
    // last two are the standard sysName and sysObjectID; the latter must equal the prefix under
    // which this family's columns lie.
    const ProgramResult result = snmp(folder, "snmpget", "2c", sim.device(2).snmpTarget(),
                                      {".1.3.6.1.4.1.21796.3.4.70.1.0", ".1.3.6.1.2.1.1.5.0", ".1.3.6.1.2.1.1.2.0"});
    EXPECT_EQ(objectLines(result.out), (std::vector<std::string>{
                                           ".1.3.6.1.4.1.21796.3.4.70.1.0 = STRING: \"02:4F:53:0A:00:03\"",
                                           ".1.3.6.1.2.1.1.5.0 = STRING: \"Lab Tarvos\"",
                                           ".1.3.6.1.2.1.1.2.0 = OID: .1.3.6.1.4.1.21796.3.4"}));
}

// A request with the wrong community is dropped without an error reply, so the tool can learn of
// it only by timing out. The options allow one attempt of 0.3 seconds with no retries, which keeps
// the test short.
TEST(Walk, WrongCommunityGetsNoAnswer) {
    DevsimProcess sim(kTestConfig);
    TempFolder folder;
    const ProgramResult result =
        snmp(folder, "snmpgetnext", "1", sim.device(1).snmpTarget(), {".1.3.6.1.2.1.1"}, {"-t", "0.3", "-r", "0"}, "private");
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.err.find("Timeout"), std::string::npos) << result.err;
}

TEST(Walk, AllDevicesShareOneSnmpPort) {
    DevsimProcess sim;  // the built-in devices
    // An ASSERT, because the lookups of devices 1 and 3 below make no sense with another count.
    ASSERT_EQ(sim.devices().size(), 3u);
    EXPECT_EQ(sim.device(1).address, "127.0.0.2");
    EXPECT_EQ(sim.device(3).address, "127.0.0.4");
    TempFolder folder;
    // With one port for all, the loopback address alone tells the devices apart, so each one is
    // queried at its own target.
    for (const DevsimDevice& device : sim.devices()) {
        EXPECT_EQ(device.snmpPort, sim.snmpPort());
        const ProgramResult result =
            snmp(folder, "snmpget", "1", device.snmpTarget(), {".1.3.6.1.2.1.1.5.0"});
        EXPECT_EQ(result.exitCode, 0) << device.address << ": " << result.err;
    }
}

}  // namespace
}  // namespace devsim::testing
