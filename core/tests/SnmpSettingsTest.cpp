// The SNMP control's settings in section DEF of the settings file.
#include "core/SnmpSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/tests/CoreTestSupport.h"
#include "platform/controls/SnmpC.h"

namespace lantrix {
namespace {

using SnmpSettingsTest = testing::ProgramFolderTest;

// Each case writes its settings text to disk, or deletes the file, then passes a freshly built
// control to AplicarDefinicoesSNMP and reads back community, version and trap port. The new
// control keeps one case's values from reaching the next, so a missing or rejected key shows as
// public, version 1 or 162. An empty community counts as given and is stored empty.
TEST_F(SnmpSettingsTest, KeysOfSectionDefGiveTheControlItsCommunityVersionAndTrapPort) {
    struct Case {
        const char* name;
        std::string file;
        std::string community;
        platform::SnmpC::SnmpVersion version;
        std::uint16_t trapPort;
    };
    // Port 65536 is one above what 16 bits hold; narrowing it would give 0, so the range has to be
    // checked before the value is stored.
    const std::vector<Case> cases = {
        {"no settings file", "", "public", platform::SnmpC::snmpVersion1, 162},
        {"all three", "[DEF]\nSNMPcommunity=lab-ro\nSNMPversion=2c\nSNMPtrapPort=16162\n", "lab-ro",
         platform::SnmpC::snmpVersion2c, 16162},
        {"version 2 in capitals", "[DEF]\nSNMPversion= V2C \n", "public", platform::SnmpC::snmpVersion2c, 162},
        {"version 2", "[DEF]\nSNMPversion=2\n", "public", platform::SnmpC::snmpVersion2c, 162},
        {"version 3 is not spoken", "[DEF]\nSNMPversion=3\n", "public", platform::SnmpC::snmpVersion1, 162},
        {"trap port 0", "[DEF]\nSNMPtrapPort=0\n", "public", platform::SnmpC::snmpVersion1, 162},
        {"trap port too large", "[DEF]\nSNMPtrapPort=65536\n", "public", platform::SnmpC::snmpVersion1, 162},
        {"trap port with letters", "[DEF]\nSNMPtrapPort=16x\n", "public", platform::SnmpC::snmpVersion1, 162},
        {"empty community", "[DEF]\nSNMPcommunity=\n", "", platform::SnmpC::snmpVersion1, 162},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.file.empty()) {
            std::remove(settingsFile().c_str());
        } else {
            writeSettingsFile(c.file);
        }
        platform::SnmpC control;
        AplicarDefinicoesSNMP(control);
        EXPECT_EQ(control.Community(), c.community);
        EXPECT_EQ(control.Version(), c.version);
        EXPECT_EQ(control.TrapPort(), c.trapPort);
    }
    // Rejected values fall back silently: version 3 or port 16x must leave no report.
    EXPECT_TRUE(recorder.reports.empty());
}

}  // namespace
}  // namespace lantrix
