// The XML document object: loading, selection by path, the child walk, and documents that must
// not be trusted (entities, external files, sizes).
#include "platform/controls/XmlDocument.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/runtime/VbError.h"
#include "platform/runtime/tests/TempFolder.h"

namespace platform {
namespace {

TEST(XmlDocument, SelectsElementsAndWalksTheirChildren) {
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXML("<set:Root xmlns:set=\"urn:x\">\n  <Agent><MAC>02:4F</MAC><MAC>AA:BB</MAC></Agent>\n"
                            "  <BinaryOutSet><Entry><ID>151</ID><Value> 1</Value></Entry>\n"
                            "    <Entry><ID>15<!-- c -->2</ID></Entry></BinaryOutSet>\n"
                            "  <Other><BinaryOutSet/></Other></set:Root>"));

    const XmlNodeList agents = doc.selectNodes("//Agent");
    ASSERT_EQ(agents.length(), 1u);
    std::string names;
    for (const XmlNode& child : agents.item(0).childNodes()) names += child.nodeName() + "=" + child.text() + ";";
    EXPECT_EQ(names, "MAC=02:4F;MAC=AA:BB;");

    const XmlNodeList sets = doc.selectNodes("//BinaryOutSet");
    ASSERT_EQ(sets.length(), 2u);
    EXPECT_EQ(sets.item(0).childNodes().length(), 2u) << "blank text between elements is dropped";
    // An element's text joins that of its descendants: "151" and " 1" give "151 1", with the inner
    // space kept.
    EXPECT_EQ(sets.item(0).childNodes().item(0).text(), "151 1");
    // The comment splits the number into two text nodes, "15" and "2", and adds nothing itself.
    EXPECT_EQ(sets.item(0).childNodes().item(1).text(), "152");
    EXPECT_EQ(sets.item(1).childNodes().length(), 0u);
    EXPECT_EQ(doc.selectNodes("//Missing").length(), 0u);
    // Indexes run from 0, so 2 is one past the end of this list of two.
    EXPECT_THROW(sets.item(2), VbError);
    EXPECT_EQ(doc.selectNodes("//Value").item(0).childNodes().item(0).nodeName(), "#text");
}

TEST(XmlDocument, TextThatIsNoDocumentIsNotLoaded) {
    XmlDocument doc;
    for (const char* text : {"", "<Root>", "<Root></Other>", "not xml", "<a/><b/>"}) {
        EXPECT_FALSE(doc.loadXML(text)) << text;
        // A failed load leaves nothing to select from, so asking is an error rather than an empty
        // list.
        EXPECT_THROW(doc.selectNodes("//a"), VbError) << text;
    }
    ASSERT_TRUE(doc.loadXML("<a/>"));
    // A document is loaded here, so the error comes from the malformed path.
    EXPECT_THROW(doc.selectNodes("//["), VbError);
}

// As the platform's object does by default, a document with a DTD is refused, so neither an
// external entity (a local file) nor nested entities can reach what is read.
TEST(XmlDocument, DocumentsWithADtdAreRefused) {
    testing::TempFolder folder;
    const std::string secret = folder.file("secret.txt");
    std::ofstream(secret) << "SECRET";
    // Each entity from b to j repeats the one before it ten times. Starting from the 10 characters
    // of a, b stands for 100 and j for 10,000,000,000, all from a text of less than a kilobyte.
    std::string laughs = "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">";
    char previous = 'a';
    for (char e = 'b'; e <= 'j'; ++e) {
        laughs += std::string("<!ENTITY ") + e + " \"";
        for (int i = 0; i < 10; ++i) laughs += std::string("&") + previous + ";";
        laughs += "\">";
        previous = e;
    }
    laughs += "]><r><v>&j;</v></r>";
    // The last case has no entities and no external subset, so the declaration alone has to cause
    // the refusal.
    const std::string cases[] = {
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret + "\">]><r><v>&x;</v></r>",
        laughs,
        "<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/r.dtd\"><r/>",
        "<!DOCTYPE r><r/>",
    };
    for (const std::string& text : cases) {
        XmlDocument doc;
        EXPECT_FALSE(doc.loadXML(text)) << text.substr(0, 60);
    }
}

TEST(XmlDocument, TooLargeTextIsRefused) {
    XmlDocument doc;
    // Well formed and 7 characters over kMaxXmlText, the length of the two tags, so size is the
    // only ground for refusing it.
    const std::string big = "<r>" + std::string(kMaxXmlText, 'x') + "</r>";
    EXPECT_FALSE(doc.loadXML(big));
}

}  // namespace
}  // namespace platform
