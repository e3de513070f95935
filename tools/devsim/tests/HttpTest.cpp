// The documents over HTTP: curl fetches values.xml and setup.xml, xmllint accepts them and
// finds the fields at their element paths; a posted BinaryOutSet switches an output; setup.xml
// asks for Basic authorization when a user is set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/devsim/testing/DevsimProcess.h"
#include "tools/devsim/tests/TestConfig.h"
#include "tools/devsim/tests/TestTools.h"

namespace devsim::testing {
namespace {

// The value of an XPath expression over a document, as xmllint prints it.
std::string xpath(const std::string& document, const std::string& expression) {
    const ProgramResult result = xmllint({"--xpath", expression}, document);
    std::string value = result.out;
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
}

std::string postDocument(int id, int value) {
    return "<Root><BinaryOutSet><Entry><ID>" + std::to_string(id) + "</ID><Value>" + std::to_string(value) +
           "</Value></Entry></BinaryOutSet></Root>";
}

TEST(Http, DocumentsAreWellFormedXml) {
    DevsimProcess sim;  // the built-in devices, the Halcyr one with a prefixed root
    for (const DevsimDevice& device : sim.devices()) {
        for (const char* path : {"/values.xml", "/setup.xml"}) {
            SCOPED_TRACE(device.url(path));
            const std::string document = fetch(device.url(path));
            const ProgramResult lint = xmllint({"--noout"}, document);
            EXPECT_EQ(lint.exitCode, 0) << lint.err;
            // Some readers keep at most 19,999 bytes of a document.
            EXPECT_LT(document.size(), 20000u);
            EXPECT_EQ(xpath(document, "local-name(/*)"), "Root");
            EXPECT_EQ(xpath(document, "string(/*/Agent/MAC)"), device.mac);
        }
    }
    EXPECT_NE(fetch(sim.device(1).url("/values.xml")).find("<val:Root"), std::string::npos);
    EXPECT_NE(fetch(sim.device(1).url("/setup.xml")).find("<set:Root"), std::string::npos);
}

TEST(Http, FieldsStandAtTheirElementPaths) {
    DevsimProcess sim(kTestConfig);
    struct Case {
        int device;
        const char* path;
        const char* expression;
        const char* expected;
    };
    const Case cases[] = {
        {1, "/values.xml", "string(/Root/Agent/DeviceName)", "Lab Halcyr"},
        {1, "/values.xml", "string(/Root/Agent/Model)", "10"},
        {1, "/values.xml", "string(/Root/Agent/XmlVer)", "2.34"},
        {1, "/values.xml", "count(/Root/SenSet/Entry)", "2"},
        {1, "/values.xml", "string(/Root/SenSet/Entry[1]/Value)", "21.5"},
        {1, "/values.xml", "string(/Root/SenSet/Entry[1]/Min)", "10.0"},
        {1, "/values.xml", "string(/Root/SenSet/Entry[1]/Units)", "C"},
        {1, "/values.xml", "string(/Root/SenSet/Entry[2]/ID)", "7"},
        {1, "/values.xml", "string(/Root/SenSet/Entry[2]/Units)", "%RH"},
        {1, "/values.xml", "string(/Root/SenSet/Entry[2]/Value)", "-999.9"},  // invalid sensor
        {1, "/values.xml", "string(/Root/SenSet/Entry[2]/State)", "4"},       // sensor invalid
        {1, "/values.xml", "string(/Root/BinaryInSet/Entry[1]/ID)", "2"},
        {1, "/values.xml", "string(/Root/BinaryInSet/Entry[1]/Alarm)", "0"},  // Halcyr: active when on
        {1, "/values.xml", "string(/Root/BinaryInSet/Entry[1]/State)", "2"},  // on, so in alarm
        {1, "/values.xml", "string(/Root/BinaryOutSet/Entry[2]/ID)", "154"},  // row 4 + 150
        {1, "/values.xml", "string(/Root/BinaryOutSet/Entry[2]/Value)", "1"},
        {2, "/values.xml", "string(/Root/Agent/XmlVer)", "2.0"},
        {2, "/values.xml", "string(/Root/BinaryInSet/Entry[1]/Alarm)", "1"},  // Tarvos: active when off
        {2, "/values.xml", "string(/Root/BinaryInSet/Entry[2]/Alarm)", "0"},  // Tarvos: inactive
        {2, "/values.xml", "string(/Root/SenSet/Entry[1]/Value)", "-18.4"},
        {3, "/values.xml", "string(/Root/Agent/Model)", "52"},
        {3, "/values.xml", "string(/Root/SenSet/Entry[1]/State)", "1"},       // Vessik: normal
        {3, "/values.xml", "string(/Root/SenSet/Entry[3]/State)", "0"},       // Vessik: invalid
        {3, "/values.xml", "string(/Root/SenSet/Entry[2]/Max)", "90.0"},
        {1, "/setup.xml", "string(/Root/Network/IPAddr)", "127.0.0.2"},
        {1, "/setup.xml", "count(/Root/SnmpAccess/Entry)", "1"},
        {1, "/setup.xml", "string(/Root/BinaryOutSet/Entry[1]/ID)", "151"},
        {1, "/setup.xml", "string(/Root/SenSet/Entry[1]/Dest/E)", "1"},
        {2, "/setup.xml", "string(/Root/Agent/MAC)", "02:4F:53:0A:00:03"},
        {1, "/setup.xml", "local-name(/Root/*[last()])", "Info"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " of device " + std::to_string(c.device) + ": " + c.expression);
        EXPECT_EQ(xpath(fetch(sim.device(c.device).url(c.path)), c.expression), c.expected);
    }
}

TEST(Http, PostedBinaryOutSetSwitchesTheOutput) {
    DevsimProcess sim(kTestConfig);
    const DevsimDevice& halcyr = sim.device(1);
    TempFolder folder;
    // Output 1 ("Siren") is off: switch it on as the program does, by its ID plus 150.
    const std::string answer = fetch(halcyr.url("/setup.xml"), {"--data-binary", postDocument(151, 1)});
    EXPECT_EQ(xpath(answer, "string(//Agent/MAC)"), halcyr.mac);
    EXPECT_EQ(xpath(answer, "string(//BinaryOutSet/Entry[ID=151]/Value)"), "1");
    EXPECT_EQ(xpath(answer, "count(//BinaryOutSet/Entry)"), "2");

    EXPECT_EQ(xpath(fetch(halcyr.url("/values.xml")), "string(//BinaryOutSet/Entry[ID=151]/Value)"), "1");
    const ProgramResult walk = snmp(folder, "snmpget", "1", halcyr.snmpTarget(), {".1.3.6.1.4.1.21796.3.3.2.1.2.1"});
    EXPECT_EQ(objectLines(walk.out), std::vector<std::string>{".1.3.6.1.4.1.21796.3.3.2.1.2.1 = INTEGER: 1"});

    // And off again; an entry for an output the device does not have changes nothing.
    fetch(halcyr.url("/setup.xml"), {"--data-binary", postDocument(151, 0)});
    fetch(halcyr.url("/setup.xml"), {"--data-binary", postDocument(152, 1)});
    const std::string values = fetch(halcyr.url("/values.xml"));
    EXPECT_EQ(xpath(values, "string(//BinaryOutSet/Entry[ID=151]/Value)"), "0");
    EXPECT_EQ(xpath(values, "string(//BinaryOutSet/Entry[ID=154]/Value)"), "1");
    EXPECT_EQ(xpath(values, "count(//BinaryOutSet/Entry)"), "2");
}

TEST(Http, RequestsTheServerRefuses) {
    DevsimProcess sim(kTestConfig);
    const DevsimDevice& device = sim.device(2);
    EXPECT_EQ(statusOf(device.url("/index.html")), "404");
    EXPECT_EQ(statusOf(device.url("/values.xml"), {"--data-binary", postDocument(152, 1)}), "405");
    EXPECT_EQ(statusOf(device.url("/setup.xml"), {"--data-binary", "this is not XML"}), "400");
    EXPECT_EQ(statusOf(device.url("/setup.xml"), {"--data-binary", "<Other/>"}), "400");
    // The output kept its state through all of it.
    EXPECT_EQ(xpath(fetch(device.url("/values.xml")), "string(//BinaryOutSet/Entry[ID=152]/Value)"), "1");
}

TEST(Http, SetupNeedsBasicAuthorizationWhenAUserIsSet) {
    TempFolder folder;
    const std::string passwordFile = folder.write("password", "s3cret\n");
    DevsimProcess sim(kTestConfig, {"--user", "admin", "--password-file", passwordFile});
    const DevsimDevice& device = sim.device(1);

    EXPECT_EQ(statusOf(device.url("/values.xml")), "200");  // values.xml is never protected
    EXPECT_EQ(statusOf(device.url("/setup.xml")), "401");
    EXPECT_EQ(statusOf(device.url("/setup.xml"), {"--user", "admin:wrong"}), "401");
    EXPECT_EQ(statusOf(device.url("/setup.xml"), {"--user", "other:s3cret"}), "401");
    EXPECT_EQ(statusOf(device.url("/setup.xml"), {"--user", "admin:s3cret"}), "200");
    const std::string head = fetch(device.url("/setup.xml"), {"--include"});
    EXPECT_NE(head.find("WWW-Authenticate: Basic"), std::string::npos) << head;

    // A post without the right authorization switches nothing.
    EXPECT_EQ(statusOf(device.url("/setup.xml"), {"--data-binary", postDocument(151, 1)}), "401");
    EXPECT_EQ(xpath(fetch(device.url("/values.xml")), "string(//BinaryOutSet/Entry[ID=151]/Value)"), "0");
    EXPECT_EQ(statusOf(device.url("/setup.xml"), {"--user", "admin:s3cret", "--data-binary", postDocument(151, 1)}),
              "200");
    EXPECT_EQ(xpath(fetch(device.url("/values.xml")), "string(//BinaryOutSet/Entry[ID=151]/Value)"), "1");

    // The documents name the user but never show the password.
    const std::string setup = fetch(device.url("/setup.xml"), {"--user", "admin:s3cret"});
    EXPECT_EQ(xpath(setup, "string(//User/Entry/Name)"), "admin");
    EXPECT_EQ(setup.find("s3cret"), std::string::npos);
}

TEST(Http, NamesAreEscapedInTheDocuments) {
    const std::string name = R"(R&D <lab> "north")";
    DevsimProcess sim(R"({"devices": [ {"family": "Tarvos", "name": "R&D <lab> \"north\"",
                                        "sensors": [ {"row": 1, "name": "A&B < C"} ] } ] })");
    const std::string values = fetch(sim.device(1).url("/values.xml"));
    EXPECT_EQ(xmllint({"--noout"}, values).exitCode, 0);
    EXPECT_EQ(xpath(values, "string(/Root/Agent/DeviceName)"), name);
    EXPECT_EQ(xpath(values, "string(/Root/SenSet/Entry/Name)"), "A&B < C");
}

// A device configured without SNMP access shows no access entry in its setup document, so a
// monitoring program refuses it.
TEST(Http, ADeviceWithoutSnmpAccessListsNone) {
    DevsimProcess sim(R"({"devices": [{"family": "Halcyr"}, {"family": "Tarvos", "snmp_access": false}]})");
    EXPECT_EQ(xpath(fetch(sim.device(1).url("/setup.xml")), "count(//SnmpAccess)"), "1");
    EXPECT_EQ(xpath(fetch(sim.device(2).url("/setup.xml")), "count(//SnmpAccess)"), "0");
    EXPECT_NE(sim.command("show 2").find("\"snmp_access\":false"), std::string::npos);
}

}  // namespace
}  // namespace devsim::testing
