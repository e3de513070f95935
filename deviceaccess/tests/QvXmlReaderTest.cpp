// The device document reader: devsim's documents (plain and prefixed roots) fill the expected
// fields; the storage rule, entry placement and counting; width boundaries; what is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "deviceaccess/QvXmlModuleRecords.h"
#include "deviceaccess/QvXmlReader.h"
#include "deviceaccess/XmlSaxParser.h"
#include "deviceaccess/tests/XmlTestSupport.h"

using namespace ventrel;
using namespace ventrel::testing;

namespace {

constexpr int kValues = QVXML_KIND_VALUES;
constexpr int kSetup = QVXML_KIND_SETUP;

// Builds one list entry with a name and optional further markup. Nothing in it is special to
// sensors, so the tests use it for input entries too.
std::string sensor(const std::string& name, const std::string& more = {}) {
    return "<Entry><Name>" + name + "</Name>" + more + "</Entry>";
}

std::string repeat(const std::string& part, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += part;
    return all;
}

// Compares raw bytes, so it covers the whole record without naming its fields, including those
// that are not text.
bool allZero(const void* record, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(record);
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i] != 0) return false;
    return true;
}

}  // namespace

// A prefixed root is handled by rewriting the start tag in the caller's buffer before parsing, so
// this test checks both the changed text and the fields read from it.
TEST(QvXmlReader, DevsimHalcyrValuesWithPrefixedRoot) {
    const std::string original = readTestFile("devsim-halcyr-values.xml");
    std::string rewritten;
    ASSERT_EQ(parse(1, original, kValues, &rewritten), 0) << qvxml_last_error(1).sdk_text;

    // The start tag became "<Root>" and blanks; the prefixed end tag stays.
    const std::string startTag = "<val:Root xmlns:val=\"urn:ostrel:values\">";
    const std::size_t at = original.find(startTag);
    // Has to stop the test on failure: substr with npos as its start would throw.
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(rewritten.substr(0, at), original.substr(0, at));
    // The replacement keeps the length, so nothing behind the tag moves. The tag here has 40
    // bytes: "<Root>" takes 6 and 34 blanks fill the rest, which XML permits between the root's
    // start tag and its first child.
    EXPECT_EQ(rewritten.substr(at, startTag.size()), "<Root>" + std::string(startTag.size() - 6, ' '));
    EXPECT_EQ(rewritten.substr(at + startTag.size()), original.substr(at + startTag.size()));

    const qvxml_values& v = values(1);
    // The reader leaves the time at 0; stamping it is the engine's task after a successful read.
    EXPECT_EQ(v.read_time, 0);
    EXPECT_EQ(text(v.Agent_Version), "3.4.2");
    EXPECT_EQ(text(v.Agent_XmlVer), "2.34");
    EXPECT_EQ(text(v.Agent_DeviceName), "Server room");
    EXPECT_EQ(text(v.Agent_Model), "10");
    EXPECT_EQ(text(v.Agent_VendorID), "21796");
    EXPECT_EQ(text(v.Agent_MAC), "02:4F:53:00:00:02");
    EXPECT_EQ(text(v.Agent_Title), "Ostrel Halcyr 10");
    EXPECT_EQ(text(v.Agent_Contact), "");
    EXPECT_EQ(text(v.TemperRange_Min), "-40.0");
    EXPECT_EQ(text(v.TemperRange_Max), "85.0");

    const qvxml_values_counts& counts = valuesCounts(1);
    EXPECT_EQ(counts.BinaryInSet, 2);
    EXPECT_EQ(counts.BinaryOutSet, 3);
    EXPECT_EQ(counts.SenSet, 3);
    // Slots count from 0 in document order, so [1] is the second input. The ID and Idx texts are
    // stored as they come and need not match the slot: the sensor in slot 2 has ID 4.
    EXPECT_EQ(text(v.BinaryInSet_Entry_Name[1]), "Smoke detector");
    EXPECT_EQ(text(v.BinaryInSet_Entry_AlarmState[1]), "0");
    EXPECT_EQ(text(v.BinaryOutSet_Entry_ID[2]), "153");
    EXPECT_EQ(text(v.BinaryOutSet_Entry_Name[2]), "Door lock");
    EXPECT_EQ(text(v.BinaryOutSet_Entry_Value[1]), "1");
    EXPECT_EQ(text(v.SenSet_Entry_Name[2]), "Supply voltage");
    EXPECT_EQ(text(v.SenSet_Entry_ID[2]), "4");
    EXPECT_EQ(text(v.SenSet_Entry_Units[1]), "%RH");
    EXPECT_EQ(text(v.SenSet_Entry_Value[2]), "230.0");
    EXPECT_EQ(text(v.SenSet_Entry_Idx[2]), "4");
    EXPECT_EQ(text(v.SenSet_Entry_Name[3]), "");  // no fourth sensor
    EXPECT_EQ(text(v.Time_Date), "2026-12-17");
    EXPECT_EQ(text(v.Time_Time).size(), 8u);
}

