// The setup writer: the document of an empty record, entries as the counts say, escaped texts,
// buffer bounds, and documents that xmllint accepts and that read back to the same record.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "deviceaccess/QvXmlPathTable.h"
#include "deviceaccess/QvXmlSetupWriter.h"
#include "deviceaccess/tests/XmlTestSupport.h"

using namespace ventrel;
using namespace ventrel::testing;

namespace {

// The record is value-initialised, so the bytes a test does not set are zeros, which the
// byte-for-byte comparison after reading back relies on.
std::unique_ptr<qvxml_setup> emptySetup() { return std::make_unique<qvxml_setup>(); }

// Writes into a buffer large enough for any record.
std::string write(const qvxml_setup& setup, const qvxml_setup_counts& counts) {
    std::vector<char> buffer(1 << 20);
    const int length = qvxml_setup_writer(setup, counts, buffer.data(), static_cast<int>(buffer.size()));
    // Cast to std::size_t, a negative length would ask for a huge string. This text is no XML, so
    // the caller's checks fail on it instead.
    if (length < 0) return "(did not fit)";
    // strlen stops at the first NUL, so equality shows that the returned length leaves out the
    // terminator and that no NUL sits inside the text.
    EXPECT_EQ(std::strlen(buffer.data()), static_cast<std::size_t>(length));
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

// The document reads back into module `id` as exactly `setup` and `counts`.
void expectReadsBackTheSame(int id, const std::string& document, const qvxml_setup& setup, const qvxml_setup_counts& counts) {
    std::string complaint;
    // A failed ASSERT leaves only this helper, so a refused document is not parsed, but the
    // calling test goes on.
    ASSERT_TRUE(xmllintAccepts(document, &complaint)) << complaint;
    ASSERT_EQ(parse(id, document, QVXML_KIND_SETUP), 0);
    // The parameter hides the function setup(), hence the qualified name. memcmp also covers the
    // bytes behind each text's end, so leftovers there count as a difference.
    EXPECT_EQ(std::memcmp(&ventrel::testing::setup(id), &setup, sizeof setup), 0);
    EXPECT_EQ(std::memcmp(&setupCounts(id), &counts, sizeof counts), 0);
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    // Searching on from at + 1 would count overlapping matches too, but "<Entry>" cannot overlap
    // itself, and "</Entry>" does not match it.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

}  // namespace

TEST(QvXmlSetupWriter, EmptyRecordWritesEverySectionAndNoEntry) {
    const auto setup = emptySetup();
    const qvxml_setup_counts counts{};
    const std::string document = write(*setup, counts);
    EXPECT_EQ(document, readTestFile("empty-setup.xml"));
    // A list without entries keeps its section, with a blank line before AlarmAction.
    EXPECT_NE(document.find("\n<BinaryInSet>\n\n<AlarmAction></AlarmAction>\n</BinaryInSet>\n"), std::string::npos);
    EXPECT_EQ(document.find("<Entry>"), std::string::npos);
    // The tail is 13 + 1 + 7 = 21 characters, so no newline follows the closing Root tag.
    EXPECT_EQ(document.substr(document.size() - 21), "<Info></Info>\n</Root>");
    expectReadsBackTheSame(20, document, *setup, counts);
}

TEST(QvXmlSetupWriter, ListsWriteAsManyEntriesAsTheirCountsSay) {
    auto setup = emptySetup();
    setText(setup->SenSet_Entry_Name[0], "first");
    setText(setup->SenSet_Entry_Idx[0], "1");
    setText(setup->SenSet_Entry_Dest_Snmp1[0], "1");
    setText(setup->SenSet_Entry_Name[1], "second");
    setText(setup->SenSet_Entry_Idx[1], "2");
    // This entry has a text but lies beyond the count of 2, so it shows that the count ends the
    // list, not the first empty entry.
    setText(setup->SenSet_Entry_Name[2], "third, not counted");
    setText(setup->BinaryInSet_Entry_Name[0], "door");
    qvxml_setup_counts counts{};
    counts.SenSet = 2;
    counts.BinaryInSet = 1;
    const std::string document = write(*setup, counts);

    const std::size_t senSet = document.find("<SenSet>");
    // Cut down to one section, because BinaryInSet writes an Entry tag as well.
    const std::string sensors = document.substr(senSet, document.find("</SenSet>") - senSet);
    EXPECT_EQ(occurrences(sensors, "<Entry>"), 2u);
    EXPECT_EQ(sensors.find("third"), std::string::npos);
    const std::string firstEntry =
        "<Entry>\n<Name>first</Name>\n<ID></ID>\n<Units></Units>\n<Min></Min>\n<Max></Max>\n<Hyst></Hyst>\n<E></E>\n"
        "<Value></Value>\n<SNMPTrap></SNMPTrap>\n<EmailSMS></EmailSMS>\n<Color></Color>\n<State></State>\n"
        "<Calib></Calib>\n<Dest>\n<Snmp1>1</Snmp1>\n<Snmp2></Snmp2>\n<Snmp3></Snmp3>\n<Snmp4></Snmp4>\n"
        "<Mail1></Mail1>\n<Mail2></Mail2>\n<Delay></Delay>\n<E></E>\n</Dest>\n<Idx>1</Idx>\n</Entry>\n<Entry>\n"
        "<Name>second</Name>";
    EXPECT_EQ(sensors.substr(sensors.find("<Entry>"), firstEntry.size()), firstEntry);
    // The second sensor has Idx 2, so an empty Idx right before AlarmAction can only belong to the
    // door entry.
    EXPECT_NE(document.find("<Idx></Idx>\n</Entry>\n\n<AlarmAction></AlarmAction>"), std::string::npos);

    setText(setup->SenSet_Entry_Name[2], "");  // the record as read back holds only counted entries
    expectReadsBackTheSame(21, document, *setup, counts);
}

TEST(QvXmlSetupWriter, TextsAreEscapedAndReadBackPlain) {
    auto setup = emptySetup();
    // An XML parser turns a raw CR LF into LF, so the CR has to be written as &#13; to survive,
    // while the LF stays as it is. A raw "]]>" is not allowed in XML text, so its > is escaped
    // too.
    setText(setup->SenSet_Entry_Name[0], "R&D <lab> ]]> \r\n end");
    // Text that looks escaped is escaped once more: &amp; becomes &amp;amp;, and reading undoes
    // exactly one level.
    setText(setup->Agent_DeviceName, "&amp; stays as typed");
    setText(setup->Info, "<");
    qvxml_setup_counts counts{};
    counts.SenSet = 1;
    const std::string document = write(*setup, counts);
    EXPECT_NE(document.find("<Name>R&amp;D &lt;lab&gt; ]]&gt; &#13;\n end</Name>"), std::string::npos);
    EXPECT_NE(document.find("<DeviceName>&amp;amp; stays as typed</DeviceName>"), std::string::npos);
    EXPECT_NE(document.find("<Info>&lt;</Info>"), std::string::npos);
    expectReadsBackTheSame(22, document, *setup, counts);
}

TEST(QvXmlSetupWriter, DevsimSetupsReadBackTheSame) {
    for (const char* name : {"devsim-halcyr-setup.xml", "devsim-tarvos-setup.xml", "devsim-vessik-setup.xml"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(parse(23, readTestFile(name), QVXML_KIND_SETUP), 0);
        // A copy of what module 23 parsed. The written document goes into module 24, so the
        // comparison cannot be met by what the first parse left behind.
        const qvxml_setup read = ventrel::testing::setup(23);
        const qvxml_setup_counts counts = setupCounts(23);
        expectReadsBackTheSame(24, write(read, counts), read, counts);
    }
}

// Every field at its widest, every list at its capacity: the largest record there is.
TEST(QvXmlSetupWriter, FullRecordReadsBackTheSame) {
    auto setup = emptySetup();
    const std::string alphabet = "abc&<>\r\n\t \"'xyz0123456789";
    // The index runs on across fields, so they start at different characters: after 30 characters
    // the next field starts at 30 % 25 = 5, the >.
    std::size_t next = 0;
    for (const PathRow& row : setupPathTable().rows()) {
        for (int slot = 0; slot < row.slots; ++slot) {
            char* field = PathTable::field(setup.get(), row, slot);
            // The last two bytes of each field keep their zeros, so every text stays terminated.
            for (int i = 0; i < row.width - 2; ++i) field[i] = alphabet[next++ % alphabet.size()];
        }
    }
    const qvxml_setup_counts counts{64, 64, 42, 42, 42, 4, 4, 2, 2};
    expectReadsBackTheSame(25, write(*setup, counts), *setup, counts);
}

TEST(QvXmlSetupWriter, CountsOutsideTheListsAreLimited) {
    const auto setup = emptySetup();
    qvxml_setup_counts counts{};
    counts.SnmpTraps = 5;
    counts.User = 1000;
    counts.SenSet = -3;
    // The smallest int, written as a difference because 2147483648 does not fit an int.
    counts.GroupSet = -2147483647 - 1;
    const std::string document = write(*setup, counts);
    const auto section = [&](const std::string& name) {
        const std::size_t start = document.find("<" + name + ">");
        return document.substr(start, document.find("</" + name + ">") - start);
    };
    // Counts above the capacity are cut to it, 5 to 4 here and 1000 to 2 for User; negative ones
    // write no entry.
    EXPECT_EQ(occurrences(section("SnmpTraps"), "<Entry>"), 4u);
    EXPECT_EQ(occurrences(section("User"), "<Entry>"), 2u);
    EXPECT_EQ(occurrences(section("SenSet"), "<Entry>"), 0u);
    EXPECT_EQ(occurrences(section("GroupSet"), "<Entry>"), 0u);
    // Not compared after reading back, since the limited lists no longer match the counts passed
    // in.
    EXPECT_TRUE(xmllintAccepts(document));
}

TEST(QvXmlSetupWriter, ADocumentThatDoesNotFitLeavesTheBufferEmpty) {
    const auto setup = emptySetup();
    const qvxml_setup_counts none{};
    const std::string expected = write(*setup, none);
    const int length = static_cast<int>(expected.size());

    // Filled with 'x' so that the terminator found below must come from the writer. The size
    // passed includes that terminator, the returned length does not.
    std::vector<char> exact(expected.size() + 1, 'x');
    EXPECT_EQ(qvxml_setup_writer(*setup, none, exact.data(), length + 1), length);
    EXPECT_EQ(std::string(exact.data()), expected);

    // One byte less holds the text but not its terminator, which already counts as not fitting.
    std::vector<char> short1(expected.size(), 'x');
    EXPECT_EQ(qvxml_setup_writer(*setup, none, short1.data(), length), -1);
    // A caller that overlooks the -1 finds an empty string, not the start of a cut document.
    EXPECT_EQ(short1[0], '\0');

    // The engine's 20,000-byte work buffer cannot take a record whose lists are near capacity.
    std::vector<char> work(20000, 'x');
    // The texts are all empty here; the tags of these 266 entries alone exceed the buffer.
    const qvxml_setup_counts full{64, 64, 42, 42, 42, 4, 4, 2, 2};
    EXPECT_EQ(qvxml_setup_writer(*setup, full, work.data(), 20000), -1);
    EXPECT_EQ(work[0], '\0');
    // A null buffer or a size of 0 has no room even for the terminator and gives the same -1.
    EXPECT_EQ(qvxml_setup_writer(*setup, none, nullptr, 20000), -1);
    EXPECT_EQ(qvxml_setup_writer(*setup, none, work.data(), 0), -1);
}
