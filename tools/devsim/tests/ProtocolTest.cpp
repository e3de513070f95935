// The simulator's readers of outside input, in process: the posted setup document, the HTTP
// request head, and the fault lines; with the Basic authorization encoding.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tools/devsim/Faults.h"
#include "tools/devsim/HttpServer.h"
#include "tools/devsim/XmlDocuments.h"

namespace devsim {
namespace {

// Calls the readers directly with strings, without a socket or a child process, and compares the
// results with tables of cases. The tests build posted setup documents from document and entry.
// Each reader refuses in its own way: readBinaryOutSet returns no value and fills in a reason,
// readNetworkName returns no value and gives no reason, parseRequest sets an HTTP status, and
// parseFault throws. An entry that cannot be used is skipped, whereas a body that is not an
// acceptable document is refused as a whole.
std::string document(const std::string& entries) {
    return "<Root><BinaryOutSet>" + entries + "</BinaryOutSet></Root>";
}

// Takes text and not numbers, and inserts it unescaped, so that cases can pass "abc" or a value
// with blanks around it.
std::string entry(const std::string& id, const std::string& value) {
    return "<Entry><ID>" + id + "</ID><Value>" + value + "</Value></Entry>";
}

TEST(PostedDocument, BinaryOutSetEntries) {
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::pair<std::uint32_t, bool>> switches;
    };
    // The expected row is the ID minus 150, so 151 means row 1, and the switches keep the
    // document's order: 153 before 151 gives row 3 before row 1. Values are rounded first, so 0.6
    // switches on and 0.4 off. In the case with other sections, substr(6) cuts the six characters
    // of "<Root>" from the built document, as the case opens the root itself.
    const Case cases[] = {
        {"switch on", document(entry("151", "1")), {{1, true}}},
        {"switch off", document(entry("152", "0")), {{2, false}}},
        {"two entries in order", document(entry("153", "1") + entry("151", "0")), {{3, true}, {1, false}}},
        {"values that round above 0 switch on", document(entry("151", "2") + entry("152", "0.6")),
         {{1, true}, {2, true}}},
        {"values that round to 0 or below switch off", document(entry("151", "0.4") + entry("152", "-1")),
         {{1, false}, {2, false}}},
        {"blanks around the numbers", document(entry(" 151 ", "\n1\n")), {{1, true}}},
        {"ID not above 150 is skipped", document(entry("150", "1") + entry("7", "1")), {}},
        {"non-numeric ID or Value is skipped", document(entry("abc", "1") + entry("151", "on")), {}},
        {"entry without Value is skipped", document("<Entry><ID>151</ID></Entry>"), {}},
        {"a declaration and other sections",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Root>\n<Network>\n<Name>x</Name>\n</Network>\n" +
             document(entry("151", "1")).substr(6),
         {{1, true}}},
        {"a prefixed root", "<set:Root xmlns:set=\"urn:test\"><BinaryOutSet>" + entry("151", "1") +
                                "</BinaryOutSet></set:Root>",
         {{1, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto switches = readBinaryOutSet(c.body, error);
        // Holds for the skipped entries too: a good document with nothing to switch gives an empty
        // list, not a refusal.
        ASSERT_TRUE(switches.has_value()) << error;
        // Copied into pairs, which have the comparison that EXPECT_EQ needs.
        std::vector<std::pair<std::uint32_t, bool>> got;
        for (const OutputSwitch& s : *switches) got.emplace_back(s.row, s.on);
        EXPECT_EQ(got, c.switches);
    }
}

TEST(PostedDocument, RefusedBodies) {
    // Each entity repeats the one before it eight times: a has 10 characters, b 80, c 640 and d
    // 5120, all from a few short lines.
    const std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE Root [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\">]>" +
        document("<Entry><ID>&d;</ID><Value>1</Value></Entry>");
    // If the entity were resolved, the content of a local file would end up in the ID. The
    // document is refused for its type declaration, whatever the entity points to.
    const std::string external = "<!DOCTYPE Root [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>" +
                                 document("<Entry><ID>&x;</ID><Value>1</Value></Entry>");
    struct Case {
        const char* name;
        std::string body;
        const char* error;  // a part of the reason
    };
    // The body cut short keeps 30 characters and so ends inside the first "<ID>" tag.
    const Case cases[] = {
        {"empty", "", "not a well-formed XML document"},
        {"not XML", "switch the fan on please", "not a well-formed XML document"},
        {"cut short", document(entry("151", "1")).substr(0, 30), "not a well-formed XML document"},
        {"another root", "<Setup>" + entry("151", "1") + "</Setup>", "root element is not Root"},
        {"nested entities", laughs, ""},  // libxml2 itself may stop at the amplification
        {"external entity", external, "document type declaration is not accepted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(readBinaryOutSet(c.body, error).has_value());
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(PostedNetworkName, WhatRenamesTheDevice) {
    struct Case {
        const char* name;
        std::string body;
        // An empty string and no value are different results: the first comes from a Name element
        // without text, the second from a body that gives no name at all.
        std::optional<std::string> deviceName;
    };
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    const Case cases[] = {
        {"the LAN setup's document", head + "<Root>\n<Network>\n<Name>Lab-7</Name>\n</Network>\n</Root>", "Lab-7"},
        {"escaped text", head + "<Root><Network><Name>A &amp; B</Name></Network></Root>", "A & B"},
        {"empty name", head + "<Root><Network><Name/></Network></Root>", ""},
        {"no Network section", head + "<Root><BinaryOutSet/></Root>", std::nullopt},
        {"another root", head + "<Setup><Network><Name>x</Name></Network></Setup>", std::nullopt},
        {"not XML", "Name=x", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A body that is not XML, another root and a missing Network section all give the same
        // result, so a caller cannot tell them apart.
        EXPECT_EQ(readNetworkName(c.body), c.deviceName);
    }
}

TEST(HttpRequestHead, Parsing) {
    // There are three outcomes: a complete request, a refusal with a status, and neither of them,
    // where badStatus is 0 and more bytes are awaited.
    struct Case {
        const char* name;
        std::string received;
        int badStatus;         // 0: no refusal
        bool complete;
        const char* target;    // when complete
        const char* body;
    };
    // These 17,029 bytes contain no blank line, so without a limit on the head the reader would
    // wait for its end forever.
    const std::string longHead = "GET /values.xml HTTP/1.0\r\nX: " + std::string(17000, 'x');
    // The length decides when a POST is complete: with 10 announced and 4 received, six bytes are
    // still awaited. Without a length the answer is 411 even though a body has arrived, "12a" is
    // refused and not read as 12, and a length that is too large is refused before any of the body
    // arrives.
    const Case cases[] = {
        {"GET", "GET /values.xml HTTP/1.0\r\n\r\n", 0, true, "/values.xml", ""},
        {"line feeds only", "GET /setup.xml HTTP/1.0\nHost: x\n\n", 0, true, "/setup.xml", ""},
        {"head not yet complete", "GET /values.xml HTTP/1.0\r\n", 0, false, "", ""},
        {"POST with its body", "POST /setup.xml HTTP/1.0\r\nContent-Length: 4\r\n\r\nabcd", 0, true, "/setup.xml",
         "abcd"},
        {"POST waits for the rest of its body", "POST /setup.xml HTTP/1.0\r\nContent-Length: 10\r\n\r\nabcd", 0, false,
         "", ""},
        {"POST without a length", "POST /setup.xml HTTP/1.0\r\n\r\nabcd", 411, false, "", ""},
        {"length too large", "POST /setup.xml HTTP/1.0\r\nContent-Length: 10000000\r\n\r\n", 413, false, "", ""},
        {"length not a number", "POST /setup.xml HTTP/1.0\r\nContent-Length: 12a\r\n\r\n", 400, false, "", ""},
        {"not a request line", "HELLO\r\n\r\n", 400, false, "", ""},
        {"header without a colon", "GET / HTTP/1.0\r\nbroken\r\n\r\n", 400, false, "", ""},
        {"head that never ends", longHead, 413, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at a value that no case expects, so parseRequest has to write the 0 itself.
        int badStatus = -1;
        const auto request = parseRequest(c.received, badStatus);
        EXPECT_EQ(badStatus, c.badStatus);
        ASSERT_EQ(request.has_value(), c.complete);
        // An incomplete or refused request has no target or body to compare.
        if (!request) continue;
        EXPECT_EQ(request->target, c.target);
        EXPECT_EQ(request->body, c.body);
    }
    int badStatus = 0;
    const auto request = parseRequest("GET /setup.xml HTTP/1.0\r\nAUTHORIZATION:  Basic YTpi \r\n\r\n", badStatus);
    ASSERT_TRUE(request.has_value());
    // Header names are stored in lower case however they were sent. The blanks around the value
    // are dropped, here two before and one after, while the one inside it stays.
    EXPECT_EQ(request->headers.at("authorization"), "Basic YTpi");
}

TEST(HttpRequestHead, Base64OfBasicAuthorization) {
    // The texts cover each kind of padding: one byte left over gives "==", two give "=", and a
    // length divisible by three gives none.
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"foobar", "Zm9vYmFy"},
        {"admin:s3cret", "YWRtaW46czNjcmV0"},
    };
    for (const auto& [text, encoded] : vectors) EXPECT_EQ(base64Encode(text), encoded) << text;
}

TEST(FaultLine, ReadAndWritten) {
    // On the right is the full form, with the defaults filled in: 1000 ms for snmp-delay, status
    // 5, code 500, and 7 bytes with 20 ms for http-split. An OID gets its leading dot.
    const std::pair<const char*, const char*> lines[] = {
        {"snmp-silent", "snmp-silent"},
        {"snmp-delay", "snmp-delay ms=1000"},
        {"snmp-error oid=1.3.6.1.4.1.21796.3.3.3.1.9", "snmp-error status=5 oid=.1.3.6.1.4.1.21796.3.3.3.1.9"},
        {"snmp-huge-row row=40000", "snmp-huge-row row=40000"},
        {"http-status path=/setup.xml", "http-status code=500 path=/setup.xml"},
        {"http-delay ms=20 path=/values.xml", "http-delay ms=20 path=/values.xml"},
        {"http-split", "http-split bytes=7 ms=20"},
        {"http-split bytes=1 ms=0 path=/setup.xml", "http-split bytes=1 ms=0 path=/setup.xml"},
        {"http-keep-open", "http-keep-open"},
    };
    for (const auto& [line, written] : lines) EXPECT_EQ(formatFault(parseFault(line)), written);
    // These lines have values out of range, malformed paths or OIDs, unknown names, or an option
    // the fault does not take. The limits differ by option: http-split accepts ms=0 above but not
    // bytes=0.
    for (const char* bad : {"", "snmp-loud", "snmp-delay ms=-1", "snmp-error status=0", "http-status code=99",
                            "snmp-silent path=/values.xml", "http-silent oid=.1.3", "snmp-stuck oid=1..3",
                            "http-not-xml path=values.xml", "snmp-huge-row row=0", "http-split bytes=0",
                            "http-keep-open ms=5"}) {
        // The type matters: any exception not derived from std::invalid_argument fails the test.
        EXPECT_THROW(parseFault(bad), std::invalid_argument) << bad;
    }
}

}  // namespace
}  // namespace devsim
