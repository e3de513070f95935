// Each fault switch, seen from a real client: snmpgetnext/snmpwalk for the SNMP faults, curl
// and xmllint for the HTTP faults. Faults are switched on by the control channel and by the
// command line, and cleared again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/devsim/testing/DevsimProcess.h"
#include "tools/devsim/tests/TestConfig.h"
#include "tools/devsim/tests/TestTools.h"

namespace devsim::testing {
namespace {

// The column without a row. On the first test device it has rows 1 and 3, which answer 215 and
// 555, so a get-next on the bare column gives row 1.
const std::string kValueColumn = ".1.3.6.1.4.1.21796.3.3.3.1.6";
// One request with 0.4 seconds to answer and no retries. Retries would multiply the wait in each
// test that expects a timeout.
const std::vector<std::string> kQuick{"-t", "0.4", "-r", "0"};

// Every test gets a simulator of its own, so a fault left on at the end of one test cannot reach
// the next. Members are built in order and destroyed in reverse, so the folder outlasts the
// simulator.
class Fault : public ::testing::Test {
protected:
    // Asks the first device, the one that the tests' "fault 1 ..." commands change.
    ProgramResult getNext(const std::string& version, const std::string& oid,
                          const std::vector<std::string>& options = {}) {
        return snmp(folder, "snmpgetnext", version, sim.device(1).snmpTarget(), {oid}, options);
    }
    // Joins both output streams, so a check for an error message does not depend on which one the
    // client writes it to.
    std::string all(const ProgramResult& result) { return result.out + result.err; }

