// Whole walks and merges against the device simulator (three families, rows with gaps, the
// fault switches) and against net-snmp's own agent serving a Halcyr table. The expected device
// model is written out here from the devices' configuration, by the rules of the walk and the
// merge: tenths divided by ten, -999.9 for state 0, the Vessik units and limits.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/SnmpMerge.h"
#include "core/tests/SnmpWalkSupport.h"
#include "platform/net/testing/LoopbackPorts.h"
#include "platform/runtime/tests/TempFolder.h"
#include "platform/win/AdvanceAndPump.h"
#include "tools/devsim/testing/DevsimProcess.h"

namespace lantrix {
namespace {

using namespace std::chrono_literals;

// Halcyr: a gap at sensor row 3, a sensor without a valid reading, a pulse sensor, a gap at
// input row 2. Tarvos: a sensor without a valid reading, a gap at input row 2, every alarm mode.
// Vessik: four units.
constexpr const char* kDevices = R"json({ "devices": [
  { "family": "Halcyr", "model": 10, "mac": "02:4F:53:00:00:02", "name": "Server room", "address": "127.0.0.2",
    "sensors": [
      { "row": 1, "id": 1, "name": "Temperature", "unit": "celsius", "value": 22.5, "min": 15, "max": 30 },
      { "row": 2, "id": 2, "name": "Humidity", "unit": "percent", "value": 45, "min": 20, "max": 70 },
      { "row": 4, "id": 4, "name": "Supply voltage", "unit": "volt", "value": 230, "min": 207, "max": 253, "state": "invalid" },
      { "row": 5, "id": 7, "name": "Water meter", "unit": "pulse", "value": 12, "min": 0, "max": 100 } ],
    "inputs": [ { "row": 1, "name": "Door", "state": "on", "alarm": "when-on" },
                { "row": 3, "name": "Smoke detector", "state": "off", "alarm": "when-off" } ],
    "outputs": [ { "row": 1, "name": "Siren", "state": "off" },
                 { "row": 2, "name": "Door lock", "state": "on", "locked": true } ] },
  { "family": "Tarvos", "model": 2, "mac": "02:4F:53:00:00:03", "name": "Cold store", "address": "127.0.0.3",
    "sensors": [
      { "row": 1, "id": 1, "name": "Freezer", "unit": "celsius", "value": -18.5, "min": -25, "max": -15 },
      { "row": 2, "id": 2, "name": "Room", "unit": "celsius", "value": 4, "min": 0, "max": 8, "state": "invalid" } ],
    "inputs": [ { "row": 1, "name": "Compressor fault", "state": "off", "alarm": "when-on" },
                { "row": 3, "name": "Door", "state": "on", "alarm": "when-off" },
                { "row": 4, "name": "Power", "state": "on", "alarm": "none" } ],
    "outputs": [ { "row": 1, "name": "Alarm light", "state": "off" },
                 { "row": 2, "name": "Defrost", "state": "on", "locked": true } ] },
  { "family": "Vessik", "model": 33, "mac": "02:4F:53:00:00:04", "name": "Greenhouse", "address": "127.0.0.4",
    "sensors": [
      { "row": 1, "id": 1, "name": "Air temperature", "unit": "celsius", "value": 21.5, "min": 10, "max": 35 },
      { "row": 2, "id": 2, "name": "Air humidity", "unit": "percent", "value": 60, "min": 30, "max": 90 },
      { "row": 3, "id": 3, "name": "Soil", "unit": "fahrenheit", "value": 64.4, "min": 41, "max": 86 },
      { "row": 4, "id": 4, "name": "Light", "unit": "volt", "value": 3.3, "min": 0, "max": 5 } ] }
] })json";

