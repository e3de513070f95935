// Files written by the profile functions, read back by other INI readers: crudini and Python's
// configparser must see exactly the sections, keys and values that were written.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/ini/PrivateProfile.h"
#include "platform/runtime/tests/RunProgram.h"
#include "platform/runtime/tests/TempFolder.h"
#include "platform/text/CodePage.h"

using platform::testing::ProgramRun;
using platform::testing::runProgram;

namespace {

// section -> key -> value, in UTF-8.
using Entries = std::map<std::string, std::map<std::string, std::string>>;

// Each value takes a write of its own. The maps iterate in byte order, so sections reach the file
// sorted by name, which the section list checked below relies on. A failed ASSERT_TRUE leaves only
// this function; the calling test goes on.
void writeAll(const std::string& path, const Entries& entries) {
    for (const auto& [section, keys] : entries)
        for (const auto& [key, value] : keys)
            ASSERT_TRUE(WritePrivateProfileStringA(platform::utf8ToAnsi(section).c_str(),
                                                   platform::utf8ToAnsi(key).c_str(),
                                                   platform::utf8ToAnsi(value).c_str(), path.c_str()));
}

// The values include an empty one, one with an equals sign and several with colons. configparser
// also accepts a colon as separator, so the key must end at the first "=" for the MAC address to
// come back whole.
const Entries kSettings = {
    {"DEF", {{"SNMPrequest", "0:00:05"}, {"GraphInterval", "0:00:30"}, {"SNMPport", "161"}, {"SeparatorPos", ""}}},
    {"DEVICES",
     {{"ND", "2"},
      {"D1_IP", "192.168.1.20"},
      {"D1_MAC", "00:0A:59:01:02:03"},
      {"D1_Name", "Lab north"},
      {"D1_Arms", "True"},
      {"D2_Top", "-120"}}},
    {"GRAPHS", {{"NG", "1"}, {"G1_SensorDesc", "Temp = inside"}}},
};

}  // namespace

TEST(PeerReadBack, CrudiniReadsEveryValueWritten) {
    platform::testing::TempFolder folder;
    const std::string path = folder.file("Lantrix.ini");
    writeAll(path, kSettings);
    for (const auto& [section, keys] : kSettings) {
        for (const auto& [key, value] : keys) {
            // crudini ends its output with a line break, so the empty SeparatorPos is expected as
            // a lone "\n". The status is checked first because a failed run has no value to
            // compare.
            const ProgramRun run = runProgram({"crudini", "--get", path, section, key});
            ASSERT_EQ(run.status, 0) << "crudini --get " << section << " " << key;
            EXPECT_EQ(run.output, value + "\n") << section << "/" << key;
        }
    }
    const ProgramRun sections = runProgram({"crudini", "--get", path});
    EXPECT_EQ(sections.output, "DEF\nDEVICES\nGRAPHS\n");
}

TEST(PeerReadBack, PythonConfigparserReadsTheWholeFileAsWindows1252) {
    platform::testing::TempFolder folder;
    const std::string path = folder.file("Lantrix.ini");
    Entries entries = kSettings;
    // The literal is UTF-8, where these two letters take several bytes; in the file á is the
    // single byte 0xE1 and € is 0x80.
    entries["DEVICES"]["D2_Name"] = "Sala de máquinas €";  // outside ASCII: stored as Windows-1252
    // The percent sign would be taken as a substitution by configparser's default settings, hence
    // interpolation=None in the script.
    entries["DEVICES"]["D2_Note"] = "50% ; not a comment";
    entries["Lingua"]["L1"] = "PT";
    writeAll(path, entries);

    // strict=True turns a section or key that occurs twice into an error, which shows as a
    // non-zero status. optionxform = str keeps the letter case of keys, which would otherwise be
    // lowered. Writing bytes to stdout.buffer keeps the output UTF-8 whatever the locale.
    const char* script =
        "import configparser, sys\n"
        "p = configparser.ConfigParser(interpolation=None, strict=True)\n"
        "p.optionxform = str\n"
        "p.read(sys.argv[1], encoding='cp1252')\n"
        "out = ''.join(s + '\\x1f' + k + '\\x1f' + v + '\\n' for s in p.sections() for k, v in p[s].items())\n"
        "sys.stdout.buffer.write(out.encode('utf-8'))\n";
    const ProgramRun run = runProgram({"python3", "-c", script, path});
    ASSERT_EQ(run.status, 0);
    std::string expected;
    for (const auto& [section, keys] : entries)
        for (const auto& [key, value] : keys) expected += section + "\x1f" + key + "\x1f" + value + "\n";
    // configparser lists sections in file order and keys in file order; compare as sets of lines.
    auto lines = [](const std::string& text) {
        // A multiset keeps repeated lines, so an entry printed twice makes the comparison fail.
        std::multiset<std::string> set;
        std::size_t start = 0;
        // Only text that ends in a line break is counted; both sides end each entry with one.
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            set.insert(text.substr(start, end - start));
        return set;
    };
    EXPECT_EQ(lines(run.output), lines(expected));
}
