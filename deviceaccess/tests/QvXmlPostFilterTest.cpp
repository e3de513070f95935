// The setup POST filter: the golden output for a one-sensor setup, each rewriting rule on a
// small caller's text, what it refuses (the empty last Idx gives 85), and devsim's setups.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "deviceaccess/QvXmlPostFilter.h"
#include "deviceaccess/QvXmlSetupWriter.h"
#include "deviceaccess/tests/XmlTestSupport.h"

using namespace ventrel;
using namespace ventrel::testing;

namespace {

// What the filter puts before each result, whatever declaration the input had. It is 39 bytes
// long, so even a short input can grow: "<Root/>" has 7 bytes and becomes 39 + 13 = 52.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

struct Filtered {
    int result = 0;
    std::string text;     // the buffer up to its NUL afterwards
    bool restZero = true;  // every byte after the NUL is 0
};

// Runs the filter as qvxml_send_setup_xml does: the text in a zeroed buffer 1,024 bytes longer.
Filtered filter(const std::string& text, std::size_t spare = 1024, int id = 30) {
    std::vector<char> buffer(text.size() + spare, '\0');
    std::memcpy(buffer.data(), text.data(), text.size());
    Filtered out;
    out.result = qvxml_post_filter(id, buffer.data(), static_cast<int>(buffer.size()));
    out.text = buffer.data();
    // Starts at the NUL that ends the result. A shorter result written over a longer text would
    // leave the old tail behind it, and this loop would find it.
    for (std::size_t i = out.text.size(); i < buffer.size(); ++i) out.restZero = out.restZero && buffer[i] == '\0';
    return out;
}

std::string repeat(const std::string& part, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += part;
    return all;
}

}  // namespace

// Follows a setup record through writer and filter as one chain. The name holds a bare ampersand,
// and the posted text must show it as one reference: escaped a second time, it would read
// "&amp;amp;".
TEST(QvXmlPostFilter, OneSensorSetupFromTheWriter) {
    auto setup = std::make_unique<qvxml_setup>();
    setText(setup->SenSet_Entry_Name[0], "Temp & co");
    setText(setup->SenSet_Entry_ID[0], "1");
    setText(setup->SenSet_Entry_Units[0], "C");
    setText(setup->SenSet_Entry_Value[0], "22.5");
    setText(setup->SenSet_Entry_Min[0], "15.0");
    setText(setup->SenSet_Entry_Max[0], "30.0");
    setText(setup->SenSet_Entry_State[0], "0");
    setText(setup->SenSet_Entry_Idx[0], "1");
    setText(setup->Agent_DeviceName, "Lab");
    setText(setup->Network_Name, "Lab");
    setText(setup->Network_IPAddr, "192.168.1.99");
    qvxml_setup_counts counts{};
    // The count decides how many entries the writer puts out; filling slot 0 alone is not enough.
    counts.SenSet = 1;

    // As qvxml_send_setup does it: the writer's output, its length as the size.
    std::vector<char> work(20000, '\0');
    const int length = qvxml_setup_writer(*setup, counts, work.data(), static_cast<int>(work.size()));
    ASSERT_GT(length, 0);
    // The size is the writer's length with no spare room, so this call succeeds only because the
    // dropped elements make up for what the filter adds. The length check below states the same
    // bound.
    ASSERT_EQ(qvxml_post_filter(31, work.data(), length), 0) << qvxml_last_error(31).sdk_text;
    const std::string posted = work.data();
    EXPECT_EQ(posted, readTestFile("one-sensor-post.xml"));
    EXPECT_LE(posted.size(), static_cast<std::size_t>(length));
    // Shows move and removal in one string: Idx stands first although the record lists it last,
    // and Min follows ID directly because Units and Value, which lay between, are gone.
    EXPECT_NE(posted.find("\n<SenSet>\n<Entry>\n<Idx>1</Idx>\n<Name>Temp &amp; co</Name>\n<ID>1</ID>\n<Min>"), std::string::npos);
    EXPECT_EQ(posted.find("<Agent>"), std::string::npos);
    // The section is cut out before the search, since the rules depend on the path: a Value is
    // dropped under SenSet but kept under BinaryOutSet, so a search of the whole text would prove
    // less.
    const std::string sensors = posted.substr(posted.find("<SenSet>"), posted.find("</SenSet>") - posted.find("<SenSet>"));
    EXPECT_EQ(sensors.find("<Value>"), std::string::npos);
    EXPECT_EQ(sensors.find("<Units>"), std::string::npos);
    EXPECT_EQ(sensors.find("<State>"), std::string::npos);
    EXPECT_EQ(posted.find("192.168.1.99"), std::string::npos);
    EXPECT_TRUE(xmllintAccepts(posted));
}

