// GetSetting and SaveSetting on the settings file "Lantrix.ini" in the program's folder.
#include <gtest/gtest.h>

#include "CoreTestSupport.h"
#include "core/modINI.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/tests/RunProgram.h"

namespace lantrix {
namespace {

using platform::testing::runProgram;
using namespace std::string_literals;

// Checks the settings file from both sides. Some tests write the raw file text and read it with
// GetSetting; others save with SaveSetting and compare the bytes on disk, then read the value
// back. The folder fixture supplies the path and the raw read and write helpers, and the file is
// the only state that the calls within a test share. The last two tests use an outside INI reader
// and an injected write failure instead.
class Settings : public testing::ProgramFolderTest {};

struct ReadCase {
    const char* name;
    const char* fileText;  // nullptr: no settings file
    const char* section;
    const char* key;
    const char* defaultValue;
    const char* expected;
};

// Each case runs as a test of its own on a newly built fixture; the cases without a file need a
// folder where none has been written.
class SettingsRead : public testing::ProgramFolderTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(SettingsRead, GivesTheValueOrTheDefault) {
    const ReadCase& c = GetParam();
    // Skipping the write leaves the file absent, which is a different case from an empty file.
    if (c.fileText != nullptr) writeSettingsFile(c.fileText);
    EXPECT_EQ(GetSetting("Lantrix", c.section, c.key, c.defaultValue), c.expected);
}

// In the ANSI case the literal is split after \xe9 because a hex escape takes every hex digit that
// follows: unsplit, the "c" of "cnica" would join the escape. The file holds one byte for the
// accented letter, the expected text its UTF-8 form.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsRead,
    ::testing::Values(
        ReadCase{"MissingFileGivesTheDefault", nullptr, "DEF", "SNMPrequest", "0:00:05", "0:00:05"},
        ReadCase{"MissingFileWithEmptyDefaultGivesEmpty", nullptr, "DEF", "SNMPport", "", ""},
        ReadCase{"DefaultLosesItsTrailingBlanks", nullptr, "DEF", "X", "abc  ", "abc"},
        ReadCase{"MissingSectionGivesTheDefault", "[GRAPHS]\nNG=1\n", "DEVICES", "ND", "0", "0"},
        ReadCase{"MissingKeyGivesTheDefault", "[DEF]\nSNMPport=161\n", "DEF", "SNMPrequest", "0:00:05", "0:00:05"},
        ReadCase{"EmptyValueIsNotTheDefault", "[DEF]\nSNMPport=\n", "DEF", "SNMPport", "161", ""},
        ReadCase{"PresentValue", "[DEF]\nSNMPrequest=0:00:10\n", "DEF", "SNMPrequest", "0:00:05", "0:00:10"},
        ReadCase{"AnsiValueComesBackAsUtf8", "[DEVICES]\nD1_Name=Sala t\xe9" "cnica\n", "DEVICES", "D1_Name", "",
                 "Sala técnica"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Settings, PathHasOneSeparatorBetweenFolderAndName) {
    EXPECT_EQ(iniFilePath("Lantrix"), settingsFile());
    ::setenv("LANTRIX_APP_PATH", "/", 1);
    // The root folder already ends in a separator, so adding another would give "//Lantrix.ini".
    EXPECT_EQ(iniFilePath("Lantrix"), "/Lantrix.ini");
}

TEST_F(Settings, FirstWriteCreatesTheFileNamedAfterTheProgram) {
    EXPECT_TRUE(SaveSetting("Lantrix", "DEF", "SNMPport", "161"));
    EXPECT_EQ(readSettingsFile(), "[DEF]\r\nSNMPport=161\r\n");
    EXPECT_EQ(GetSetting("Lantrix", "DEF", "SNMPport", ""), "161");
}

TEST_F(Settings, EmptyValueKeepsTheKeyAndNullDeletesIt) {
    ASSERT_TRUE(SaveSetting("Lantrix", "DEVICES", "D3_IP", "10.0.0.3"));
    ASSERT_TRUE(SaveSetting("Lantrix", "DEVICES", "D3_Gateway", "10.0.0.1"));

    EXPECT_TRUE(SaveSetting("Lantrix", "DEVICES", "D3_Gateway", ""));
    // The line end belongs to the search text: it matches only if nothing follows the equals sign.
    EXPECT_NE(readSettingsFile().find("D3_Gateway=\r\n"), std::string::npos) << readSettingsFile();
    // The default "gone" tells the two cases apart: a kept empty key answers "", a deleted one
    // answers the default.
    EXPECT_EQ(GetSetting("Lantrix", "DEVICES", "D3_Gateway", "gone"), "");

    EXPECT_TRUE(SaveSetting("Lantrix", "DEVICES", "D3_IP", std::nullopt));
    EXPECT_EQ(readSettingsFile().find("D3_IP"), std::string::npos) << readSettingsFile();
    EXPECT_EQ(GetSetting("Lantrix", "DEVICES", "D3_IP", "gone"), "gone");
}

TEST_F(Settings, TextIsStoredInTheAnsiCodePage) {
    ASSERT_TRUE(SaveSetting("Lantrix", "DEVICES", "D1_Name", "Câmara fria"));
    EXPECT_EQ(readSettingsFile(), "[DEVICES]\r\nD1_Name=C\xe2mara fria\r\n");
    EXPECT_EQ(GetSetting("Lantrix", "DEVICES", "D1_Name", ""), "Câmara fria");
}

TEST_F(Settings, LongValueIsCutToTheReadBuffer) {
    const std::string longValue(kSettingBufferSize + 100, 'x');
    ASSERT_TRUE(SaveSetting("Lantrix", "DEF", "Long", longValue));
    // One character less than the buffer size comes back, although the saved value was 100 longer
    // than the buffer.
    EXPECT_EQ(GetSetting("Lantrix", "DEF", "Long", ""), longValue.substr(0, kSettingBufferSize - 1));
}

// A device reports its own name; stored in the settings file it must stay one value.
TEST_F(Settings, NameWithLineBreaksCannotAddKeysOrSections) {
    ASSERT_TRUE(SaveSetting("Lantrix", "DEVICES", "ND", "1"));
    // The s suffix keeps the zero byte and the x after it; a plain literal would end at the zero.
    const std::string hostile = "Lab\r\nND=99\n[DEF]\nSNMPport=1\0x"s;
    ASSERT_TRUE(SaveSetting("Lantrix", "DEVICES", "D1_Name", hostile));

    // crudini parses the file independently, so a fault shared by SaveSetting and GetSetting
    // cannot hide here.
    const auto sections = runProgram({"crudini", "--get", settingsFile()});
    ASSERT_EQ(sections.status, 0);
    EXPECT_EQ(sections.output, "DEVICES\n");
    const auto keys = runProgram({"crudini", "--get", settingsFile(), "DEVICES"});
    EXPECT_EQ(keys.output, "ND\nD1_Name\n");
    EXPECT_EQ(runProgram({"crudini", "--get", settingsFile(), "DEVICES", "ND"}).output, "1\n");
    // Each CR, LF and zero byte has become one blank, so CR LF after "Lab" gives two.
    EXPECT_EQ(runProgram({"crudini", "--get", settingsFile(), "DEVICES", "D1_Name"}).output,
              "Lab  ND=99 [DEF] SNMPport=1 x\n");
}

TEST_F(Settings, FailedWriteAnswersFalseAndKeepsTheFile) {
    ASSERT_TRUE(SaveSetting("Lantrix", "DEF", "SNMPport", "161"));
    const std::string before = readSettingsFile();
    // The fault applies to the next replacement only, so it is armed after the first save has
    // succeeded.
    platform::failNextFileReplace(platform::FileReplaceFault::PartialWrite);
    EXPECT_FALSE(SaveSetting("Lantrix", "DEF", "SNMPport", "1161"));
    EXPECT_EQ(readSettingsFile(), before);
    EXPECT_EQ(folder.entryCount(), 1u) << "no temporary file is left behind";
}

}  // namespace
}  // namespace lantrix
