/*
 * Runs the profile functions on a real file in a temporary folder and checks both what they return
 * and the bytes they leave. Tests of reading put raw text in place with writeFile and read it
 * through get; tests of writing go through put and compare the whole file. The file does not exist
 * when a test starts, so a test that begins with put also checks its creation. Later tests bring
 * in failures: injected faults, a folder in place of the file, read-only modes, and two threads
 * writing at once.
 */
#include "platform/ini/PrivateProfile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "platform/ini/ProfileBatch.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/tests/ReadOnlyFile.h"
#include "platform/runtime/tests/TempFolder.h"

using platform::testing::readFile;
using platform::testing::TempFolder;
using platform::testing::writeFile;

namespace {

// GoogleTest builds a new fixture for each test, so each has its own folder. folder must stay
// declared before path, whose initializer calls it.
class Profile : public ::testing::Test {
protected:
    // What a read gives, as the program reads: a buffer of 32,567 characters.
    std::string get(const char* section, const char* key, const char* def = "", DWORD size = 32567) {
        // The extra character keeps the buffer non-empty when size is 0. The '#' filling makes
        // characters the call counted but did not write show up in the result.
        std::vector<char> buffer(size + 1, '#');
        const DWORD n = GetPrivateProfileStringA(section, key, def, buffer.data(), size, path.c_str());
        // The count leaves out the closing NUL, so it stays below size; with size 0 it must be 0,
        // which the lower limit of 1 allows for.
        EXPECT_LT(n, std::max<DWORD>(size, 1));
        // The string is built from the count and not up to the first NUL, because lists of keys or
        // sections have NULs between their names.
        return std::string(buffer.data(), n);
    }
    // Null pointers pass straight through: a null value deletes the key, a null key deletes the
    // section.
    BOOL put(const char* section, const char* key, const char* value) {
        return WritePrivateProfileStringA(section, key, value, path.c_str());
    }
    std::string file() { return readFile(path); }

    TempFolder folder;
    std::string path = folder.file("Lantrix.ini");
};

}  // namespace

TEST_F(Profile, MissingFileSectionOrKeyGivesTheDefault) {
    EXPECT_EQ(get("DEF", "SNMPrequest", "0:00:05"), "0:00:05");
    EXPECT_EQ(get("DEF", "SNMPport", "161   "), "161");  // trailing blanks go
    EXPECT_EQ(get("DEF", "SNMPport", "  161"), "  161");  // leading ones stay
    // A null default counts as an empty one.
    EXPECT_EQ(get("DEF", "SNMPport", nullptr), "");
    writeFile(path, "[DEF]\r\nSNMPport=162\r\n");
    // Here the section exists and only the key is missing; the next line covers a missing section.
    EXPECT_EQ(get("DEF", "GraphInterval", "0:00:30"), "0:00:30");
    EXPECT_EQ(get("Lingua", "ACT", ""), "");
    EXPECT_EQ(get("DEF", "SNMPport", "161"), "162");
    EXPECT_FALSE(std::filesystem::exists(folder.file("other.ini")));
}

TEST_F(Profile, ReadingFollowsThePlatformRules) {
    // The text mixes LF and CR LF lines and puts blanks around the header, a key and a value, so
    // one file serves the whole table. The second [lingua] differs from the first only in case and
    // blanks, which makes it a duplicate.
    writeFile(path,
              "Orphan=before any section\n"
              "; a comment\n"
              "  [ Lingua ]  \n"
              "ACT=1\n"
              "L1 = PT \n"
              "\tEmpty=\n"
              "Spaces=   \n"
              "NoEquals\n"
              "Quoted=\"  padded \"\n"
              "Single='x'\n"
              "Half=\"x\n"
              "Equals=a=b\n"
              ";Hidden=1\n"
              "[DEF]\r\n"
              "ACT=2\r\n"
              "[lingua]\n"
              "ACT=duplicate section\n"
              "Late=in the duplicate\n");
    struct Case {
        const char* name;
        const char* section;
        const char* key;
        const char* expected;
    };
    // The default is the word "default", so a key that is absent can be told from one that is
    // there with nothing in it. That is how NoEquals and Empty, which give "", are seen to count
    // as keys, while Hidden does not.
    const Case cases[] = {
        {"plain", "Lingua", "ACT", "1"},
        {"case of section and key", "LINGUA", "act", "1"},
        {"value trimmed", "Lingua", "L1", "PT"},
        {"present but empty", "Lingua", "Empty", ""},
        {"only blanks", "Lingua", "Spaces", ""},
        {"line without equals", "Lingua", "NoEquals", ""},
        {"double quotes dropped", "Lingua", "Quoted", "  padded "},
        {"single quotes dropped", "Lingua", "Single", "x"},
        {"unmatched quote kept", "Lingua", "Half", "\"x"},
        {"equals in the value", "Lingua", "Equals", "a=b"},
        {"comment is no key", "Lingua", "Hidden", "default"},
        {";Hidden is no key", "Lingua", ";Hidden", "default"},
        {"keys belong to their section", "DEF", "L1", "default"},
        {"CR LF lines", "DEF", "ACT", "2"},
        {"first of two sections counts", "Lingua", "Late", "default"},
        {"lines before any section", "", "Orphan", "default"},
    };
    for (const auto& c : cases) EXPECT_EQ(get(c.section, c.key, "default"), c.expected) << c.name;
}