    TempFolder folder;
    DevsimProcess sim{kTestConfig};
};

TEST_F(Fault, SnmpSilentDropsTheRequestsUntilCleared) {
    sim.command("fault 1 snmp-silent");
    const ProgramResult silent = getNext("1", kValueColumn, kQuick);
    EXPECT_NE(silent.exitCode, 0);
    EXPECT_NE(silent.err.find("Timeout"), std::string::npos) << all(silent);
    // The other devices still answer.
    EXPECT_EQ(snmp(folder, "snmpgetnext", "1", sim.device(2).snmpTarget(), {kValueColumn}, kQuick).exitCode, 0);
    sim.command("fault 1 clear");
    // The same request that timed out now succeeds, which ties the timeout to the fault.
    EXPECT_EQ(getNext("1", kValueColumn, kQuick).exitCode, 0);
}

TEST_F(Fault, SnmpSilentForOneColumnLosesTheWalkThere) {
    sim.command("fault 1 snmp-silent oid=.1.3.6.1.4.1.21796.3.3.3.1.9");
    EXPECT_EQ(getNext("1", kValueColumn, kQuick).exitCode, 0);
    EXPECT_NE(getNext("1", ".1.3.6.1.4.1.21796.3.3.3.1.9", kQuick).exitCode, 0);
}

TEST_F(Fault, SnmpDelayAnswersLate) {
    sim.command("fault 1 snmp-delay ms=1500");
    EXPECT_NE(getNext("2c", kValueColumn, kQuick).exitCode, 0);  // gives up before the answer
    // The answer comes after 1.5 seconds: too late for the 0.4 seconds above, well within the 8
    // seconds here.
    const ProgramResult patient = getNext("2c", kValueColumn, {"-t", "8", "-r", "0"});
    EXPECT_EQ(objectLines(patient.out), std::vector<std::string>{kValueColumn + ".1 = INTEGER: 215"}) << all(patient);
}

TEST_F(Fault, SnmpErrorStatus) {
    struct Case {
        const char* fault;
        const char* reason;
    };
    // The numbers are SNMP error statuses: 2 is noSuchName and 3 is badValue. Without a status=
    // word the fault answers genErr, which the client prints as genError.
    const Case cases[] = {{"snmp-error", "(genError)"}, {"snmp-error status=2", "(noSuchName)"},
                          {"snmp-error status=3", "(badValue)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        sim.command(std::string("fault 1 ") + c.fault);
        for (const std::string version : {"1", "2c"}) {
            const ProgramResult result = getNext(version, kValueColumn);
            EXPECT_NE(all(result).find(c.reason), std::string::npos) << all(result);
            // An error answer repeats the asked identifier, and the client must not print that as
            // an object.
            EXPECT_TRUE(objectLines(result.out).empty());
        }
        // Otherwise this fault would still be on when the next case adds its own.
        sim.command("fault 1 clear");
    }
}

TEST_F(Fault, SnmpErrorForOneColumnLeavesTheOthers) {
    sim.command("fault 1 snmp-error oid=.1.3.6.1.4.1.21796.3.3.3.1.9");
    const ProgramResult broken = snmp(folder, "snmpwalk", "2c", sim.device(1).snmpTarget(), {".1.3.6.1.4.1.21796.3.3.3.1.9"});
    EXPECT_NE(all(broken).find("(genError)"), std::string::npos) << all(broken);
    // The walk asks for the column, row 1 and row 3. The last answer lies in column 8, outside the
    // walk, so the client stops with two rows and never asks in the broken column 9.
    const ProgramResult fine = snmp(folder, "snmpwalk", "2c", sim.device(1).snmpTarget(), {kValueColumn});
    EXPECT_EQ(objectLines(fine.out).size(), 2u) << all(fine);
}

TEST_F(Fault, SnmpEndOfViewAtTheEndOfAColumn) {
    // Row 3 is the column's last row: without the fault the next object is the next column's.
    EXPECT_EQ(objectLines(getNext("2c", kValueColumn + ".3").out),
              std::vector<std::string>{".1.3.6.1.4.1.21796.3.3.3.1.8.1 = INTEGER: 1"});
    sim.command("fault 1 snmp-end-of-view");
    // Version 2c marks the end in the value, beside the asked identifier, while version 1 can only
    // fail the request with noSuchName.
    const ProgramResult v2 = getNext("2c", kValueColumn + ".3");
    EXPECT_NE(v2.out.find(kValueColumn + ".3 = No more variables left in this MIB View"), std::string::npos) << all(v2);
    const ProgramResult v1 = getNext("1", kValueColumn + ".3");
    EXPECT_NE(all(v1).find("(noSuchName)"), std::string::npos) << all(v1);
    // Inside the column the answers go on as before.
    EXPECT_EQ(objectLines(getNext("2c", kValueColumn + ".1").out),
              std::vector<std::string>{kValueColumn + ".3 = INTEGER: 555"});
}

TEST_F(Fault, SnmpStuckRepeatsTheIdentifier) {
    sim.command("fault 1 snmp-stuck");
    EXPECT_EQ(objectLines(getNext("1", kValueColumn + ".1").out),
              std::vector<std::string>{kValueColumn + ".1 = INTEGER: 215"});
    // The walk gets row 1, asks for what follows it and gets row 1 again. It ends only because
    // snmpwalk itself checks that identifiers increase; a client without that check would go round
    // for ever.
    const ProgramResult walk = snmp(folder, "snmpwalk", "2c", sim.device(1).snmpTarget(), {kValueColumn});
    EXPECT_NE(walk.err.find("OID not increasing"), std::string::npos) << all(walk);
}

TEST_F(Fault, SnmpHugeRowIndex) {
    // This row is 2 to the power of 31, one more than a signed 32-bit integer holds, so it also
    // shows that the index is carried as unsigned from the command to the client's output.
    sim.command("fault 1 snmp-huge-row row=2147483648");
    const ProgramResult walk = snmp(folder, "snmpwalk", "1", sim.device(1).snmpTarget(), {kValueColumn});
    // The extra row follows the real rows 1 and 3 and repeats the value of row 1. Comparing the
    // full list also proves that the walk ends after it.
    EXPECT_EQ(objectLines(walk.out), (std::vector<std::string>{kValueColumn + ".1 = INTEGER: 215",
                                                               kValueColumn + ".3 = INTEGER: 555",
                                                               kValueColumn + ".2147483648 = INTEGER: 215"}));
    const ProgramResult outputs = snmp(folder, "snmpwalk", "1", sim.device(1).snmpTarget(), {".1.3.6.1.4.1.21796.3.3.2.1.3"});
    EXPECT_EQ(objectLines(outputs.out).back(), ".1.3.6.1.4.1.21796.3.3.2.1.3.2147483648 = STRING: \"Siren\"");
}

TEST_F(Fault, HttpSilentHoldsTheConnection) {
    sim.command("fault 1 http-silent");
    // The time limit is what ends this call, since the simulator holds the connection without
    // answering.
    const ProgramResult result = curl({"--max-time", "1", sim.device(1).url("/values.xml")});
    EXPECT_EQ(result.exitCode, 28) << result.err;  // curl: operation timed out
}

TEST_F(Fault, HttpDelayAnswersLate) {
    sim.command("fault 1 http-delay ms=1500");
    EXPECT_EQ(curl({"--max-time", "0.5", sim.device(1).url("/values.xml")}).exitCode, 28);
    const ProgramResult patient = curl({"--max-time", "10", sim.device(1).url("/values.xml")});
    EXPECT_EQ(patient.exitCode, 0) << patient.err;
    EXPECT_EQ(xmllint({"--noout"}, patient.out).exitCode, 0);
}

TEST_F(Fault, HttpSplitAndKeptOpenAnswersStillArriveWhole) {
    // Pieces of 3 bytes 5 ms apart, then the connection left open: a client that reads by the
    // length still gets the whole document.
    sim.command("fault 1 http-split bytes=3 ms=5 path=/values.xml");
    // Both faults act on the same path at once. A client that waited for the connection to close
    // would hit the 10-second limit and exit with 28, so the exit code 0 below is the real check.
    sim.command("fault 1 http-keep-open path=/values.xml");
    const ProgramResult values = curl({"--max-time", "10", sim.device(1).url("/values.xml")});
    EXPECT_EQ(values.exitCode, 0) << values.err;
    EXPECT_EQ(xmllint({"--noout"}, values.out).exitCode, 0) << values.out;
}

TEST_F(Fault, HttpStatus) {
    sim.command("fault 1 http-status code=503 path=/setup.xml");
    // The body is thrown away and only the status code is written to standard output, so the
    // result compares directly with "503".
    const auto status = [&](const std::string& path) {
        return curl({"--output", "/dev/null", "--write-out", "%{http_code}", sim.device(1).url(path)}).out;
    };
    EXPECT_EQ(status("/setup.xml"), "503");
    EXPECT_EQ(status("/values.xml"), "200");
    // Without a path= word the fault covers every document, so /values.xml, which answered 200 a
    // moment ago, now gives 404.
    sim.command("fault 1 http-status code=404");
    EXPECT_EQ(status("/values.xml"), "404");
}

TEST_F(Fault, HttpDocumentThatIsNotXml) {
    sim.command("fault 1 http-not-xml path=/values.xml");
    const ProgramResult values = curl({sim.device(1).url("/values.xml")});
    // The transfer itself succeeds; only the content is broken, which is why xmllint has to judge
    // it.
    EXPECT_EQ(values.exitCode, 0);
    EXPECT_NE(xmllint({"--noout"}, values.out).exitCode, 0) << values.out;
    EXPECT_EQ(xmllint({"--noout"}, curl({sim.device(1).url("/setup.xml")}).out).exitCode, 0);
}

TEST(FaultSwitches, FromTheCommandLineAndForAllDevices) {
    TempFolder folder;
    // The command line names a device by its address, here that of device 2, or all of them.
    // Device 2 therefore has both faults.
    DevsimProcess sim(kTestConfig, {"--fault", "127.0.0.3 snmp-silent", "--fault", "all http-status code=500"});
    EXPECT_NE(snmp(folder, "snmpget", "1", sim.device(2).snmpTarget(), {".1.3.6.1.2.1.1.5.0"}, kQuick).exitCode, 0);
    EXPECT_EQ(snmp(folder, "snmpget", "1", sim.device(1).snmpTarget(), {".1.3.6.1.2.1.1.5.0"}, kQuick).exitCode, 0);
    // Device 2 is included: its silence concerns SNMP only, so over HTTP it answers 500 like the
    // others.
    for (const DevsimDevice& device : sim.devices()) {
        EXPECT_EQ(curl({"--output", "/dev/null", "--write-out", "%{http_code}", device.url("/values.xml")}).out, "500");
    }
    // The faults are listed in the order given, in the words of the command but without the
    // device.
    EXPECT_NE(sim.command("show 2").find("\"faults\":[\"snmp-silent\",\"http-status code=500\"]"), std::string::npos);
    // Clearing over the control channel also removes faults that came from the command line.
    sim.command("fault all clear");
    EXPECT_EQ(snmp(folder, "snmpget", "1", sim.device(2).snmpTarget(), {".1.3.6.1.2.1.1.5.0"}, kQuick).exitCode, 0);
}

}  // namespace
}  // namespace devsim::testing
