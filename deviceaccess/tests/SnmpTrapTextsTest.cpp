// Reading net-snmp's printed identifier, value and sender texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "deviceaccess/SnmpTrapTexts.h"

namespace ventrel {
namespace {

TEST(SnmpTrapTexts, NumbersFromIdentifiersAndValues) {
    struct Case {
        const char* name;
        const char* text;
        std::int32_t oidIndex;
        std::int32_t valueNumber;
    };
    // Value rows have 0 in the index column, which the loop does not use because these texts have
    // no dot. The lowest 32-bit number is written as -2147483647 - 1, since 2147483648 does not
    // fit an int before the minus is applied. Numbers beyond the range are held at its ends and do
    // not wrap round: index 4294967296 gives 2147483647, not 0.
    const Case cases[] = {
        {"index after the last dot", "HALCYR-MIB::sensName.3", 3, -1},
        {"no dot, no blank", "HALCYR-MIB::sensName", -1, -1},
        {"plain integer", "INTEGER: 245", 0, 245},
        {"negative integer", "INTEGER: -35", 0, -35},
        {"enumerated integer reads no number", "INTEGER: alarm(3)", 0, 0},
        {"number ends at the first non-digit", "Gauge32: 17 seconds", 0, 0},
        {"held at the top of the range", "INTEGER: 99999999999", 0, 2147483647},
        {"held at the bottom of the range", "INTEGER: -99999999999", 0, -2147483647 - 1},
        {"huge index held too", "TARVOS-MIB::inpName.4294967296", 2147483647, -1},
    };
    for (const Case& c : cases) {
        // A text without a dot has to give -1, whatever its row says about the index.
        EXPECT_EQ(qvsnmp_oid_index(c.text), std::strchr(c.text, '.') ? c.oidIndex : -1) << c.name;
        // The number is read after the last blank. In "17 seconds" that is the word "seconds",
        // which gives 0 and not 17; a text with no blank at all gives -1.
        EXPECT_EQ(qvsnmp_value_number(c.text), c.valueNumber) << c.name;
    }
}

TEST(SnmpTrapTexts, LabelsAndQuotedTexts) {
    struct Case {
        const char* name;
        const char* value;
        int labelResult;
        const char* label;
        int quotedResult;
        const char* quoted;
    };
    // A label runs from the last blank to an opening parenthesis, so "x(1) y" gives "y" and a text
    // with inner blanks gives just its tail. The quoted text runs from the first quote to the
    // last, which keeps inner quotes and needs two of them.
    const Case cases[] = {
        {"enumeration label", "INTEGER: alarm(3)", 0, "alarm", -1, ""},
        {"plain number is its own label", "INTEGER: 1", 0, "1", -1, ""},
        {"string", "STRING: \"Door\"", 0, "\"Door\"", 0, "Door"},
        {"quotes inside", "STRING: \"a \"b\" c\"", 0, "c\"", 0, "a \"b\" c"},
        {"one quote only", "STRING: \"cut", 0, "\"cut", -1, ""},
        {"no blank", "INTEGER:1", -1, "", -1, ""},
        {"empty string", "STRING: \"\"", 0, "\"\"", 0, ""},
        {"label with parenthesis before the blank", "x(1) y", 0, "y", -1, ""},
    };
    for (const Case& c : cases) {
        char label[100];
        // The buffer is filled with a letter first, so a missing terminator would show in the
        // comparison. The failing rows expect an empty text, so the function has to write one even
        // when it returns -1.
        std::memset(label, 'x', sizeof label);
        EXPECT_EQ(qvsnmp_value_label(c.value, label, sizeof label), c.labelResult) << c.name;
        EXPECT_STREQ(label, c.label) << c.name;
        char quoted[100];
        std::memset(quoted, 'x', sizeof quoted);
        EXPECT_EQ(qvsnmp_value_quoted(c.value, quoted, sizeof quoted), c.quotedResult) << c.name;
        EXPECT_STREQ(quoted, c.quoted) << c.name;
    }
}

TEST(SnmpTrapTexts, ExtractedTextsStayInsideTheirField) {
    const std::string longText = "STRING: \"" + std::string(300, 'n') + "\"";
    char field[100];
    EXPECT_EQ(qvsnmp_value_quoted(longText.c_str(), field, sizeof field), 0);
    // Text that is too long is cut, not refused: the result is still 0, and the 100-byte field
    // holds 99 characters and the terminator.
    EXPECT_EQ(std::strlen(field), 99u);
    EXPECT_EQ(qvsnmp_value_label(("INTEGER: " + std::string(300, 'l') + "(1)").c_str(), field, sizeof field), 0);
    EXPECT_EQ(std::strlen(field), 99u);
}

TEST(SnmpTrapTexts, SenderFromTheTransportText) {
    struct Case {
        const char* name;
        const char* text;
        bool taken;
        const char* address;
        std::int32_t port;
    };
    // The sender is the first bracketed address and its port follows the closing bracket; the
    // receiver after the arrow is ignored. Without a port the address still counts and the port is
    // 0.
    const Case cases[] = {
        {"sender and receiver", "UDP: [192.168.100.200]:1161->[0.0.0.0]:162", true, "192.168.100.200", 1161},
        {"sender only", "UDP: [127.0.0.2]:40000", true, "127.0.0.2", 40000},
        {"no port after the bracket", "UDP: [127.0.0.2]", true, "127.0.0.2", 0},
        {"address too long", "UDP: [1234:5678:9abc::1]:162", false, "", 0},
        {"no brackets", "callback: 1 on fd 3", false, "", 0},
        {"closing bracket first", "UDP: ]1[", false, "", 0},
    };
    for (const Case& c : cases) {
        // Room for 15 characters and the terminator, the longest dotted IPv4 address. The IPv6
        // text in the table has 17 characters and is refused rather than cut, because a shortened
        // address would name another sender.
        char address[16];
        // Address and port start out empty, and the refused rows expect them still empty after the
        // call.
        std::memset(address, 0, sizeof address);
        std::int32_t port = 0;
        EXPECT_EQ(qvsnmp_sender_from_text(c.text, address, &port), c.taken) << c.name;
        EXPECT_STREQ(address, c.address) << c.name;
        EXPECT_EQ(port, c.port) << c.name;
    }
}

}  // namespace
}  // namespace ventrel
