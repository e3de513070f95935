// The SNMP control's message layer: identifiers, value texts, and the get-next request it sends.
#include "platform/controls/SnmpMessage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/controls/tests/SnmpTestAgent.h"

namespace {

using namespace platform::snmp;

// Checks the functions beneath the control without a control or a socket: reading, writing and
// ordering identifiers, turning byte strings into text, and encoding and decoding messages. Most
// tests run a table of inputs and expected results. The last one takes a good message from the
// test agent's encoder and damages it.
TEST(SnmpMessage, ReadsIdentifiersInDottedForm) {
    struct Case {
        const char* text;
        std::optional<Oid> oid;
    };
    // The leading dot is optional, but each arc needs digits and has to fit in 32 bits, and at
    // least two arcs are required. Anything left over, even a trailing space, refuses the whole
    // text.
    const std::vector<Case> cases = {
        {".1.3.6.1.4.1.21796.3.3.3.1.6", Oid{1, 3, 6, 1, 4, 1, 21796, 3, 3, 3, 1, 6}},
        {"1.3.6.1", Oid{1, 3, 6, 1}},
        {".1.3.4294967295", Oid{1, 3, 4294967295u}},
        {".1.3.4294967296", std::nullopt},  // above 32 bits
        {"", std::nullopt},
        {".", std::nullopt},
        {".1", std::nullopt},  // one arc is no identifier
        {".1.3.", std::nullopt},
        {".1..3", std::nullopt},
        {".1.3.a", std::nullopt},
        {".1.3.-6", std::nullopt},
        {"1.3.6 ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseOid(c.text), c.oid);
    }
    const std::string longest = [] {
        std::string text;
        for (int i = 0; i < 128; ++i) text += ".1";
        return text;
    }();
    // The text has 128 arcs, the most that is accepted; one more is refused.
    EXPECT_TRUE(parseOid(longest));
    EXPECT_FALSE(parseOid(longest + ".1"));
    EXPECT_EQ(formatOid(Oid{1, 3, 6, 1, 4, 1, 21796}), ".1.3.6.1.4.1.21796");
}

TEST(SnmpMessage, OrdersIdentifiersAsAgentsWalkThem) {
    EXPECT_TRUE(oidAfter(Oid{1, 3, 6, 1}, Oid{1, 3, 6}));       // a row after its column
    EXPECT_TRUE(oidAfter(Oid{1, 3, 7}, Oid{1, 3, 6, 9, 9}));    // the next column
    // Compared as text, 10 would sort before 9, and a walk would take row 10 for a step back.
    EXPECT_TRUE(oidAfter(Oid{1, 3, 6, 10}, Oid{1, 3, 6, 9}));   // arcs compare as numbers
    EXPECT_FALSE(oidAfter(Oid{1, 3, 6, 1}, Oid{1, 3, 6, 1}));   // the same
    EXPECT_FALSE(oidAfter(Oid{1, 3, 6}, Oid{1, 3, 6, 1}));      // back to the column
}

TEST(SnmpMessage, OctetStringsBecomeTextOrHexPairs) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    // One control byte turns the whole value into hex pairs, so the letters in ab followed by 01
    // become 61:62:01. Bytes that are not valid UTF-8 are read as Windows-1252, where 80 is the
    // euro sign.
    const std::vector<Case> cases = {
        {"plain text", "Door", "Door"},
        {"MAC text stays", "02:4f:53:00:00:02", "02:4f:53:00:00:02"},
        {"MAC bytes", std::string("\x00\x1b\x2c\x3d\x4e\x5f", 6), "00:1B:2C:3D:4E:5F"},
        {"a control byte makes binary", std::string("ab\x01", 3), "61:62:01"},
        {"DEL makes binary", "\x7f", "7F"},
        {"UTF-8 stays", "\xc3\xa1gua", "\xc3\xa1gua"},
        {"Windows-1252 becomes UTF-8", "\xe1gua \x80", "\xc3\xa1gua \xe2\x82\xac"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(octetStringText(c.bytes), c.text);
    }
}

TEST(SnmpMessage, AGetNextRequestDecodesAsSent) {
    const std::vector<std::uint8_t> bytes = encodeGetNext(kVersion2c, "community", 123456789, Oid{1, 3, 6, 1, 4, 1, 21796});
    ASSERT_FALSE(bytes.empty());
    const auto message = decodeMessage(bytes.data(), bytes.size());
    ASSERT_TRUE(message);
    EXPECT_EQ(message->kind, Message::Kind::Other);
    EXPECT_EQ(message->version, kVersion2c);
    EXPECT_EQ(message->community, "community");
    EXPECT_EQ(message->requestId, 123456789);
    ASSERT_EQ(message->varbinds.size(), 1u);
    EXPECT_EQ(message->varbinds[0].oid, (Oid{1, 3, 6, 1, 4, 1, 21796}));
    // A get-next carries only the identifier; its value slot is filled with a null.
    EXPECT_EQ(message->varbinds[0].type, type::Null);
}

TEST(SnmpMessage, ABrokenDatagramDecodesToNothing) {
    platform::testing::SnmpTestMessage answer;
    answer.requestId = 77;
    answer.binds = {{".1.3.6.1.4.1.21796.3.3.3.1.2.1", platform::testing::SnmpTestValue::octets("Temperature")}};
    const std::vector<std::uint8_t> whole = answer.encode();
    // The uncut message has to decode first, or the refusals below would prove nothing about the
    // cuts.
    ASSERT_TRUE(decodeMessage(whole.data(), whole.size()));
    // Every cut of a good message is refused, never read past its end.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(decodeMessage(whole.data(), length));
    }
    // SNMPv3 is not spoken.
    std::vector<std::uint8_t> version3 = whole;
    // Index 4 is right only while the outer length fits in one byte: tag, length, integer tag,
    // integer length, then the value. A much longer message would shift it.
    version3[4] = 3;  // the version integer after the message header
    EXPECT_FALSE(decodeMessage(version3.data(), version3.size()));
}

}  // namespace