TEST_F(Profile, NamesCompareWithoutCaseInWindows1252) {
    writeFile(path, "[Sec\xC7\xC3O]\r\nDESCRI\xC7\xC3O=Descri\xE7\xE3o\r\n");
    // \xC7 and \xC3 are the capitals of \xE7 and \xE3, so both names match. The value comes back
    // with its own bytes, since only names are folded.
    EXPECT_EQ(get("sec\xE7\xE3o", "descri\xE7\xE3o"), "Descri\xE7\xE3o");
    // Plain c and a are not the accented letters, so this is another key.
    EXPECT_EQ(get("sec\xE7\xE3o", "descricao", "none"), "none");
}

TEST_F(Profile, AWriteCreatesTheFileWithCrLfLines) {
    ASSERT_TRUE(put("DEF", "SNMPrequest", "0:00:05"));
    ASSERT_TRUE(put("DEF", "SNMPport", "161"));
    ASSERT_TRUE(put("Lingua", "ACT", "1"));
    // Keys stand in the order they were written, and a section that is not there yet is added at
    // the end.
    EXPECT_EQ(file(), "[DEF]\r\nSNMPrequest=0:00:05\r\nSNMPport=161\r\n[Lingua]\r\nACT=1\r\n");
    EXPECT_EQ(get("def", "snmpport"), "161");
}

TEST_F(Profile, AWriteChangesOnlyItsLine) {
    writeFile(path,
              "; settings\n"
              "[DEF]\n"
              "SNMPPORT = 161\n"
              "\n"
              "[DEVICES]\n"
              "ND=0\n");
    // The key is found without regard to case and keeps the spelling SNMPPORT it has in the file,
    // but the blanks around its equals sign go.
    ASSERT_TRUE(put("def", "SNMPport", "1161"));
    // A new key goes after the last key of its section and before the blank line, so the gap ahead
    // of [DEVICES] stays. All lines, also those not edited, end in CR LF afterwards.
    ASSERT_TRUE(put("DEF", "GraphInterval", "0:00:30"));
    ASSERT_TRUE(put("DEVICES", "D1_Name", "Sala"));
    EXPECT_EQ(file(),
              "; settings\r\n"
              "[DEF]\r\n"
              "SNMPPORT=1161\r\n"
              "GraphInterval=0:00:30\r\n"
              "\r\n"
              "[DEVICES]\r\n"
              "ND=0\r\n"
              "D1_Name=Sala\r\n");
}

TEST_F(Profile, EmptyValuesStayAndNullValuesDelete) {
    ASSERT_TRUE(put("DEVICES", "D3_Gateway", ""));
    ASSERT_TRUE(put("DEVICES", "D3_IP", "10.0.0.5"));
    // An empty value is stored as a line of its own, which is why the read below gives "" and not
    // the default.
    EXPECT_EQ(file(), "[DEVICES]\r\nD3_Gateway=\r\nD3_IP=10.0.0.5\r\n");
    EXPECT_EQ(get("DEVICES", "D3_Gateway", "default"), "");

    ASSERT_TRUE(put("DEVICES", "d3_ip", nullptr));
    EXPECT_EQ(file(), "[DEVICES]\r\nD3_Gateway=\r\n");
    EXPECT_EQ(get("DEVICES", "D3_IP", "gone"), "gone");
    EXPECT_TRUE(put("DEVICES", "D9_IP", nullptr));  // deleting what is not there succeeds
    EXPECT_TRUE(put("NOSECTION", "D9_IP", nullptr));

    ASSERT_TRUE(put("GRAPHS", "NG", "0"));
    // A null key removes the section with its header and the keys left in it, here D3_Gateway;
    // [GRAPHS] behind it must survive.
    ASSERT_TRUE(put("devices", nullptr, nullptr));
    EXPECT_EQ(file(), "[GRAPHS]\r\nNG=0\r\n");
    EXPECT_EQ(get("DEVICES", "D3_Gateway", "gone"), "gone");
}