TEST(QvXmlReader, DevsimTarvosSetupWithPlainRootIsNotRewritten) {
    const std::string original = readTestFile("devsim-tarvos-setup.xml");
    std::string afterwards;
    ASSERT_EQ(parse(2, original, kSetup, &afterwards), 0);
    // With a plain root the buffer must come back byte for byte the same.
    EXPECT_EQ(afterwards, original);

    const qvxml_setup& s = setup(2);
    const qvxml_setup_counts& c = setupCounts(2);
    EXPECT_EQ(c.BinaryInSet, 2);
    EXPECT_EQ(c.BinaryOutSet, 2);
    EXPECT_EQ(c.SenSet, 2);
    // A list without entries counts 0, whether its section is empty or absent; the reader does not
    // report the difference.
    EXPECT_EQ(c.TempRangeSet, 0);
    EXPECT_EQ(c.GroupSet, 0);
    EXPECT_EQ(c.SnmpTraps, 0);
    EXPECT_EQ(c.MailDest, 0);
    EXPECT_EQ(c.SnmpAccess, 1);
    EXPECT_EQ(c.User, 0);
    EXPECT_EQ(text(s.Agent_DeviceName), "Cold store");
    EXPECT_EQ(text(s.Agent_XmlVer), "2.0");
    EXPECT_EQ(text(s.Status_NtpState), "0");
    EXPECT_EQ(text(s.BinaryInSet_Entry_ID[1]), "3");
    // Field names are the element path below Root joined by underscores, so Dest_Snmp1 is a Snmp1
    // element inside the entry's Dest. Nested elements use the slot of the entry around them.
    EXPECT_EQ(text(s.BinaryInSet_Entry_Dest_Snmp1[1]), "1");
    EXPECT_EQ(text(s.BinaryInSet_Entry_Dest_E[1]), "1");
    EXPECT_EQ(text(s.SenSet_Entry_Name[1]), "Room temperature");
    EXPECT_EQ(text(s.SenSet_Entry_Value[0]), "-18.5");
    EXPECT_EQ(text(s.SenSet_Entry_Dest_Delay[1]), "0");
    EXPECT_EQ(text(s.Network_IPAddr), "127.0.0.3");
    EXPECT_EQ(text(s.Network_TelnetPort), "23");
    EXPECT_EQ(text(s.DataLogger_StorePeriod), "60");
    EXPECT_EQ(text(s.DataLogger_Report_E), "0");
    EXPECT_EQ(text(s.SnmpAccess_Entry_R[0]), "1");
    EXPECT_EQ(text(s.MIBIISysGroup_SysName), "Cold store");
}

TEST(QvXmlReader, DevsimHalcyrSetupWithPrefixedRootTrapDestinationAndUser) {
    ASSERT_EQ(parse(3, readTestFile("devsim-halcyr-setup.xml"), kSetup), 0);
    const qvxml_setup& s = setup(3);
    const qvxml_setup_counts& c = setupCounts(3);
    EXPECT_EQ(text(s.Agent_MAC), "02:4F:53:00:00:02");
    EXPECT_EQ(c.BinaryOutSet, 3);
    // The setup has one trap entry and one user, so both land in slot 0 of their lists.
    EXPECT_EQ(c.SnmpTraps, 1);
    EXPECT_EQ(text(s.SnmpTraps_Entry_IPaddr[0]), "127.0.0.1");
    EXPECT_EQ(text(s.SnmpTraps_Entry_Port[0]), "16162");
    EXPECT_EQ(text(s.SnmpTraps_Entry_E[0]), "1");
    EXPECT_EQ(c.User, 1);
    EXPECT_EQ(text(s.User_Entry_Name[0]), "admin");
    EXPECT_EQ(text(s.User_Entry_Idx[0]), "1");
    EXPECT_EQ(text(s.Info), "");
}

