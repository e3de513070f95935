// The caption and the settings the main window's load reads, with their defaults and checks.
#include <gtest/gtest.h>

#include "core/tests/CoreTestSupport.h"
#include "mainwindow/StartupSettings.h"
#include "platform/runtime/OleDate.h"

namespace lantrix {
namespace {

// Checks the window caption against the version macros, then runs the three settings readers on a
// settings file written for each case. Every reader judges its own value and falls back alone: 5 s
// for requests, 30 s for the graph, port 161. The file has to be written before the readers are
// called.
TEST(MainWindowCaption, IsTheNameTwoBlanksAndTheVersion) {
    EXPECT_EQ(TituloJanelaPrincipal(), "Lantrix  v" + std::to_string(LANTRIX_VERSION_MAJOR) + "." +
                                           std::to_string(LANTRIX_VERSION_MINOR) + "." +
                                           std::to_string(LANTRIX_VERSION_REVISION));
}

// An OleDate counts in days, so 5 s is a fraction with no exact binary form; whole seconds can be
// compared exactly. The division drops any part of a second.
std::int64_t seconds(platform::OleDate span) { return platform::toMilliseconds(span) / 1000; }

struct SettingsCase {
    const char* name;
    const char* settingsText;  // nullptr: no settings file
    std::int64_t requestSeconds;
    std::int64_t graphSeconds;
    std::uint16_t port;
};
void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }


// The fixture base already brings in the GoogleTest class, so only the parameter interface is
// added; TestWithParam would bring in a second copy.
class StartupSettings : public testing::ProgramFolderTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(StartupSettings, AreCheckedBeforeUse) {
    const SettingsCase& c = GetParam();
    if (c.settingsText != nullptr) writeSettingsFile(c.settingsText);
    EXPECT_EQ(seconds(LerIntervaloSNMP()), c.requestSeconds);
    EXPECT_EQ(seconds(LerIntervaloGrafico()), c.graphSeconds);
    EXPECT_EQ(LerPortaSNMP(), c.port);
}

// Day zero is 1899-12-30, so 1899-12-31 0:00:05 means a day and 5 s, and 1899-12-29 is negative;
// both are refused, while 23:59:59 (86399 s) passes. Ports run from 1 to 65535, and 70000 must not
// wrap to 70000 - 65536 = 4464.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupSettings,
    ::testing::Values(
        SettingsCase{"NoSettingsFile", nullptr, 5, 30, 161},
        SettingsCase{"StoredValues", "[DEF]\nSNMPrequest=0:01:00\nGraphInterval=1:00:00\nSNMPport=16161\n", 60, 3600,
                     16161},
        SettingsCase{"TextsThatAreNoTimeOrNumber", "[DEF]\nSNMPrequest=often\nGraphInterval=5s\nSNMPport=16a1\n", 5,
                     30, 161},
        // IsDate takes these, but as intervals they are years, or a day and more.
        SettingsCase{"DatesThatAreNoTimeOfDay", "[DEF]\nSNMPrequest=2024-01-01\nGraphInterval=1899-12-31 0:00:05\n", 5,
                     30, 161},
        SettingsCase{"ADateBeforeTheZeroDay", "[DEF]\nSNMPrequest=1899-12-29 0:00:05\nGraphInterval=23:59:59\n", 5,
                     86399, 161},
        SettingsCase{"EmptyValues", "[DEF]\nSNMPrequest=\nGraphInterval=\nSNMPport=\n", 5, 30, 161},
        SettingsCase{"PortOutsideTheSixteenBitRange", "[DEF]\nSNMPport=70000\n", 5, 30, 161},
        SettingsCase{"PortZero", "[DEF]\nSNMPport=0\n", 5, 30, 161},
        SettingsCase{"NegativePort", "[DEF]\nSNMPport=-161\n", 5, 30, 161},
        SettingsCase{"HighestPort", "[DEF]\nSNMPport=65535\n", 5, 30, 65535},
        SettingsCase{"PortWithBlanksAroundIt", "[DEF]\nSNMPport= 1161 \n", 5, 30, 1161}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lantrix
