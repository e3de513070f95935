// Ventrel's document code against the device simulator: the documents devsim serves now read
// into records that agree with the device, every item reads as a typed record, and a change
// written, filtered and posted the library's way is taken by the device.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "deviceaccess/QvXmlPostFilter.h"
#include "deviceaccess/QvXmlSetupWriter.h"
#include "deviceaccess/XmlSensorDisplay.h"
#include "deviceaccess/XmlSensorFields.h"
#include "deviceaccess/tests/XmlTestSupport.h"
#include "tools/devsim/testing/DevsimProcess.h"

using namespace ventrel;
using namespace ventrel::testing;
using devsim::testing::DevsimProcess;
using devsim::testing::runProgram;

namespace {

std::string fetch(const std::string& url) {
    const auto result = runProgram({"curl", "--silent", "--show-error", "--max-time", "10", url});
    EXPECT_EQ(result.exitCode, 0) << url << ": " << result.err;
    return result.out;
}

std::string post(const std::string& url, const std::string& body) {
    const auto result = runProgram({"curl", "--silent", "--show-error", "--max-time", "10", "-H",
                                    "Content-Type: text/xml", "--data-binary", "@-", url},
                                   body);
    EXPECT_EQ(result.exitCode, 0) << url << ": " << result.err;
    return result.out;
}

std::uint8_t expectedFamily(const std::string& family) {
    if (family == "Halcyr") return zerakapi::FamilyFromModel("10");
    if (family == "Tarvos") return zerakapi::FamilyFromModel("2");
    return zerakapi::FamilyFromModel("33");
}

}  // namespace

TEST(DevsimDocuments, ServedDocumentsReadIntoMatchingRecords) {
    DevsimProcess sim;
    for (const auto& device : sim.devices()) {
        SCOPED_TRACE(device.url("/"));
        ASSERT_EQ(parse(40, fetch(device.url("/values.xml")), QVXML_KIND_VALUES), 0);
        const qvxml_values& v = values(40);
        EXPECT_EQ(text(v.Agent_MAC), device.mac);
        EXPECT_EQ(text(v.Agent_Model), std::to_string(device.model));

        // Every item reads, and the families agree with devsim's.
        const qvxml_values_counts counts = valuesCounts(40);
        EXPECT_GT(counts.SenSet, 0);
        zerakapi::TXmlSensorEnum item;
        zerakapi::ReadHeaderFields(v, device.address, device.httpPort, item);
        EXPECT_EQ(item.Family, expectedFamily(device.family));
        for (int i = 0; i < counts.SenSet; ++i) {
            ASSERT_TRUE(zerakapi::ReadSensorFields(v, i, item));
            EXPECT_NE(item.State, STATE_UNKNOWN_) << "sensor " << i;
            EXPECT_NE(item.Units, UNITS_UNKNOWN) << "sensor " << i;
        }
        for (int i = 0; i < counts.BinaryInSet; ++i) {
            ASSERT_TRUE(zerakapi::ReadInputFields(v, i, item));
            EXPECT_NE(item.Alarm, ALARM_UNKNOWN) << "input " << i;
        }
        for (int i = 0; i < counts.BinaryOutSet; ++i) {
            ASSERT_TRUE(zerakapi::ReadOutputFields(v, i, item));
            EXPECT_EQ(text(v.BinaryOutSet_Entry_ID[i]), std::to_string(item.Id));
        }

        ASSERT_EQ(parse(41, fetch(device.url("/setup.xml")), QVXML_KIND_SETUP), 0);
        EXPECT_EQ(text(setup(41).Agent_MAC), device.mac);
        EXPECT_EQ(text(setup(41).Network_IPAddr), device.address);
        EXPECT_EQ(setupCounts(41).SenSet, counts.SenSet);
        EXPECT_EQ(setupCounts(41).BinaryInSet, counts.BinaryInSet);
        EXPECT_EQ(setupCounts(41).BinaryOutSet, counts.BinaryOutSet);
    }
}

// The setup of the first device with its first output switched on, written by the setup
// writer and rewritten by the POST filter, as qvxml_send_setup posts it.
TEST(DevsimDocuments, AWrittenAndFilteredSetupSwitchesAnOutput) {
    DevsimProcess sim;
    const auto& halcyr = sim.device(1);
    ASSERT_EQ(parse(42, fetch(halcyr.url("/setup.xml")), QVXML_KIND_SETUP), 0);
    auto record = std::make_unique<qvxml_setup>(setup(42));
    const qvxml_setup_counts counts = setupCounts(42);
    ASSERT_GE(counts.BinaryOutSet, 1);
    ASSERT_EQ(text(record->BinaryOutSet_Entry_Value[0]), "0");
    setText(record->BinaryOutSet_Entry_Value[0], "1");

    std::vector<char> work(20000, '\0');
    const int length = qvxml_setup_writer(*record, counts, work.data(), static_cast<int>(work.size()));
    ASSERT_GT(length, 0);
    ASSERT_EQ(qvxml_post_filter(42, work.data(), length), 0) << qvxml_last_error(42).sdk_text;

    // The device answers a POST with its setup document.
    ASSERT_EQ(parse(43, post(halcyr.url("/setup.xml"), work.data()), QVXML_KIND_SETUP), 0);
    EXPECT_EQ(text(setup(43).BinaryOutSet_Entry_Value[0]), "1");
    ASSERT_EQ(parse(43, fetch(halcyr.url("/values.xml")), QVXML_KIND_VALUES), 0);
    EXPECT_EQ(text(values(43).BinaryOutSet_Entry_Value[0]), "1");
}