TEST(QvXmlReader, DevsimVessikDocumentsHaveSensorsOnly) {
    ASSERT_EQ(parse(4, readTestFile("devsim-vessik-values.xml"), kValues), 0);
    EXPECT_EQ(text(values(4).Agent_Model), "33");
    EXPECT_EQ(text(values(4).Agent_XmlVer), "1.00");
    EXPECT_EQ(valuesCounts(4).BinaryInSet, 0);
    EXPECT_EQ(valuesCounts(4).BinaryOutSet, 0);
    EXPECT_GE(valuesCounts(4).SenSet, 3);
    // Uses the same module id as the values document. The two kinds have separate records: the
    // sensor count of the values parse is still there to compare with after this parse.
    ASSERT_EQ(parse(4, readTestFile("devsim-vessik-setup.xml"), kSetup), 0);
    EXPECT_EQ(setupCounts(4).SenSet, valuesCounts(4).SenSet);
    EXPECT_EQ(text(setup(4).SenSet_Entry_State[0]), "1");
}

// The storage rule, entry placement and counting, each shown by a small document.
TEST(QvXmlReader, StorageAndPlacementRules) {
    struct Case {
        const char* name;
        std::string document;
        // Receives the records of the parse just made. The parameters are const references, so a
        // check cannot disturb the next case.
        std::function<void(const qvxml_values&, const qvxml_values_counts&)> check;
    };
    // Fills a 52-byte name field to its limit of 50. One check below captures it by reference, so
    // it has to outlive the table.
    const std::string fifty(50, 'n');
    // Text reaches a field in chunks, split at references, comments and the like, and each chunk
    // is appended whole or dropped whole. In "1234567&amp;8" the 7 bytes exceed the 6 that Model
    // holds and are dropped; then "&" and "8" fit, leaving "&8". Appending also explains why a
    // repeated Model element with 2 and 2 reads "22": the field is not emptied when an element
    // starts again.
    const Case cases[] = {
        {"predefined entity reference is stored resolved",
         document("<Agent><DeviceName>Lab &amp; store &lt;1&gt;</DeviceName></Agent>"),
         [](auto& v, auto&) { EXPECT_EQ(text(v.Agent_DeviceName), "Lab & store <1>"); }},
        {"character references are resolved to UTF-8",
         document("<Agent><DeviceName>Sala &#233;&#x20AC;</DeviceName></Agent>"),
         [](auto& v, auto&) { EXPECT_EQ(text(v.Agent_DeviceName), "Sala \xC3\xA9\xE2\x82\xAC"); }},
        {"the same single element twice joins its texts",
         document("<Agent><Model>2</Model><Model>2</Model></Agent>"),
         [](auto& v, auto&) { EXPECT_EQ(text(v.Agent_Model), "22"); }},
        {"three sensors then two inputs are counted and placed from slot 0",
         document("<SenSet>" + sensor("s0") + sensor("s1") + sensor("s2") + "</SenSet><BinaryInSet>" +
                  sensor("i0") + sensor("i1") + "</BinaryInSet>"),
         [](auto& v, auto& c) {
             // Each list has its own position: the three sensors before them do not push the
             // inputs to slot 3.
             EXPECT_EQ(c.SenSet, 3);
             EXPECT_EQ(c.BinaryInSet, 2);
             EXPECT_EQ(c.BinaryOutSet, 0);
             EXPECT_EQ(text(v.SenSet_Entry_Name[2]), "s2");
             EXPECT_EQ(text(v.BinaryInSet_Entry_Name[0]), "i0");
             EXPECT_EQ(text(v.BinaryInSet_Entry_Name[1]), "i1");
         }},
        {"an Idx plays no part in placing the entry",
         document("<SenSet><Entry><Idx>7</Idx><Name>first</Name></Entry></SenSet>"),
         [](auto& v, auto& c) {
             // The slot comes from the order in the document. An entry with Idx 7 that comes first
             // is in slot 0, and a caller that needs the device's number must read the Idx field.
             EXPECT_EQ(c.SenSet, 1);
             EXPECT_EQ(text(v.SenSet_Entry_Name[0]), "first");
             EXPECT_EQ(text(v.SenSet_Entry_Idx[0]), "7");
         }},
        {"entries of an unknown section change no field and no count",
         document("<Extra><Entry><Name>x</Name><ID>9</ID></Entry></Extra><SenSet>" + sensor("s0") + "</SenSet>"),
         [](auto& v, auto& c) {
             EXPECT_EQ(c.SenSet, 1);
             EXPECT_EQ(c.BinaryInSet + c.BinaryOutSet, 0);
             EXPECT_EQ(text(v.SenSet_Entry_Name[0]), "s0");
             // The unknown section had an ID of 9. An empty field here shows that its entry did
             // not leak into the slot the next sensor uses.
             EXPECT_EQ(text(v.SenSet_Entry_ID[0]), "");
         }},
        {"a list split by another section goes on where it stopped",
         document("<SenSet>" + sensor("a") + "</SenSet><Extra><Entry/></Extra><SenSet>" + sensor("b") + "</SenSet>"),
         [](auto& v, auto& c) {
             // The position survives the end of a section, so a second SenSet adds to the list and
             // does not overwrite slot 0.
             EXPECT_EQ(c.SenSet, 2);
             EXPECT_EQ(text(v.SenSet_Entry_Name[0]), "a");
             EXPECT_EQ(text(v.SenSet_Entry_Name[1]), "b");
         }},
        {"blanks and line breaks inside a leaf are stored with the text",
         document("<SenSet><Entry><Name>\n  Tank  \n</Name></Entry></SenSet>"),
         [](auto& v, auto&) { EXPECT_EQ(text(v.SenSet_Entry_Name[0]), "\n  Tank  \n"); }},
        {"attributes, comments and processing instructions are ignored",
         document("<Agent kind=\"x\"><!-- c --><?pi data?><MAC a=\"1\">00:11<!--x-->:22</MAC></Agent>"),
         [](auto& v, auto&) { EXPECT_EQ(text(v.Agent_MAC), "00:11:22"); }},
        {"a CDATA section is text",
         document("<Agent><Title><![CDATA[<b>bold</b>]]></Title></Agent>"),
         [](auto& v, auto&) { EXPECT_EQ(text(v.Agent_Title), "<b>bold</b>"); }},
        {"a chunk that does not fit is dropped, later ones are tried again",
         document("<Agent><Model>1234567&amp;8</Model></Agent>"),
         [](auto& v, auto&) { EXPECT_EQ(text(v.Agent_Model), "&8"); }},
        {"a 50-byte name is stored whole, the chunk after it is dropped",
         document("<BinaryInSet><Entry><Name>" + fifty + "&amp;</Name></Entry></BinaryInSet>"),
         [&](auto& v, auto&) { EXPECT_EQ(text(v.BinaryInSet_Entry_Name[0]), fifty); }},
        {"an element whose name holds the separator reads like the nested path",
         document("<Agent_Model>15</Agent_Model>"),
         [](auto& v, auto&) { EXPECT_EQ(text(v.Agent_Model), "15"); }},
        {"a root that is not Root fills nothing",
         "<Other><Agent><Model>2</Model></Agent></Other>",
         [](auto& v, auto& c) {
             // Paths are matched from Root on, so a well-formed document with another root parses
             // with result 0 and fills nothing.
             EXPECT_TRUE(allZero(&v, sizeof v));
             EXPECT_EQ(c.SenSet, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(parse(5, c.document, kValues), 0) << qvxml_last_error(5).sdk_text;
        c.check(values(5), valuesCounts(5));
    }
}

// A field of width w keeps a text of w - 2 bytes and drops one of w - 1 whole.
TEST(QvXmlReader, WidthBoundaries) {
    struct Case {
        const char* element;  // the leaf, wrapped in its containers by `wrap`
        std::function<std::string(const std::string&)> wrap;
        std::function<std::string(const qvxml_values&)> field;
        int width;
    };
    // Returns a function that wraps a text in the given Agent element. The name is captured by
    // value because the returned lambda lives on after this call ends.
    const auto agent = [](const char* name) {
        return [name](const std::string& t) { return "<Agent><" + std::string(name) + ">" + t + "</" + name + "></Agent>"; };
    };
    // The same for a leaf inside a list entry. There is one entry, so the field to look at is in
    // slot 0.
    const auto entry = [](const char* list, const char* name) {
        return [list, name](const std::string& t) {
            return "<" + std::string(list) + "><Entry><" + name + ">" + t + "</" + name + "></Entry></" + list + ">";
        };
    };
    const Case cases[] = {
        {"SenSet Color (4)", entry("SenSet", "Color"), [](auto& v) { return text(v.SenSet_Entry_Color[0]); }, 4},
        {"Model (8)", agent("Model"), [](auto& v) { return text(v.Agent_Model); }, 8},
        {"BinaryInSet ID (12)", entry("BinaryInSet", "ID"), [](auto& v) { return text(v.BinaryInSet_Entry_ID[0]); }, 12},
        {"MAC (20)", agent("MAC"), [](auto& v) { return text(v.Agent_MAC); }, 20},
        {"BinaryInSet Name (52)", entry("BinaryInSet", "Name"), [](auto& v) { return text(v.BinaryInSet_Entry_Name[0]); }, 52},
        {"Title (152)", agent("Title"), [](auto& v) { return text(v.Agent_Title); }, 152},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        const std::string fits(static_cast<std::size_t>(c.width - 2), 'x');
        const std::string tooLong(static_cast<std::size_t>(c.width - 1), 'y');
        ASSERT_EQ(parse(6, document(c.wrap(fits)), kValues), 0);
        EXPECT_EQ(c.field(values(6)), fits);
        ASSERT_EQ(parse(6, document(c.wrap(tooLong)), kValues), 0);
        // The parse before this one filled the field, so an empty result also shows that the old
        // text was cleared and not left standing.
        EXPECT_EQ(c.field(values(6)), "");
    }
}

TEST(QvXmlReader, EntriesPastTheCapacityAreIgnoredAndNotCounted) {
    // Writes each entry's own number into it, so that a slot's text shows which entry it came
    // from: slot 41 must read "41".
    const auto numbered = [](const char* name, int count) {
        std::string entries;
        for (int i = 0; i < count; ++i) entries += std::string("<Entry><") + name + ">" + std::to_string(i) + "</" + name + "></Entry>";
        return entries;
    };
    // One sensor above the capacity of 42, and one input and two outputs above 64. The parse still
    // succeeds: surplus entries are no error, and a caller cannot tell from the count that some
    // were left out.
    const std::string doc = document("<SenSet>" + numbered("Name", 43) + "</SenSet><BinaryInSet>" + numbered("ID", 65) +
                                     "</BinaryInSet><BinaryOutSet>" + numbered("ID", 66) + "</BinaryOutSet>");
    ASSERT_EQ(parse(7, doc, kValues), 0);
    EXPECT_EQ(valuesCounts(7).SenSet, 42);
    EXPECT_EQ(valuesCounts(7).BinaryInSet, 64);
    EXPECT_EQ(valuesCounts(7).BinaryOutSet, 64);
    EXPECT_EQ(text(values(7).SenSet_Entry_Name[41]), "41");
    EXPECT_EQ(text(values(7).BinaryInSet_Entry_ID[63]), "63");
    EXPECT_EQ(text(values(7).BinaryOutSet_Entry_ID[63]), "63");
    // Nothing of the ignored entries ran into the neighbouring lists.
    EXPECT_EQ(text(values(7).Time_Date), "");

    // The same rule for the short setup lists: five traps against four slots and three users
    // against two. SysContact is checked as a field that overflowing entries must not reach.
    const std::string traps = document("<SnmpTraps>" + repeat("<Entry><IPaddr>192.168.100.200:16</IPaddr></Entry>", 5) +
                                       "</SnmpTraps><User>" + repeat("<Entry><Name>u</Name></Entry>", 3) + "</User>");
    ASSERT_EQ(parse(7, traps, kSetup), 0);
    EXPECT_EQ(setupCounts(7).SnmpTraps, 4);
    EXPECT_EQ(text(setup(7).SnmpTraps_Entry_IPaddr[3]), "192.168.100.200:16");  // 18 bytes fit
    EXPECT_EQ(setupCounts(7).User, 2);
    EXPECT_EQ(text(setup(7).MIBIISysGroup_SysContact), "");
}

TEST(QvXmlReader, SetupListsFillTheirSlots) {
    std::string traps;
    // Gives each trap texts made from its number, so that a mix-up of slots or fields shows as a
    // wrong text and not just as a wrong count.
    for (int i = 0; i < 4; ++i)
        traps += "<Entry><Community>c" + std::to_string(i) + "</Community><IPaddr>10.0.0." + std::to_string(i) +
                 "</IPaddr><Port>162</Port><E>1</E><Idx>" + std::to_string(i + 1) + "</Idx></Entry>";
    const std::string doc =
        prefixedDocument("set", "<SnmpTraps>" + traps + "</SnmpTraps><User><Entry><Name>root</Name><Pswd>pw</Pswd><Idx>1</Idx></Entry>"
                                "<Entry><Name>guest</Name><Pswd></Pswd><Idx>2</Idx></Entry></User>"
                                "<GroupSet><Entry><Alarm><Subj>s</Subj><Body>b</Body></Alarm><Dest><E>1</E></Dest></Entry></GroupSet>");
    ASSERT_EQ(parse(8, doc, kSetup), 0);
    EXPECT_EQ(setupCounts(8).SnmpTraps, 4);
    for (int i = 0; i < 4; ++i) {
        // Community and address of one entry must meet in the same slot; both carry the number i.
        EXPECT_EQ(text(setup(8).SnmpTraps_Entry_Community[i]), "c" + std::to_string(i));
        EXPECT_EQ(text(setup(8).SnmpTraps_Entry_IPaddr[i]), "10.0.0." + std::to_string(i));
    }
    EXPECT_EQ(setupCounts(8).User, 2);
    EXPECT_EQ(text(setup(8).User_Entry_Name[1]), "guest");
    EXPECT_EQ(text(setup(8).User_Entry_Pswd[0]), "pw");
    EXPECT_EQ(text(setup(8).User_Entry_Idx[1]), "2");
    EXPECT_EQ(setupCounts(8).GroupSet, 1);
    // The leaf is two levels below the entry, Alarm then Body, and still takes the entry's slot.
    EXPECT_EQ(text(setup(8).GroupSet_Entry_Alarm_Body[0]), "b");
    EXPECT_EQ(text(setup(8).GroupSet_Entry_Dest_E[0]), "1");
}

TEST(QvXmlReader, EveryParseStartsFromAnEmptyRecord) {
    ASSERT_EQ(parse(9, document("<Agent><Model>10</Model></Agent><SenSet>" + sensor("a") + "</SenSet>"), kValues), 0);
    // Written straight into the record, as no element of a document sets this field. It can
    // therefore return to 0 only if the parse resets the whole record, not just the fields it
    // meets.
    qvxml_module_records(9).values->read_time = 1700000000;  // as the engine stamps it
    ASSERT_EQ(parse(9, document("<Agent><MAC>m</MAC></Agent>"), kValues), 0);
    EXPECT_EQ(values(9).read_time, 0);
    EXPECT_EQ(text(values(9).Agent_Model), "");
    EXPECT_EQ(text(values(9).SenSet_Entry_Name[0]), "");
    // The second document has no SenSet, so a 0 shows that counts are reset along with the texts.
    EXPECT_EQ(valuesCounts(9).SenSet, 0);
    EXPECT_EQ(text(values(9).Agent_MAC), "m");
}

// Only a document read to its end counts; the one exception is the end tag of a prefixed root,
// which the rewrite leaves unmatched.
TEST(QvXmlReader, WhatIsNotAWholeDocumentFails) {
    // Holds a NUL in the middle of the Model text. It is an array so that sizeof gives the full
    // length; a string made from the pointer alone would end after the 1.
    static constexpr char kWithNul[] = "<Root><Agent><Model>1\0</Model></Agent></Root>";
    struct Case {
        const char* name;
        std::string text;
        int kind;
    };
    // The start tag of a prefixed root is rewritten but its end tag is not, so "</val:Root>" meets
    // an open "<Root>" and that one mismatch is tolerated. The cases mark its borders: all inner
    // elements must be closed, the start tag must really have been rewritten, the prefix must be
    // that of the kind, and neither more content nor a second end tag may follow.
    const Case cases[] = {
        {"an empty text", "", kValues},
        {"an HTML error page", "<html><body><h1>404 Not Found</h1></body>", kValues},
        {"plain text", "Not Found", kValues},
        {"a mismatched inner end tag", document("<Agent><Model>2</MAC></Agent>"), kValues},
        {"a prefixed root with an element left open", "<val:Root><Agent><Model>2</Model></val:Root>", kValues},
        {"a prefixed root with content after its end", prefixedDocument("val", "<Agent/>") + "<more/>", kValues},
        {"a prefixed end tag without the rewrite", "<Root><Agent/></val:Root>", kValues},
        {"the other kind's prefix", "<Root><Agent/></set:Root>", kValues},
        {"a prefixed root that ends twice", prefixedDocument("set", "<Agent/>") + "</set:Root>", kSetup},
        {"an entity declared in the document",
         "<?xml version=\"1.0\"?><!DOCTYPE Root [<!ENTITY n \"Lab\">]><Root><Agent><DeviceName>&n;</DeviceName></Agent></Root>",
         kValues},
        {"an external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE Root [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>"
         "<Root><Agent><DeviceName>&x;</DeviceName></Agent></Root>",
         kValues},
        {"a text with a NUL byte", std::string(kWithNul, sizeof kWithNul - 1), kValues},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing makes sure that the code and text below come from this case, as all cases use
        // id 10.
        clearLastError(10);
        EXPECT_EQ(parse(10, c.text, c.kind), -1);
        EXPECT_EQ(lastErrorCode(10), QV_ERR_XML_NOT_VALID);
        EXPECT_STREQ(qvxml_last_error(10).sdk_text, "XML file not valid");
    }
    // Nothing of the entities' replacement texts was stored.
    EXPECT_EQ(text(values(10).Agent_DeviceName), "");
}

TEST(QvXmlReader, BadInputPrintsNothing) {
    ::testing::internal::CaptureStderr();
    // Combines an encoding name, a byte that does not belong to plain text and broken markup. The
    // parser's complaints must reach the caller through the error record, not through stderr.
    EXPECT_EQ(parse(10, "<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?><Root>\x9b<Ma</Root>", kValues), -1);
    EXPECT_EQ(parse(10, "<Root><A></B></Root>", kValues), -1);
    // This call also ends the capture, so it has to come after both parses.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(lastErrorCode(10), QV_ERR_XML_NOT_VALID);
}

TEST(QvXmlReader, ADocumentThatBreaksOffKeepsWhatWasReadButFails) {
    const std::string doc = document("<Agent><Model>10</Model></Agent><SenSet>" + sensor("s0") + sensor("s1") +
                                     "<Entry><Name>s2</Name><Value>1.5</Value>");
    // Keeps the text up to and including the closing tag of Value, which is 8 bytes long. Entry,
    // SenSet and Root are then still open, as when a transfer stops midway.
    const std::string cut = doc.substr(0, doc.find("</Value>") + 8);
    EXPECT_EQ(parse(11, cut, kValues), -1);
    EXPECT_EQ(lastErrorCode(11), QV_ERR_XML_NOT_VALID);
    EXPECT_EQ(text(values(11).Agent_Model), "10");
    EXPECT_EQ(text(values(11).SenSet_Entry_Name[2]), "s2");
    EXPECT_EQ(text(values(11).SenSet_Entry_Value[2]), "1.5");
    // Fields are stored while reading, but an entry is counted when it ends. The result is -1 with
    // slot 2 already filled, so a caller has to go by the return value and must not take filled
    // fields for a complete document.
    EXPECT_EQ(valuesCounts(11).SenSet, 2);  // the unfinished entry is not counted
}

// An HTML error page fills nothing; whether it also fails depends on its being well-formed
// (the engine's getters refuse a body without "<?xml " either way).
TEST(QvXmlReader, AnHtmlBodyLeavesTheRecordEmpty) {
    ASSERT_EQ(parse(12, document("<Agent><Model>10</Model></Agent>"), kValues), 0);
    // A well-formed page gives 0 although nothing in it is device data, so a result of 0 alone
    // does not show that a device answered.
    EXPECT_EQ(parse(12, "<html><body>Error</body></html>", kValues), 0);
    EXPECT_TRUE(allZero(&values(12), sizeof(qvxml_values)));
    ASSERT_EQ(parse(12, document("<Agent><Model>10</Model></Agent>"), kValues), 0);
    // The unclosed br makes the same page malformed and the parse fails. The record is empty in
    // both cases; the good document parsed before each page shows that the emptying is the parse's
    // own work.
    EXPECT_EQ(parse(12, "<html><body>Error<br></body></html>", kValues), -1);
    EXPECT_TRUE(allZero(&values(12), sizeof(qvxml_values)));
}

TEST(QvXmlReader, RefusalsBeforeParsing) {
    // An array and not a pointer to a literal, because the parser takes a buffer it may write to.
    // The 7 passed below is the length without the NUL.
    char doc[] = "<Root/>";
    clearLastError(13);
    EXPECT_EQ(qvxml_parse(13, doc, 7, 2), -1);  // an invalid kind records nothing
    EXPECT_EQ(lastErrorCode(13), 0);

    clearLastError(0);
    EXPECT_EQ(qvxml_parse(100, doc, 7, kValues), -1);
    // Ids 100 and -1 lie outside the range on either side. Neither has an error record, so the
    // error goes to id 0, which is cleared before each call to tell the two apart.
    EXPECT_EQ(lastErrorCode(0), QV_ERR_ID_COUNT_MAX);
    clearLastError(0);
    EXPECT_EQ(qvxml_parse(-1, doc, 7, kValues), -1);
    EXPECT_EQ(lastErrorCode(0), QV_ERR_ID_COUNT_MAX);

    // The blanks alone reach the limit, so the root around them takes the text over it. They are
    // harmless as content, which leaves the length as the reason for the refusal.
    std::string huge = document(std::string(kMaxXmlTextBytes, ' '));
    EXPECT_EQ(qvxml_parse(13, huge.data(), static_cast<int>(huge.size()), kValues), -1);
    EXPECT_EQ(lastErrorCode(13), QV_ERR_LENGTH_MAX);

    // A path longer than the reader's path buffer (9,999 bytes).
    const std::string deep = document(repeat("<Level_Of_A_Deep_Document_With_A_Long_Name>", 240) +
                                      repeat("</Level_Of_A_Deep_Document_With_A_Long_Name>", 240));
    EXPECT_EQ(parse(13, deep, kValues), -1);
    EXPECT_EQ(lastErrorCode(13), QV_ERR_XML_NOT_VALID);
}

TEST(QvXmlReader, RecordsThatCannotBeMadeGiveError5AndAreTriedAgain) {
    // Records are kept between parses, so they must be released first; otherwise the parse would
    // find them in place and never reach the creation that is to fail.
    qvxml_free_records(14);
    ventrel::testing::failNextRecordCreation();
    EXPECT_EQ(parse(14, document("<Agent/>"), kSetup), -1);
    EXPECT_EQ(lastErrorCode(14), QV_ERR_MEMORY);
    // The pointer stays null after the failure, so code that reads the records directly has to
    // check it. The next parse creates them without any reset by the caller.
    EXPECT_EQ(qvxml_module_records(14).setup, nullptr);
    EXPECT_EQ(parse(14, document("<Agent><Model>2</Model></Agent>"), kSetup), 0);
    EXPECT_EQ(text(setup(14).Agent_Model), "2");
}

TEST(QvXmlReader, RootRewrite) {
    struct Case {
        const char* name;
        std::string before;
        int kind;
        std::string after;
    };
    // The rewrite keeps the length in each case. The first tag has 16 bytes, so 6 for "<Root>"
    // leave 10 blanks, and "<set:Root>" with 10 bytes leaves 4. Without a closing bracket the end
    // of the tag is unknown and the text stays as it is.
    const Case cases[] = {
        {"values prefix", "x<val:Root a=\"1\">y", kValues, "x<Root>          y"},
        {"setup prefix", "<set:Root>", kSetup, "<Root>    "},
        {"only the first occurrence", "<val:Root><val:Root>", kValues, "<Root>    <val:Root>"},
        {"no closing bracket", "<val:Root xmlns", kValues, "<val:Root xmlns"},
        {"the other kind's prefix", "<set:Root>", kValues, "<set:Root>"},
        {"no prefix", "<Root>", kValues, "<Root>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, since the rewrite works in place and the original is needed for the comparison.
        std::string text = c.before;
        // The return value says whether the text was changed, so the expected value follows from
        // the case itself: true when before and after differ.
        EXPECT_EQ(qvxml_replace_root(text.data(), text.size(), c.kind), c.after != c.before);
        EXPECT_EQ(text, c.after);
    }
}