TEST(QvXmlPostFilter, RewritingRules) {
    struct Case {
        const char* name;
        std::string input;
        std::string body;  // the result after the filter's declaration
    };
    // An Idx is taken from its place and written, after a line feed, right behind the start tag of
    // an element with its parent's path. The texts are used in order and are not tied to their
    // entry: with entries a (no Idx) and b (Idx 5), the 5 lands in a and b goes without. Dropping
    // goes by full path as well: Network loses HTTPport but keeps TelnetPort, and Value goes from
    // BinaryInSet but stays in BinaryOutSet.
    const Case cases[] = {
        {"an Idx written last moves first",
         "<Root><SenSet><Entry><Name>a</Name><Idx>3</Idx></Entry></SenSet></Root>",
         "<Root><SenSet><Entry>\n<Idx>3</Idx><Name>a</Name></Entry></SenSet></Root>"},
        {"items go to the next element with the parent's path",
         "<Root><SenSet><Entry><Name>a</Name></Entry><Entry><Name>b</Name><Idx>5</Idx></Entry></SenSet></Root>",
         "<Root><SenSet><Entry>\n<Idx>5</Idx><Name>a</Name></Entry><Entry><Name>b</Name></Entry></SenSet></Root>"},
        {"an output switch as the wrapper posts it",
         "<Root><BinaryOutSet><Entry><Idx>1</Idx><ID>151</ID><Value>1</Value></Entry></BinaryOutSet></Root>",
         "<Root><BinaryOutSet><Entry>\n<Idx>1</Idx><ID>151</ID><Value>1</Value></Entry></BinaryOutSet></Root>"},
        {"Network keeps its names and ports and loses its address",
         "<Root><Network><Name>n</Name><IPAddr>1.2.3.4</IPAddr><Submask>m</Submask><Gateway>g</Gateway>"
         "<HTTPport>80</HTTPport><TelnetPort>23</TelnetPort><SNMPPort>161</SNMPPort><DNSPrimary>d1</DNSPrimary>"
         "<DNSSecondary>d2</DNSSecondary><DHCP>0</DHCP></Network></Root>",
         "<Root><Network><Name>n</Name><TelnetPort>23</TelnetPort><SNMPPort>161</SNMPPort>"
         "<DNSPrimary>d1</DNSPrimary><DNSSecondary>d2</DNSSecondary></Network></Root>"},
        {"the readings, the clock and SysName are dropped",
         "<Root><Agent><Model>2</Model></Agent><BinaryInSet><Entry><Value>1</Value><State>0</State><Cnt>4</Cnt></Entry>"
         "</BinaryInSet><BinaryOutSet><Entry><Type>0</Type><Mode>1</Mode></Entry></BinaryOutSet><Time><TimeShift>1"
         "</TimeShift><Date>d</Date><Time>t</Time><Port>123</Port></Time><MIBIISysGroup><SysName>s</SysName>"
         "<SysLocation>l</SysLocation></MIBIISysGroup></Root>",
         "<Root><BinaryInSet><Entry><Cnt>4</Cnt></Entry></BinaryInSet><BinaryOutSet><Entry><Mode>1</Mode></Entry>"
         "</BinaryOutSet><Time><Port>123</Port></Time><MIBIISysGroup><SysLocation>l</SysLocation></MIBIISysGroup></Root>"},
        {"a User entry keeps only its moved Idx",
         "<Root><User><Entry><Name>root</Name><Pswd>pw</Pswd><Idx>1</Idx></Entry></User></Root>",
         "<Root><User><Entry>\n<Idx>1</Idx></Entry></User></Root>"},
        {"an Idx inside a dropped element does not bring the rest of it back",
         "<Root><User><Entry><Pswd>a<Idx/>secret</Pswd><Idx>1</Idx></Entry></User></Root>",
         "<Root><User><Entry>\n<Idx>1</Idx></Entry></User></Root>"},
        {"attributes, comments and processing instructions are gone; the declaration is the filter's",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!-- saved --><Root a=\"1\"><?app x?><Global b=\"2\">"
         "<Logo>caf\xE9</Logo><!-- c --></Global></Root>",
         "<Root><Global><Logo>caf\xC3\xA9</Logo></Global></Root>"},
        {"a moved Idx is escaped like any text", "<Root><E><Idx>1&amp;2</Idx></E></Root>",
         "<Root><E>\n<Idx>1&amp;2</Idx></E></Root>"},
        {"a text without a declaration gets one", "<Root/>", "<Root></Root>"},
        {"the reference for an ampersand stays a reference",
         "<Root><Global><Logo>A&amp;B &lt;C&gt;</Logo></Global></Root>",
         "<Root><Global><Logo>A&amp;B &lt;C&gt;</Logo></Global></Root>"},
        {"a CDATA section becomes escaped text", "<Root><Info><![CDATA[a<b&c]]></Info></Root>",
         "<Root><Info>a&lt;b&amp;c</Info></Root>"},
        {"runs of line feeds collapse to one",
         "<Root>\n\n\n<Info>x</Info>\n\n<Agent>\n<Model>2</Model>\n</Agent>\n</Root>",
         "<Root>\n<Info>x</Info>\n</Root>"},
        {"a prefixed root is filtered and written as Root",
         "<set:Root xmlns:set=\"urn:x\"><Global><Units>C</Units></Global><Network><Name>n</Name><IPAddr>1.2.3.4</IPAddr>"
         "<DHCP>1</DHCP></Network><User><Entry><Name>root</Name><Pswd>pw</Pswd><Idx>1</Idx></Entry></User></set:Root>",
         "<Root><Global><Units>C</Units></Global><Network><Name>n</Name></Network><User><Entry>\n<Idx>1</Idx></Entry>"
         "</User></Root>"},
        {"only the root loses its prefix", "<val:Root xmlns:val=\"urn:x\" xmlns:o=\"urn:o\"><o:Info>x</o:Info></val:Root>",
         "<Root><o:Info>x</o:Info></Root>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Filtered out = filter(c.input);
        ASSERT_EQ(out.result, 0) << qvxml_last_error(30).sdk_text;
        EXPECT_EQ(out.text, kDeclaration + c.body);
        // Matters when the result is shorter than the input, as in the User case, where names and
        // passwords of the old text would otherwise remain in the buffer behind the NUL.
        EXPECT_TRUE(out.restZero);
        EXPECT_TRUE(xmllintAccepts(out.text));
    }
}

TEST(QvXmlPostFilter, BytesAfterTheDocumentsEndAreNotRead) {
    // 64 bytes are enough: the result takes 52 and its NUL one more.
    std::vector<char> buffer(64, '\0');
    // Copies 7 bytes of document, the NUL and 8 bytes of other text, 16 in all, leaving out the
    // literal's own terminator. The size passed below covers them, yet the document ends at the
    // first NUL; if the rest were parsed, the call would fail as content after the root.
    std::memcpy(buffer.data(), "<Root/>\0<garbage", 16);
    ASSERT_EQ(qvxml_post_filter(32, buffer.data(), static_cast<int>(buffer.size())), 0);
    EXPECT_EQ(std::string(buffer.data()), kDeclaration + "<Root></Root>");
}

TEST(QvXmlPostFilter, RefusalsLeaveTheBufferUnchanged) {
    struct Case {
        const char* name;
        std::string input;
        int code;
        // Default room for the result. One case sets it to 1, which leaves an 8-byte buffer for a
        // 52-byte result.
        std::size_t spare = 1024;
    };
    // The cases pin down the limits from the refusing side: an Idx text of 100 bytes, 1,000 Idx
    // texts, a body above 20,000 bytes. The deep document has the path Root plus 250 names of 40
    // bytes with a separator each, 4 + 250 * 41 = 10,254 bytes. Broken markup gives
    // QV_ERR_XML_NOT_VALID, an exceeded limit QV_ERR_LENGTH_MAX, and an empty last Idx
    // QV_ERR_POINTER_NULL.
    const Case cases[] = {
        {"the last Idx is empty",
         "<Root><SenSet><Entry><Idx>1</Idx></Entry><Entry><Name>b</Name><Idx></Idx></Entry></SenSet></Root>",
         QV_ERR_POINTER_NULL},
        {"the only Idx is empty", "<Root><SenSet><Entry><Idx/></Entry></SenSet></Root>", QV_ERR_POINTER_NULL},
        {"a text that breaks off", "<Root><SenSet><Entry><Idx>1</Idx>", QV_ERR_XML_NOT_VALID},
        {"a mismatched end tag", "<Root><Global></Root>", QV_ERR_XML_NOT_VALID},
        {"an empty text", "", QV_ERR_XML_NOT_VALID},
        {"a root that is a dropped path", "<Root_Network_HTTPport>80</Root_Network_HTTPport>", QV_ERR_XML_NOT_VALID},
        {"an entity of the document", "<!DOCTYPE Root [<!ENTITY e \"x\">]><Root><Info>&e;</Info></Root>", QV_ERR_XML_NOT_VALID},
        {"an Idx text of 100 bytes", "<Root><E><Idx>" + std::string(100, '7') + "</Idx></E></Root>", QV_ERR_LENGTH_MAX},
        {"1,000 Idx texts", "<Root>" + repeat("<Idx>1</Idx>", 1000) + "</Root>", QV_ERR_LENGTH_MAX},
        {"a body above 20,000 bytes", "<Root><Info>" + std::string(20000, 'x') + "</Info></Root>", QV_ERR_LENGTH_MAX},
        {"a result longer than the buffer", "<Root/>", QV_ERR_LENGTH_MAX, 1},
        {"a path above 9,999 bytes", "<Root>" + repeat("<" + std::string(40, 'p') + ">", 250) +
                                         repeat("</" + std::string(40, 'p') + ">", 250) + "</Root>",
         QV_ERR_LENGTH_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share id 33, so the record is cleared to keep a case from passing on the code
        // its predecessor left.
        clearLastError(33);
        const Filtered out = filter(c.input, c.spare, 33);
        EXPECT_EQ(out.result, -1);
        EXPECT_EQ(lastErrorCode(33), c.code);
        // The caller's text must survive a refusal, which means the filter may not write to the
        // buffer before it knows that the whole result is valid and fits.
        EXPECT_EQ(out.text, c.input.substr(0, c.input.find('\0')));
    }
    // 999 Idx texts still fit.
    EXPECT_EQ(filter("<Root>" + repeat("<Idx>1</Idx>", 999) + "</Root>").result, 0);

    clearLastError(0);
    std::vector<char> buffer(16, '\0');
    EXPECT_EQ(qvxml_post_filter(100, buffer.data(), 16), -1);
    // An id out of range has no record, so its error is kept under id 0, cleared above for this
    // check.
    EXPECT_EQ(lastErrorCode(0), QV_ERR_ID_COUNT_MAX);
}

// What the writer makes of devsim's setups goes out well-formed, and a device reading it finds
// its sections without the dropped ones.
TEST(QvXmlPostFilter, DevsimSetupsThroughWriterAndFilter) {
    // Each setup is read into module 34, written, filtered, and read again into module 35. Two ids
    // keep both records available, so the fields can be compared one by one.
    for (const char* name : {"devsim-halcyr-setup.xml", "devsim-tarvos-setup.xml", "devsim-vessik-setup.xml"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(parse(34, readTestFile(name), QVXML_KIND_SETUP), 0);
        std::vector<char> work(20000, '\0');
        const int length = qvxml_setup_writer(setup(34), setupCounts(34), work.data(), static_cast<int>(work.size()));
        ASSERT_GT(length, 0);
        ASSERT_EQ(qvxml_post_filter(34, work.data(), length), 0) << qvxml_last_error(34).sdk_text;
        const std::string posted = work.data();
        EXPECT_TRUE(xmllintAccepts(posted));

        const qvxml_setup before = setup(34);
        const qvxml_setup_counts countsBefore = setupCounts(34);
        ASSERT_EQ(parse(35, posted, QVXML_KIND_SETUP), 0);
        // Empty here means dropped: the reader leaves a field empty when its element is absent.
        // Agent goes as a whole, Network loses its address but keeps its name.
        EXPECT_EQ(text(setup(35).Agent_MAC), "");
        EXPECT_EQ(text(setup(35).Network_IPAddr), "");
        EXPECT_EQ(text(setup(35).Network_Name), text(before.Network_Name));
        EXPECT_EQ(setupCounts(35).SenSet, countsBefore.SenSet);
        EXPECT_EQ(setupCounts(35).User, countsBefore.User);
        for (int i = 0; i < countsBefore.SenSet; ++i) {
            // Equal Idx texts in each slot show that moving them kept their order. Min stands for
            // the settings that are kept, Value for the readings that are dropped.
            EXPECT_EQ(text(setup(35).SenSet_Entry_Idx[i]), text(before.SenSet_Entry_Idx[i]));
            EXPECT_EQ(text(setup(35).SenSet_Entry_Min[i]), text(before.SenSet_Entry_Min[i]));
            EXPECT_EQ(text(setup(35).SenSet_Entry_Value[i]), "");
        }
    }
}