TEST_F(Profile, DeletingFromAMissingFileCreatesNothing) {
    // There is nothing to remove, so the call succeeds, but it must not leave an empty file behind
    // as a side effect.
    EXPECT_TRUE(put("DEF", "SeparatorPos", nullptr));
    EXPECT_TRUE(put("DEF", nullptr, nullptr));
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(Profile, LineBreaksCanNeverAddKeysOrSections) {
    // Each CR and each LF turns into one space, so "Lab\r\n[DEF]" is stored as "Lab  [DEF]" with
    // two spaces and stays on a single line. The same holds for section and key names.
    ASSERT_TRUE(put("DEVICES", "D1_Name", "Lab\r\n[DEF]\r\nSNMPport=1"));
    ASSERT_TRUE(put("DEVICES\n[X]", "D1_MAC\nevil=1", "00:11"));
    EXPECT_EQ(get("DEF", "SNMPport", "161"), "161");
    EXPECT_EQ(get("DEVICES", "D1_Name"), "Lab  [DEF]  SNMPport=1");
    EXPECT_EQ(get("X", "evil", "none"), "none");
    EXPECT_EQ(get("DEVICES [X]", "D1_MAC evil=1", "none"), "none");  // the key's name ends at "="
    EXPECT_EQ(file(), "[DEVICES]\r\nD1_Name=Lab  [DEF]  SNMPport=1\r\n[DEVICES [X]]\r\nD1_MAC evil=1=00:11\r\n");
}

TEST_F(Profile, Windows1252TextRoundTrips) {
    // The literal is split before the C because a hex escape takes in all hex digits that follow
    // it, and C is one.
    const std::string name = "Sala de m\xE1quinas \x80 \xB0" "C";  // á, euro sign, degree sign
    ASSERT_TRUE(put("DEVICES", "D1_Name", name.c_str()));
    EXPECT_EQ(get("DEVICES", "D1_Name"), name);
    EXPECT_EQ(file(), "[DEVICES]\r\nD1_Name=" + name + "\r\n");
}

TEST_F(Profile, LongTextsAreCutToTheBuffer) {
    const std::string longValue(40000, 'v');
    ASSERT_TRUE(put("DEF", "Long", longValue.c_str()));
    // One of the 32,567 characters goes to the closing NUL. In the same way size 5 leaves four
    // characters, and size 1 leaves only the NUL.
    EXPECT_EQ(get("DEF", "Long"), std::string(32566, 'v'));
    EXPECT_EQ(get("DEF", "Long", "", 5), "vvvv");
    // The default is cut by the same rule as a stored value: three characters and a NUL.
    EXPECT_EQ(get("DEF", "Missing", "default", 4), "def");
    EXPECT_EQ(get("DEF", "Long", "", 1), "");
    char untouched = '#';
    // With size 0 there is no room even for the NUL, so the buffer must not be touched.
    EXPECT_EQ(GetPrivateProfileStringA("DEF", "Long", "", &untouched, 0, path.c_str()), 0u);
    EXPECT_EQ(untouched, '#');
}

TEST_F(Profile, NullKeyListsKeysAndNullSectionListsSections) {
    writeFile(path, "[DEF]\r\nSNMPport=161\r\n;note\r\nGraphInterval=0:00:30\r\n[Lingua]\r\n[GRAPHS]\r\nNG=0\r\n");
    // Each name is followed by a NUL: 8 + 1 for SNMPport and 13 + 1 for GraphInterval make 23. The
    // length is given because a string built from the bare literal would stop at the first NUL.
    // The ;note line is no key and is left out.
    EXPECT_EQ(get("def", nullptr), std::string("SNMPport\0GraphInterval\0", 23));
    EXPECT_EQ(get(nullptr, nullptr), std::string("DEF\0Lingua\0GRAPHS\0", 18));
    EXPECT_EQ(get("Lingua", nullptr), "");
    // When keys are listed, a missing section gives an empty list; the default is not used.
    EXPECT_EQ(get("Nowhere", nullptr, "default"), "");

    // Cut lists end with two NULs and give size - 2.
    char buffer[12];
    // With the buffer filled, the NULs found at its end are known to come from the call.
    std::memset(buffer, '#', sizeof buffer);
    // Of 12 characters two are kept for the closing NULs, which leaves 10: SNMPport, its NUL and
    // the G of GraphInterval.
    EXPECT_EQ(GetPrivateProfileStringA("DEF", nullptr, "", buffer, 12, path.c_str()), 10u);
    EXPECT_EQ(std::string(buffer, 12), std::string("SNMPport\0Gr\0\0", 12).substr(0, 10) + std::string("\0\0", 2));
    std::memset(buffer, '#', sizeof buffer);
    // Size 8 leaves 6: DEF, its NUL and "Li".
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", buffer, 8, path.c_str()), 6u);
    EXPECT_EQ(std::string(buffer, 8), std::string("DEF\0Li\0\0", 8));
}

TEST_F(Profile, AFailedWriteLeavesThePreviousFile) {
    const std::string before = "[DEF]\r\nSNMPport=161\r\n[DEVICES]\r\nND=2\r\n";
    writeFile(path, before);
    for (const auto fault : {platform::FileReplaceFault::PartialWrite, platform::FileReplaceFault::Rename}) {
        // The fault hits only the next replacement, so it is set again for each round.
        platform::failNextFileReplace(fault);
        EXPECT_FALSE(put("DEVICES", "ND", "3"));
        EXPECT_EQ(file(), before);
        // The count covers the whole folder: a temporary file left by the failed replacement would
        // make it 2.
        EXPECT_EQ(folder.entryCount(), 1u);
        // A failed write must not live on in memory either: reads give what the file holds.
        EXPECT_EQ(get("DEVICES", "ND"), "2");
    }
    EXPECT_TRUE(put("DEVICES", "ND", "3"));
    EXPECT_EQ(get("DEVICES", "ND"), "3");
}

TEST_F(Profile, UnreadableOrUnwritablePlacesFailWithoutHarm) {
    // A folder where the file should be: reads give the default, writes fail.
    std::filesystem::create_directory(path);
    EXPECT_EQ(get("DEF", "SNMPport", "161"), "161");
    // A folder cannot be read as a file, and the write must fail instead of treating it as an
    // empty one and putting a file in its place.
    EXPECT_FALSE(put("DEF", "SNMPport", "162"));
    EXPECT_TRUE(std::filesystem::is_directory(path));
    // A folder that does not exist.
    EXPECT_FALSE(WritePrivateProfileStringA("DEF", "SNMPport", "162", folder.file("none/Lantrix.ini").c_str()));
    // No file name, or no section.
    EXPECT_FALSE(WritePrivateProfileStringA("DEF", "SNMPport", "162", nullptr));
    // A key without a section has nowhere to go, so this fails, whereas the call with all three
    // null succeeds.
    EXPECT_FALSE(put(nullptr, "SNMPport", "162"));
    EXPECT_TRUE(put(nullptr, nullptr, nullptr));  // "flush": nothing is cached
}

// A settings file marked read-only is never written, by a single write or a batch's commit, for
// root too: the write fails with EACCES and the file keeps its bytes and mode; it is still read.
// A missing file is still made.
TEST_F(Profile, AReadOnlyFileIsNeverWritten) {
    // Each entry makes one complete change and reports whether it reached the file. The same
    // function runs against every read-only mode and then against a missing file.
    struct Writer {
        const char* name;
        bool makesAMissingFile;  // deleting from a missing file makes none
        std::function<bool()> write;  // its result; errno tells why it failed
    };
    const Writer writers[] = {
        {"a key set", true, [this] { return put("DEF", "SNMPport", "162") != FALSE; }},
        {"a key added", true, [this] { return put("DEF", "GraphInterval", "0:00:30") != FALSE; }},
        {"a section added", true, [this] { return put("GRAPHS", "NG", "0") != FALSE; }},
        {"a key deleted", false, [this] { return put("DEF", "SNMPport", nullptr) != FALSE; }},
        {"a section deleted", false, [this] { return put("DEF", nullptr, nullptr) != FALSE; }},
        {"a batch's commit", true,
         [this] {
             // The result of put is not looked at: the batch takes the write into its copy even
             // when the file is read-only, and the refusal comes from commit(). The batch ends
             // before the caller looks at errno, so its destructor must leave errno as it is.
             platform::ProfileBatch batch(path);
             put("DEF", "SNMPport", "162");
             const bool committed = batch.commit();
             EXPECT_EQ(batch.error(), committed ? 0 : errno);
             return committed;
         }},
        {"nested batches' commit", true,
         [this] {
             platform::ProfileBatch outer(path);
             {
                 platform::ProfileBatch inner(path);
                 put("DEVICES", "ND", "1");
                 // The inner commit writes nothing, so its result is not the one under test; the
                 // read-only file is met at the outer commit, after one more write has been added.
                 inner.commit();
             }
             put("GRAPHS", "NG", "1");
             return outer.commit();
         }},
    };
    const std::string before = "[DEF]\r\nSNMPport=161\r\n";
    for (const Writer& writer : writers) {
        for (const mode_t mode : platform::testing::kReadOnlyModes) {
            SCOPED_TRACE(writer.name);
            SCOPED_TRACE(mode);
            const platform::testing::ReadOnlyFile locked(path, before, mode);
            // Cleared first, so that the EACCES below can only come from this write and not from
            // an earlier round.
            errno = 0;
            EXPECT_FALSE(writer.write());
            EXPECT_EQ(errno, EACCES);
            EXPECT_TRUE(locked.unchanged());
            EXPECT_EQ(folder.entryCount(), 1u) << "a temporary file was left behind";
            // 0400 is the owner's read bit. Without it the read may be refused, depending on the
            // user who runs the test, so reading is checked only for modes that have it.
            if (mode & 0400) {
                EXPECT_EQ(get("DEF", "SNMPport"), "161") << "it is still read";
            }
            ::chmod(path.c_str(), 0644);
            // The next mode starts with a new file, and after the last one the file is missing, as
            // the check after the loop needs.
            std::filesystem::remove(path);
        }
        EXPECT_TRUE(writer.write()) << writer.name << " on a missing file";
        EXPECT_EQ(std::filesystem::exists(path), writer.makesAMissingFile) << writer.name;
        // Does nothing, and reports no error, after the two deleting writers, which make no file.
        std::filesystem::remove(path);
    }
}

TEST_F(Profile, WritersOnSeveralThreadsLoseNoKeys) {
    // Each put reads, changes and replaces the whole file. If one thread could read between the
    // other's read and replacement, its own write would drop the other's key; 80 writes from two
    // threads give that many chances. The prefixes keep the keys of the two threads apart.
    auto writer = [this](const char* prefix) {
        for (int i = 0; i < 40; ++i) {
            const std::string key = prefix + std::to_string(i);
            EXPECT_TRUE(put("DEVICES", key.c_str(), key.c_str()));
        }
    };
    std::thread a(writer, "A");
    std::thread b(writer, "B");
    // Both threads must be done before the keys are counted, or a key not yet written would look
    // lost.
    a.join();
    b.join();
    for (const char* prefix : {"A", "B"})
        for (int i = 0; i < 40; ++i) {
            const std::string key = prefix + std::to_string(i);
            EXPECT_EQ(get("DEVICES", key.c_str()), key);
        }
}

TEST_F(Profile, WholeNumbersAreReadAsThePlatformReadsThem) {
    writeFile(path,
              "[Limits]\n"
              "Plain=4096\n"
              "Padded=   12\n"
              "Unit=64 MiB\n"
              "Signed=+7\n"
              "Negative=-5\n"
              "Letters=abc\n"
              "Empty=\n"
              "Huge=99999999999\n");
    // Digits are read up to the first character that is none, so "64 MiB" gives 64. Negative
    // values, letters and an empty value give 0, not the default; 77 comes back only for the
    // missing key. 99999999999 does not fit in 32 bits and gives the largest UINT.
    const struct {
        const char* key;
        UINT expected;
    } cases[] = {{"Plain", 4096},   {"Padded", 12}, {"Unit", 64},  {"Signed", 7},           {"Negative", 0},
                 {"Letters", 0},    {"Empty", 0},   {"Missing", 77}, {"Huge", 0xFFFFFFFFu}};
    for (const auto& c : cases) EXPECT_EQ(GetPrivateProfileIntA("Limits", c.key, 77, path.c_str()), c.expected) << c.key;
    // Plain exists, but in another section, so the default counts; a missing file gives it as
    // well.
    EXPECT_EQ(GetPrivateProfileIntA("Other", "Plain", 5, path.c_str()), 5u);
    EXPECT_EQ(GetPrivateProfileIntA("Limits", "Plain", 5, folder.file("none.ini").c_str()), 5u);
}
