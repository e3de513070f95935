// Posted setup documents that change a device: sensor names, ranges and calibrations by ID, or by
// position on old firmware; input and output names; the temperature range entry; the bodies the
// device keeps; and what setup.xml shows afterwards.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "tools/devsim/DeviceState.h"
#include "tools/devsim/XmlDocuments.h"
#include "tools/devsim/testing/DevsimProcess.h"
#include "tools/devsim/tests/TestConfig.h"
#include "tools/devsim/tests/TestTools.h"

namespace devsim::testing {
namespace {

// Two sensors with a gap between their rows, two inputs and two outputs.
Device bench() {
    Device device;
    device.name = "Bench";
    // Row 3 is the second sensor, so its row, its position (2) and its ID (102) all differ, and a
    // lookup by the wrong one changes the wrong sensor or none.
    device.sensors[1] = Sensor{.id = 101, .name = "Air", .min = 10, .max = 30};
    device.sensors[3] = Sensor{.id = 102, .name = "Humidity", .min = 20, .max = 80};
    device.inputs[1] = Input{.name = "Door"};
    device.inputs[2] = Input{.name = "Window"};
    // Output IDs in the posted entries are 150 plus the row: 154 is the fan in row 4, which is at
    // position 2.
    device.outputs[1] = Output{.name = "Siren"};
    device.outputs[4] = Output{.name = "Fan"};
    return device;
}

// A document without its line breaks (the simulator writes each element on a line).
std::string compact(std::string document) {
    // Adjacent tags then touch, so a search text can span several elements. Line breaks inside a
    // value would go as well.
    std::erase(document, '\n');
    return document;
}

// The fields go in unescaped, so a caller writes entities such as &amp; itself.
std::string entry(const std::string& section, const std::string& fields) {
    return "<Root><" + section + "><Entry>" + fields + "</Entry></" + section + "></Root>";
}

TEST(SetupChanges, EntriesNameTheirItemsByIdOrOnOldFirmwareByPosition) {
    // The defaults are what bench() sets, so a field that a case leaves out is checked to be
    // unchanged. The cases fill the fields by place, so one that changes a late field has to
    // repeat the defaults before it.
    struct Case {
        const char* name;
        bool oldFirmware;
        std::string body;
        std::string sensor2Name = "Humidity";
        double sensor2Min = 20;
        double sensor1Calib = 0;
        std::string input2Name = "Window";
        std::string output4Name = "Fan";
    };
    // The same kind of entry is read in two ways. Idx 2 with ID 101 calibrates sensor row 1 on new
    // firmware, but on old firmware sets the minimum of row 3, the second in the list. Idx 3 is a
    // row that exists, yet with two sensors it is no position, so nothing changes.
    const Case cases[] = {
        {"a sensor's name by its id", false, entry("SenSet", "<ID>102</ID><Name>Wet &amp; dry</Name>"), "Wet & dry"},
        {"a sensor's range by its id", false, entry("SenSet", "<ID>102</ID><Min>25.5</Min><Max>70</Max>"), "Humidity", 25.5},
        {"a calibration", false, entry("SenSet", "<ID>101</ID><Calib>-1.5</Calib>"), "Humidity", 20, -1.5},
        {"an unknown id changes nothing", false, entry("SenSet", "<ID>7</ID><Name>x</Name>")},
        {"new firmware goes by the id, not the Idx", false, entry("SenSet", "<Idx>2</Idx><ID>101</ID><Calib>2</Calib>"),
         "Humidity", 20, 2},
        {"old firmware goes by the position", true, entry("SenSet", "<Idx>2</Idx><ID>101</ID><Min>5</Min>"), "Humidity", 5},
        {"old firmware without a position changes nothing", true, entry("SenSet", "<ID>102</ID><Min>5</Min>")},
        {"a position beyond the list changes nothing", true, entry("SenSet", "<Idx>3</Idx><Min>5</Min>")},
        {"an input's name", false, entry("BinaryInSet", "<ID>2</ID><Name>Back</Name>"), "Humidity", 20, 0, "Back"},
        {"an input's name on old firmware", true, entry("BinaryInSet", "<Idx>2</Idx><ID>9</ID><Name>Back</Name>"), "Humidity",
         20, 0, "Back"},
        {"an output's name", false, entry("BinaryOutSet", "<ID>154</ID><Name>Vent</Name>"), "Humidity", 20, 0, "Window",
         "Vent"},
        {"an output's name on old firmware", true, entry("BinaryOutSet", "<Idx>2</Idx><ID>151</ID><Name>Vent</Name>"),
         "Humidity", 20, 0, "Window", "Vent"},
        {"a body that is no document changes nothing", false, "<Root><SenSet>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh device, so no change carries over to the next.
        Device device = bench();
        device.oldFirmware = c.oldFirmware;
        applySetupChanges(device, c.body);
        EXPECT_EQ(device.sensors[3].name, c.sensor2Name);
        // Exact comparison works because the numbers used, such as 25.5 and -1.5, have exact
        // binary forms.
        EXPECT_EQ(device.sensors[3].min, c.sensor2Min);
        EXPECT_EQ(device.sensors[1].calib, c.sensor1Calib);
        EXPECT_EQ(device.inputs[2].name, c.input2Name);
        EXPECT_EQ(device.outputs[4].name, c.output4Name);
    }
}

TEST(SetupChanges, TheTemperatureRangeEntryAppearsInTheSetup) {
    Device device = bench();
    // The search includes the Entry tag, so an empty TempRangeSet section would pass too.
    EXPECT_EQ(compact(setupDocument(device, {})).find("<TempRangeSet><Entry>"), std::string::npos) << "none at first";
    applySetupChanges(device, entry("TempRangeSet", "<Idx>1</Idx><ID>65</ID><Min>-5</Min><Max>40</Max><Name>Room</Name>"));
    // The second post carries only a calibration and must leave the name and limits of the first
    // in place.
    applySetupChanges(device, entry("TempRangeSet", "<Idx>1</Idx><ID>65</ID><Calib>0.5</Calib>"));
    // Position 2 is not taken for this entry, although the ID is the same: the name must stay
    // Room.
    applySetupChanges(device, entry("TempRangeSet", "<Idx>2</Idx><ID>65</ID><Name>Other</Name>"));
    // Stops the test here, since the next check dereferences the optional.
    ASSERT_TRUE(device.tempRange.has_value());
    EXPECT_EQ(device.tempRange->name, "Room");
    const std::string setup = compact(setupDocument(device, {}));
    // One unbroken text checks the field order, the single decimal (-5 becomes -5.0), the merge of
    // both posts, and, by the closing tag right after the entry, that there is no second one.
    EXPECT_NE(setup.find("<TempRangeSet><Entry><ID>65</ID><Name>Room</Name><Min>-5.0</Min><Max>40.0</Max>"
                         "<Calib>0.5</Calib><Idx>1</Idx></Entry></TempRangeSet>"),
              std::string::npos)
        << setup;
}

TEST(SetupChanges, OldFirmwareNumbersItsSensorsByPosition) {
    Device device = bench();
    device.sensors[1].calib = -1.5;
    // No input or output of bench() is in row 3, so this number belongs to the humidity sensor.
    EXPECT_NE(compact(setupDocument(device, {})).find("<Idx>3</Idx>"), std::string::npos) << "the row";
    EXPECT_NE(compact(setupDocument(device, {})).find("<Calib>-1.5</Calib>"), std::string::npos);
    device.oldFirmware = true;
    const std::string values = compact(valuesDocument(device));
    // The closing SenSet tag ties the search to the last sensor entry, so the numbers of other
    // sections cannot match.
    EXPECT_EQ(values.find("<Idx>3</Idx></Entry></SenSet>"), std::string::npos);
    EXPECT_NE(values.find("<Idx>2</Idx></Entry></SenSet>"), std::string::npos) << "the position";
}

// Runs against the real process over HTTP. Device 1 is the Halcyr of kTestConfig, with sensors in
// rows 1 and 3.
TEST(SetupChanges, TheDeviceKeepsTheBodiesItWasPosted) {
    DevsimProcess sim(kTestConfig);
    const DevsimDevice& device = sim.device(1);
    EXPECT_EQ(sim.command("posts 1"), "ok []");
    // The two escapes are the UTF-8 bytes of one accented letter. The name must come back
    // unchanged through the XML and then the JSON answer.
    const std::string first = entry("SenSet", "<ID>1</ID><Name>Caf\xC3\xA9</Name>");
    const std::string second = entry("BinaryOutSet", "<ID>154</ID><Value>0</Value>");
    for (const std::string& body : {first, second}) {
        // --data-binary sends the body byte for byte, and the header replaces the form type curl
        // would otherwise announce.
        EXPECT_EQ(statusOf(device.url("/setup.xml"), {"--data-binary", body, "-H", "Content-Type: text/xml"}), "200");
    }
    // substr(3) cuts off the leading "ok " so that only the JSON is parsed.
    const auto posts = nlohmann::json::parse(sim.command("posts 1").substr(3));
    // Two plain strings in braces make a JSON array, so this also checks that the oldest post
    // comes first.
    EXPECT_EQ(posts, nlohmann::json({first, second}));
    EXPECT_EQ(nlohmann::json::parse(sim.command("show 1").substr(3))["sensors"][0]["name"], "Caf\xC3\xA9");
    EXPECT_EQ(sim.command("posts 1 clear"), "ok []");
    EXPECT_EQ(sim.command("firmware 1 old"), "ok");
    EXPECT_NE(compact(fetch(device.url("/values.xml"))).find("<Idx>2</Idx></Entry></SenSet>"), std::string::npos)
        << "its second sensor (row 3) by position";
    // command() throws when the simulator refuses, so an unknown word must not pass as a valid
    // setting.
    EXPECT_THROW(sim.command("firmware 1 ancient"), std::runtime_error);
    EXPECT_THROW(sim.command("posts 1 forget"), std::runtime_error);
}

}  // namespace
}  // namespace devsim::testing