std::string number(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// One line per position: "ID|Nome|Estado|Unidade|Valor|Max|Min" and "ID|Nome|Valor|Alarme|Bloqueado".
std::vector<std::string> lines(const OneBasedList<tSensor>& sensors) {
    std::vector<std::string> out;
    // Blank positions get a line too: four empty texts and three zeros, "||||0|0|0". A gap thus
    // shows in the comparison and later rows keep their place.
    for (const tSensor& s : sensors)
        out.push_back(s.ID + "|" + s.Nome + "|" + s.Estado + "|" + s.Unidade + "|" + number(s.Valor) + "|" +
                      number(s.Max) + "|" + number(s.Min));
    return out;
}
std::vector<std::string> lines(const OneBasedList<tEntradaSaida>& items) {
    std::vector<std::string> out;
    // A blank input or output has two empty texts and three zeros, "||0|0|0".
    for (const tEntradaSaida& e : items)
        out.push_back(e.ID + "|" + e.Nome + "|" + std::to_string(e.Valor) + "|" + std::to_string(e.Alarme) + "|" +
                      std::to_string(e.Bloqueado));
    return out;
}

// An empty vector means a list without positions, which is not the same as a list of blank lines.
struct ExpectedDevice {
    std::vector<std::string> sensors, inputs, outputs;
};

// The place in each list is the table row, not the ID: the water meter is in row 5 with ID 7,
// after the blank row 3. Max stands before Min, so limits of 15 to 30 read "30|15". Alarm
// "when-on" is 2 and "when-off" 1; the last field is 1 only for the locked output.
const ExpectedDevice kHalcyr{
    {"1|Temperature|1|0|22.5|30|15", "2|Humidity|1|3|45|70|20", "||||0|0|0", "4|Supply voltage|0|4|-999.9|253|207",
     "7|Water meter|1|7|12|100|0"},
    {"1|Door|1|2|0", "||0|0|0", "3|Smoke detector|0|1|0"},
    {"1|Siren|0|0|0", "2|Door lock|1|0|1"}};
// The invalid sensor "Room" loses only its value: state 0 gives -999.9, while its limits 8 and 0
// stay.
const ExpectedDevice kTarvos{
    {"1|Freezer|1|0|-18.5|-15|-25", "2|Room|0|0|-999.9|8|0"},
    // Tarvos alarm codes: 2 when on, 0 when off, 1 none; read as 2, 1 and 0.
    {"1|Compressor fault|0|2|0", "||0|0|0", "3|Door|1|1|0", "4|Power|1|0|0"},
    {"1|Alarm light|0|0|0", "2|Defrost|1|0|1"}};
// The limits configured in the simulator do not arrive here: "Air temperature" is set to 10 and 35
// but is expected with 999.9 and -999.9, because SetUp enters limits for sensor ID 2 alone.
const ExpectedDevice kVessik{
    // Units 1 Celsius, 4 percent, 2 Fahrenheit and 0 (volt: none) become 0, 3, 1 and 6; the
    // limits come from the limits table (humidity only), else 999.9 and -999.9.
    {"1|Air temperature|1|0|21.5|999.9|-999.9", "2|Air humidity|1|3|60|90|30", "3|Soil|1|1|64.4|999.9|-999.9",
     "4|Light|1|6|3.3|999.9|-999.9"},
    {},
    {}};

// Runs a real walk over UDP and then the merge. The walk fills the reading buffers, the merge
// carries them into gDevices, and expectModel compares that entry with the written expectation.
// One number names a device everywhere: in the simulator, as position in gDevices and as control
// index, so the devices must be added in the simulator's order.
class SnmpDevsimTest : public testing::WalkTest {
protected:
    void SetUp() override {
        WalkTest::SetUp();
        control->setRequestPort(std::to_string(sim.snmpPort()));
        // Adding in the order of sim.devices() makes the first device position 1 of gDevices; the
        // tests index the list by that number.
        for (const auto& device : sim.devices()) {
            AdicionarNovoDispositivo(device.address, device.mac, device.httpPort, "", "",
                                     static_cast<std::int16_t>(device.model), "Device " + std::to_string(device.number),
                                     "", false, true, 0, 0, false, true);
        }
        // The fields are MAC, sensor ID, Max and Min. MAC and ID must match the third device's
        // humidity sensor, or its expected "90|30" would turn into the default limits.
        gMaxMinVessik.grow() = {"02:4F:53:00:00:04", "2", 90, 30};
    }

    // A family that is neither Halcyr nor Tarvos counts as Vessik, so a new family in kDevices
    // needs its own branch here.
    static std::int32_t familyOf(const devsim::testing::DevsimDevice& device) {
        return device.family == "Halcyr" ? hwHalcyr : device.family == "Tarvos" ? hwTarvos : hwVessik;
    }

    // What the poll scheduler does for one device: the walk, then the family's merge. With
    // `unanswered`, the walk comes to that column and gets no answer there: the test then lets
    // the fail-safe's 15 s pass.
    void walkAndMerge(int number, const std::string& unanswered = {}) {
        const auto& device = sim.device(number);
        startWalk(familyOf(device), device.address);
        if (!unanswered.empty()) {
            // The columns before the silent one need real answers, so this waits in real time. The
            // second condition stops the wait if the walk ends too early, and the check below then
            // reports it.
            ASSERT_TRUE(testing::pumpUntilReal([&] { return gstrOIDEmLeitura == unanswered || walksEnded > 0; }));
            EXPECT_EQ(walksEnded, 0);
            // One fail-safe interval is enough to end the whole walk, not just the column, since
            // nothing more is advanced before the end is awaited.
            platform::advanceAndPump(kIntervaloFailSafe);
        }
        // A failed ASSERT leaves only this helper: the merge is skipped, but the calling test goes
        // on with its own checks.
        ASSERT_TRUE(pumpUntilWalkEnds());
        merge(number);
    }

    void merge(int number) {
        const auto c = static_cast<std::int16_t>(number);  // the device's control index
        switch (familyOf(sim.device(number))) {
            case hwHalcyr:
                ActualizarGDevices_Halcyr(c);
                break;
            case hwTarvos:
                ActualizarGDevices_Tarvos(c);
                break;
            default:
                ActualizarGDevices_Vessik(c);
                break;
        }
    }

    // The three lists are checked with EXPECT, so a difference in the sensors does not hide one in
    // the inputs or outputs.
    static void expectModel(const tDispositivo& device, const ExpectedDevice& expected) {
        EXPECT_EQ(lines(device.Sensores), expected.sensors);
        EXPECT_EQ(lines(device.Entradas), expected.inputs);
        EXPECT_EQ(lines(device.Saidas), expected.outputs);
    }

    // As a member, the simulator is running before SetUp asks for its port. Each test has its own,
    // so a fault switched on in one does not reach the next.
    devsim::testing::DevsimProcess sim{kDevices};
};

TEST_F(SnmpDevsimTest, EachFamilyIsReadAndMergedAsItsTablesSay) {
    struct Case {
        int device;
        const ExpectedDevice* expected;
        int requests;  // per column: its rows and one more
        std::string display;
    };
    // Halcyr has seven sensor columns and three each for inputs and outputs: 7 * 5 + 3 * 3 + 3 * 3
    // = 53 answers. Tarvos gives 21 + 12 + 9 = 42. Vessik has five sensor columns without limits
    // and no other tables, 25 answers, and its control is refilled by the Halcyr procedure.
    const std::vector<Case> cases = {
        {1, &kHalcyr, 7 * (4 + 1) + 3 * (2 + 1) + 3 * (2 + 1), "Halcyr 1 1 02:4F:53:00:00:02"},
        {2, &kTarvos, 7 * (2 + 1) + 3 * (3 + 1) + 3 * (2 + 1), "Tarvos 2 2 02:4F:53:00:00:03"},
        {3, &kVessik, 5 * (4 + 1), "Halcyr 3 3 02:4F:53:00:00:04"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(sim.device(c.device).family);
        // Feeds and displays pile up over the cases and are cleared here; walksEnded and answers
        // are expected per walk without being reset in this loop.
        graphFeeds.clear();
        displays.clear();
        walkAndMerge(c.device);
        EXPECT_EQ(walksEnded, 1);
        EXPECT_EQ(answers, c.requests);
        expectModel(gDevices[static_cast<std::size_t>(c.device)], *c.expected);
        EXPECT_EQ(displays, std::vector<std::string>{c.display});
        // Blank positions are fed as well: Halcyr gives 5 + 3 + 2 = 10 feeds, its two gaps
        // included.
        EXPECT_EQ(graphFeeds.size(), c.expected->sensors.size() + c.expected->inputs.size() + c.expected->outputs.size());
    }
    EXPECT_EQ(gDevices[1].Sensores[5].Unidade, "7");
    // Only the feeds of the last case are left, the four Vessik sensors.
    EXPECT_EQ(graphFeeds.size(), 4u);
}

TEST_F(SnmpDevsimTest, ThePulseSensorIsFedToTheGraphsAsAnInput) {
    walkAndMerge(1);
    ASSERT_EQ(graphFeeds.size(), 5u + 3u + 2u);
    // Feeds come in the order sensors, inputs, outputs, with kinds 0, 1 and 2. Index 4 is the
    // sensor in row 5, whose unit 7 makes it kind 1; index 5 is the first input and index 5 + 3 =
    // 8 the first output.
    EXPECT_EQ(graphFeeds[0], "1 kind 0 22.500000");
    EXPECT_EQ(graphFeeds[4], "7 kind 1 12.000000");
    EXPECT_EQ(graphFeeds[5], "1 kind 1 1.000000");
    EXPECT_EQ(graphFeeds[8], "1 kind 2 0.000000");
}

TEST_F(SnmpDevsimTest, VersionTwoReadsTheSame) {
    control->setVersion(platform::SnmpC::snmpVersion2c);
    walkAndMerge(1);
    expectModel(gDevices[1], kHalcyr);
}

TEST_F(SnmpDevsimTest, AColumnWithAnErrorStatusIsLeftBlankAndTheOthersAreRead) {
    // This is the sensors' name column. The other six sensor columns must still fill the same
    // rows, so only Nome is empty in the expected lines.
    sim.command("fault 1 snmp-error oid=.1.3.6.1.4.1.21796.3.3.3.1.2");
    walkAndMerge(1);
    ExpectedDevice expected = kHalcyr;
    expected.sensors = {"1||1|0|22.5|30|15", "2||1|3|45|70|20", "||||0|0|0", "4||0|4|-999.9|253|207",
                        "7||1|7|12|100|0"};
    expectModel(gDevices[1], expected);
    // The failing column costs one answer instead of five, hence the 4 taken off: 35 - 4 + 9 + 9 =
    // 49.
    EXPECT_EQ(answers, 7 * (4 + 1) - 4 + 3 * 3 + 3 * 3);
}

TEST_F(SnmpDevsimTest, EndOfViewEndsEachColumnInBothVersions) {
    sim.command("fault 1 snmp-end-of-view");
    // The protocol versions mark the end differently: version 1 with the error status noSuchName,
    // version 2c with an endOfMibView value and no error. Both must end the column without losing
    // a row.
    for (const auto version : {platform::SnmpC::snmpVersion1, platform::SnmpC::snmpVersion2c}) {
        SCOPED_TRACE(version);
        control->setVersion(version);
        walkAndMerge(1);
        expectModel(gDevices[1], kHalcyr);
    }
}

TEST_F(SnmpDevsimTest, AnAgentThatRepeatsTheIdentifierEndsEachColumnAfterOneRow) {
    sim.command("fault 2 snmp-stuck");
    walkAndMerge(2);
    // Each of the 7 + 3 + 3 columns takes two answers: its first row and the repeat that ends it.
    EXPECT_EQ(answers, 13 * 2);
    expectModel(gDevices[2], {{kTarvos.sensors[0]}, {kTarvos.inputs[0]}, {kTarvos.outputs[0]}});
}

TEST_F(SnmpDevsimTest, AHugeRowIndexIsIgnored) {
    sim.command("fault 1 snmp-huge-row");
    walkAndMerge(1);
    // The extra row is answered and counted once in every column, so each has one answer more than
    // usual: 42 + 12 + 12 = 66. It must not lengthen the lists, which keep 5, 3 and 2 positions.
    EXPECT_EQ(answers, 7 * (5 + 1) + 3 * (3 + 1) + 3 * (3 + 1));
    expectModel(gDevices[1], kHalcyr);
}

TEST_F(SnmpDevsimTest, ASilentDeviceEndsAfterTheFailSafeWithNothing) {
    sim.command("fault 3 snmp-silent");
    // This is the first column the walk asks for, so not a single answer arrives.
    walkAndMerge(3, ".1.3.6.1.4.1.21796.4.1.3.1.8");
    EXPECT_EQ(answers, 0);
    expectModel(gDevices[3], {{}, {}, {}});
    // The control is refilled even though the merge has emptied the lists; only the graphs get
    // nothing.
    EXPECT_EQ(displays, std::vector<std::string>{"Halcyr 3 3 02:4F:53:00:00:04"});
    EXPECT_TRUE(graphFeeds.empty());
}

TEST_F(SnmpDevsimTest, ADeviceThatFallsSilentIsMergedAsFarAsItWasRead) {
    // ID, Nome, Estado and Unidade are read; the value column is never answered.
    sim.command("fault 1 snmp-silent oid=.1.3.6.1.4.1.21796.3.3.3.1.6");
    walkAndMerge(1, ".1.3.6.1.4.1.21796.3.3.3.1.6");
    // Four columns were read in full, each with four rows and the answer that ends it.
    EXPECT_EQ(answers, 4 * 5);
    // The inputs and outputs stay empty because the walk never reached their tables. Among the
    // sensors, row 4 gets -999.9 from its state alone; the others show the 0 of an unread value,
    // and all limits are 0.
    ExpectedDevice expected;
    expected.sensors = {"1|Temperature|1|0|0|0|0", "2|Humidity|1|3|0|0|0", "||||0|0|0", "4|Supply voltage|0|4|-999.9|0|0",
                        "7|Water meter|1|7|0|0|0"};
    expectModel(gDevices[1], expected);
}

TEST_F(SnmpDevsimTest, ALateAnswerAfterTheFailSafeIsIgnored) {
    const std::string state = ".1.3.6.1.4.1.21796.3.4.3.1.4";
    // The delay runs in real time while the fail-safe runs on the advanced clock, so the walk has
    // ended before this answer arrives.
    sim.command("fault 2 snmp-delay ms=1000 oid=" + state);
    walkAndMerge(2, state);
    const int answersBefore = answers;
    const double sentBefore = control->TotalSentBytes();
    ASSERT_TRUE(testing::pumpUntilReal([&] { return answers > answersBefore; }, 5s)) << "the late answer comes";
    // Pumping on after the late answer gives a wrongly sent follow-up request time to show in the
    // byte count.
    testing::pumpAWhile();
    EXPECT_EQ(walksEnded, 1);
    EXPECT_EQ(control->TotalSentBytes(), sentBefore) << "and asks for nothing";
    // The late answer was counted but not stored: the buffer still has no state for row 1.
    EXPECT_EQ(gLeituraSensores[1].Estado, "");
    // Tarvos: the unread state ends the merge at the first sensor, after its Nome and ID; the
    // inputs and outputs keep what they held, and the control is not refilled.
    EXPECT_EQ(lines(gDevices[2].Sensores), (std::vector<std::string>{"1|Freezer|||0|0|0", "||||0|0|0"}));
    // The entry was new, so the untouched input list is still empty.
    EXPECT_TRUE(gDevices[2].Entradas.holdsNothing());
    EXPECT_TRUE(displays.empty());
}

// The same Halcyr table served by net-snmp's snmpd, from `override` lines of the test's own
// configuration, on a reserved loopback port.
class SnmpdPeer {
public:
    explicit SnmpdPeer(const std::vector<std::string>& overrides) {
        std::ofstream conf(folder_.file("snmpd.conf"));
        conf << "agentaddress udp:127.0.0.1:" << port_.port() << "\n"
             << "rocommunity public 127.0.0.1\n";
        for (const std::string& line : overrides) conf << "override " << line << "\n";
        // Closing flushes the file; snmpd reads it as soon as it starts.
        conf.close();
        // -C with -c makes snmpd read this configuration alone, -f keeps it in the foreground as a
        // child of the test, and -Lo sends its log to standard output, where the start is awaited.
        // With -m "" no MIB is loaded, so the override lines must use numeric identifiers.
        process_ = std::make_unique<devsim::testing::ChildProcess>(
            std::vector<std::string>{"/usr/sbin/snmpd", "-C", "-c", folder_.file("snmpd.conf"), "-f", "-Lo", "-M",
                                     folder_.path().string(), "-m", "", "-p", folder_.file("snmpd.pid")},
            std::vector<std::string>{"SNMP_PERSISTENT_DIR=" + folder_.path().string()});
        // Requests sent before the agent listens would go unanswered, so the constructor returns
        // only after the start line or throws after 20 s.
        if (!process_->readUntil("NET-SNMP version", 20s)) throw std::runtime_error("snmpd did not start");
    }

    std::uint16_t port() const { return port_.port(); }

private:
    // Members are destroyed in reverse order: the process goes first, then the port reservation
    // and the folder it uses. Keep process_ last.
    platform::testing::TempFolder folder_;
    const platform::testing::ReservedPort port_{SOCK_DGRAM};
    std::unique_ptr<devsim::testing::ChildProcess> process_;
};

TEST_F(SnmpDevsimTest, NetSnmpsAgentServingTheSameTableGivesTheSameModel) {
    walkAndMerge(1);
    // This has to be a copy, because the second walk is merged into the same entry.
    const tDispositivo fromDevsim = gDevices[1];

    // The Halcyr device's objects as devsim's tables hold them.
    const std::string h = ".1.3.6.1.4.1.21796.3.3.";
    std::vector<std::string> overrides = {h + "70.1.0 octet_str \"02:4F:53:00:00:02\""};
    // Builds the rows of one sensor. The limits are in a table of their own under 99.1.2 but use
    // the same row number. Value and limits are given in tenths, as the merge expects them: 225
    // for 22.5.
    const auto sensor = [&](int row, int id, const char* name, int state, int value, int unit, int min, int max) {
        // The trailing blank separates the identifier from the type in the override line.
        const std::string r = "." + std::to_string(row) + " ";
        overrides.push_back(h + "3.1.2" + r + "octet_str \"" + name + "\"");
        overrides.push_back(h + "3.1.4" + r + "integer " + std::to_string(state));
        overrides.push_back(h + "3.1.6" + r + "integer " + std::to_string(value));
        overrides.push_back(h + "3.1.8" + r + "integer " + std::to_string(id));
        overrides.push_back(h + "3.1.9" + r + "integer " + std::to_string(unit));
        overrides.push_back(h + "99.1.2.1.6" + r + "integer " + std::to_string(min));
        overrides.push_back(h + "99.1.2.1.7" + r + "integer " + std::to_string(max));
    };
    sensor(1, 1, "Temperature", 1, 225, 0, 150, 300);
    sensor(2, 2, "Humidity", 1, 450, 3, 200, 700);
    // The agent serves a plausible 2300 with state 0, so the expected -999.9 can come only from
    // the state.
    sensor(4, 4, "Supply voltage", 0, 2300, 4, 2070, 2530);
    sensor(5, 7, "Water meter", 1, 120, 7, 0, 1000);
    // Inputs and outputs share the state and name columns; the last column is the alarm (.1.4) for
    // table 1 and the lock (.1.5) for table 2.
    const auto binary = [&](const char* table, int row, int state, const char* name, const char* lastColumn, int last) {
        const std::string r = "." + std::to_string(row) + " ";
        overrides.push_back(h + table + ".1.2" + r + "integer " + std::to_string(state));
        overrides.push_back(h + table + ".1.3" + r + "octet_str \"" + name + "\"");
        overrides.push_back(h + table + lastColumn + r + "integer " + std::to_string(last));
    };
    binary("1", 1, 1, "Door", ".1.4", 2);
    binary("1", 3, 0, "Smoke detector", ".1.4", 1);
    binary("2", 1, 0, "Siren", ".1.5", 0);
    binary("2", 2, 1, "Door lock", ".1.5", 1);

    SnmpdPeer snmpd(overrides);
    // The control is inactive while its port changes and is then activated again for the new peer.
    control->setActive(false);
    control->setRequestPort(std::to_string(snmpd.port()));
    control->setActive(true);
    gDevices[1].IP = "127.0.0.1";
    startWalk(hwHalcyr, "127.0.0.1");
    ASSERT_TRUE(pumpUntilWalkEnds());
    ActualizarGDevices_Halcyr(1);
    expectModel(gDevices[1], kHalcyr);
    EXPECT_EQ(lines(gDevices[1].Sensores), lines(fromDevsim.Sensores));
    EXPECT_EQ(lines(gDevices[1].Entradas), lines(fromDevsim.Entradas));
    EXPECT_EQ(lines(gDevices[1].Saidas), lines(fromDevsim.Saidas));
}

}  // namespace
}  // namespace lantrix
