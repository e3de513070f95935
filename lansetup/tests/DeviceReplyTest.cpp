/*
 * Checks how a device's reply datagram is accepted or refused and how its bytes become a device
 * record. Each test of a reply builds it with the Reply helper, changes one aspect of it, and
 * compares the outcome with values worked out by hand. Acceptance goes through checkDeviceReply,
 * while the record tests go through parse, which calls fillDeviceRecord directly, so they say
 * nothing about the verdict. The cases cover the fixed 48 bytes, the values filled in by device
 * type, and the list of entries that follows the fixed part for type 31.
 */
#include "lansetup/DeviceReply.h"

#include "TestReplies.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace lorvik;
using lorvik::testing::addressOf;
using lorvik::testing::Reply;
using lorvik::testing::testKey;

namespace {

qvudps_module parse(const std::vector<std::uint8_t>& datagram, MacBytes* macOut = nullptr) {
    // The record starts zeroed, so a field that fillDeviceRecord leaves alone compares as 0 or as
    // empty text.
    qvudps_module record{};
    MacBytes mac{};
    fillDeviceRecord(datagram, record, mac);
    if (macOut) *macOut = mac;
    return record;
}

std::vector<std::uint8_t> u16(int value) {
    // High byte first, the order the number entries use: 8081 is 0x1F91 and becomes 0x1F, 0x91.
    return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

}  // namespace

TEST(DeviceReply, AcceptanceByLengthCheckAndSource) {
    const auto good = Reply{}.bytes();
    const in_addr device = addressOf("127.0.0.2");
    struct Case {
        const char* name;
        std::vector<std::uint8_t> datagram;
        in_addr source;
        ReplyVerdict verdict;
    };
    auto cut = good;
    // One byte less than the 48 of a plain reply, so this pins the lower limit exactly.
    cut.resize(47);
    auto badCheck = good;
    // Byte 45 lies in the check value, which takes bytes 40 to 47; flipping a single bit there
    // must be enough for a refusal.
    badCheck[45] ^= 0x10;
    auto longer = good;
    // The check value is left as it was, so acceptance shows that a byte added after the first 48
    // does not upset it.
    longer.push_back(0x00);
    const Case cases[] = {
        {"47 bytes", cut, device, ReplyVerdict::TooShort},
        {"empty", {}, device, ReplyVerdict::TooShort},
        {"48 bytes", good, device, ReplyVerdict::Accepted},
        {"49 bytes", longer, device, ReplyVerdict::Accepted},
        {"bad check value", badCheck, device, ReplyVerdict::BadCheck},
        {"sent from another address", good, addressOf("127.0.0.9"), ReplyVerdict::ForeignSource},
    };
    for (const auto& c : cases) EXPECT_EQ(checkDeviceReply(c.datagram, c.source, testKey()), c.verdict) << c.name;
}

TEST(DeviceReply, RecordFieldsOfAPlainReply) {
    Reply reply;
    reply.type = 10;
    // The bytes mix small values and letters so that the text shows both the leading zero and the
    // capitals: 0x0a must come out as "0A".
    reply.mac = {0x00, 0x0a, 0xB1, 0xc2, 0xFF, 0x09};
    MacBytes mac{};
    const qvudps_module r = parse(reply.bytes(), &mac);
    EXPECT_STREQ(r.mac, "00:0A:B1:C2:FF:09");
    EXPECT_EQ(mac, reply.mac);
    EXPECT_STREQ(r.ip, "127.0.0.2");
    EXPECT_STREQ(r.mask, "255.0.0.0");
    EXPECT_STREQ(r.filter_ip, "0.0.0.0");
    EXPECT_STREQ(r.gateway, "127.0.0.1");
    EXPECT_STREQ(r.firmware, "3.1.2");
    EXPECT_EQ(r.fw_major, 3);
    EXPECT_EQ(r.fw_minor, 1);
    EXPECT_EQ(r.fw_patch, 2);
    // The version is spread over two bytes: 0x12 holds minor 1 in its high half and patch 2 in its
    // low half, while major 3 sits in the low three bits of the type byte, below the type number
    // (10 * 8 + 3 = 83).
    EXPECT_EQ(r.fw_byte, 0x12);
    EXPECT_EQ(r.type_byte, (10 << 3) | 3);
    EXPECT_EQ(r.type, 10);
    EXPECT_STREQ(r.type_name, "Halcyr model 6934");
    EXPECT_EQ(r.port, 80);
    EXPECT_EQ(r.flags_byte[0], 0x19);
    EXPECT_EQ(r.byte29[0], 0x07);
    // 0x19 has bits 0, 3 and 4 set, which matches the ones at positions 0, 3 and 4 of this list.
    EXPECT_EQ((std::vector<int>{r.tea, r.nvt, r.tcp_setup, r.dhcp_support, r.dhcp, r.set_default}),
              (std::vector<int>{1, 0, 0, 1, 1, 0}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.opaque), 8), "OPAQUE01");
    EXPECT_EQ(std::memcmp(r.check, reply.bytes().data() + 40, 8), 0);
    EXPECT_STREQ(r.name, "");
}

TEST(DeviceReply, CapabilityTablesFillOlderTypes) {
    struct Case {
        int type;
        int port2Flag, port2, bit2, bit3, bit4, bit5, bit6, value6, nameFlag;
    };
    // All rows are sent with port 8080. Types 20 and 10 have the second-port flag and take that
    // port as port2; types 7 and 1 lack it and keep 0.
    const Case cases[] = {
        {7, 0, 0, 0, 1, 1, 1, 1, 99, 0},
        {20, 1, 8080, 1, 0, 0, 1, 0, 99, 0},
        {10, 1, 8080, 0, 0, 0, 1, 0, 99, 1},
        {1, 0, 0, 0, 0, 0, 1, 0, 99, 0},
    };
    for (const auto& c : cases) {
        Reply reply;
        reply.type = c.type;
        reply.port = 8080;
        const qvudps_module r = parse(reply.bytes());
        EXPECT_EQ(r.port2_flag, c.port2Flag) << c.type;
        EXPECT_EQ(r.port2, c.port2) << c.type;
        EXPECT_EQ(r.ext_bit2, c.bit2) << c.type;
        EXPECT_EQ(r.ext_bit3, c.bit3) << c.type;
        EXPECT_EQ(r.ext_bit4, c.bit4) << c.type;
        EXPECT_EQ(r.ext_bit5, c.bit5) << c.type;
        EXPECT_EQ(r.ext_bit6, c.bit6) << c.type;
        EXPECT_EQ(r.ext_value6, c.value6) << c.type;
        EXPECT_EQ(r.ext_value7, 0) << c.type;
        EXPECT_EQ(r.name_flag, c.nameFlag) << c.type;
        EXPECT_EQ(r.setup_key_flag, 0) << c.type;
    }
}

TEST(DeviceReply, ExtendedRecordEntries) {
    Reply reply;
    reply.type = 31;
    reply.port = 80;
    // The value is 0xFF; bits 0 to 6 give the seven flags that are expected to be 1 at the end of
    // this test.
    reply.withEntry(1, {0x7F | 0x80})  // every flag; bit 7 ignored
        .withText(2, "Server room")
        .withText(3, "Halcyr 9400")
        .withEntry(4, u16(10))
        .withEntry(5, u16(8081))
        .withEntry(6, u16(42))
        .withEntry(7, u16(0x1234))
        .withEntry(9, {1, 2, 3})  // unknown type: skipped
        .ended();
    const qvudps_module r = parse(reply.bytes());
    EXPECT_STREQ(r.name, "Server room");
    EXPECT_EQ(r.name_flag, 1);
    EXPECT_STREQ(r.type_name, "Halcyr 9400");
    // Entry 4 replaces the type 31 of the fixed part, while the type name comes from entry 3 and
    // not from type 10.
    EXPECT_EQ(r.type, 10);
    EXPECT_EQ(r.port2, 8081);
    EXPECT_EQ(r.ext_value6, 42);
    EXPECT_EQ(r.ext_value7, 0x1234);
    EXPECT_EQ((std::vector<int>{r.setup_key_flag, r.port2_flag, r.ext_bit2, r.ext_bit3, r.ext_bit4, r.ext_bit5,
                                r.ext_bit6}),
              (std::vector<int>(7, 1)));
}

TEST(DeviceReply, ExtendedRecordEdgeCases) {
    struct Case {
        const char* name;
        Reply reply;
        std::string expectedName;
        std::string expectedTypeName;
        int expectedType;
        int expectedPort2;
        int expectedSetupKeyFlag;
    };
    // Type 31 makes the bytes after the fixed part count as entries; each case gets a fresh reply,
    // so no entry leaks into the next.
    auto extended = [] {
        Reply r;
        r.type = 31;
        return r;
    };
    // The text for type 31 itself, expected wherever no entry 3 supplies another.
    const std::string reserved = "Reserved for future devices";
    std::vector<Case> cases;
    cases.push_back({"48 bytes, no entries", extended(), "", reserved, 31, 0, 0});
    cases.push_back({"only the end marker", extended().ended(), "", reserved, 31, 0, 0});
    // The name field has 100 bytes, so 99 characters and the terminating NUL fit.
    cases.push_back({"name of 200 bytes is cut to 99", extended().withText(2, std::string(200, 'n')).ended(),
                     std::string(99, 'n'), reserved, 31, 0, 0});
    cases.push_back({"type name of 200 bytes is cut to 100",
                     extended().withText(3, std::string(200, 't')).ended(), "", std::string(100, 't'), 31, 0, 0});
    // Only the number changes to 10; the name was not looked up again for the new type.
    cases.push_back({"type-4 entry keeps the type name of 31", extended().withEntry(4, u16(10)).ended(), "",
                     reserved, 10, 0, 0});
    cases.push_back({"no end marker: the list ends with the datagram",
                     extended().withText(2, "abc").withEntry(5, u16(81)), "abc", reserved, 31, 81, 0});
    {
        Case c{"entry running past the end is not applied", extended().withText(2, "ok"), "ok", reserved, 31, 0, 0};
        // Put into the tail by hand because the announced length must disagree with the bytes
        // present. port2 stays 0, and the name read before it is kept.
        c.reply.tail.insert(c.reply.tail.end(), {5, 10, 0x00});  // announces 10 bytes, has 1
        cases.push_back(c);
    }
    {
        Case c{"a lone type byte at the end", extended().withEntry(5, u16(82)), "", reserved, 31, 82, 0};
        // A type without its length byte ends the walk; port2 from the complete entry before it
        // stays 82.
        c.reply.tail.push_back(2);
        cases.push_back(c);
    }
    // Flags need at least one byte. The walk ends there, so port 83 in the next entry is not
    // reached and port2 stays 0.
    cases.push_back({"empty flag entry stops the walk", extended().withEntry(1, {}).withEntry(5, u16(83)).ended(),
                     "", reserved, 31, 0, 0});
    // A number needs two bytes; with one, the name entry behind it is not read either.
    cases.push_back({"short number entry stops the walk",
                     extended().withEntry(5, {0x01}).withText(2, "never").ended(), "", reserved, 31, 0, 0});
    // 0x00, 0x55 gives 85; the 0x99 is skipped as part of the same entry, by its announced length.
    cases.push_back({"longer number entry takes its first two bytes",
                     extended().withEntry(5, {0x00, 0x55, 0x99}).ended(), "", reserved, 31, 0x55, 0});
    cases.push_back({"setup key flag", extended().withEntry(1, {0x01}).ended(), "", reserved, 31, 0, 1});
    cases.push_back({"entries after the end marker are ignored",
                     extended().ended().withText(2, "late"), "", reserved, 31, 0, 0});

    for (const auto& c : cases) {
        const qvudps_module r = parse(c.reply.bytes());
        EXPECT_EQ(std::string(r.name), c.expectedName) << c.name;
        EXPECT_EQ(std::string(r.type_name), c.expectedTypeName) << c.name;
        EXPECT_EQ(r.type, c.expectedType) << c.name;
        EXPECT_EQ(r.port2, c.expectedPort2) << c.name;
        EXPECT_EQ(r.setup_key_flag, c.expectedSetupKeyFlag) << c.name;
        // The flag follows the name: it is 1 just where an entry gave a name that is not empty.
        EXPECT_EQ(r.name_flag, c.expectedName.empty() ? 0 : 1) << c.name;
        // The case that ends as type 10 makes this telling: a plain reply of type 10 gets 1 and 99
        // in these two fields.
        EXPECT_EQ(r.ext_bit5, 0) << c.name << ": an extended record takes no table values";
        EXPECT_EQ(r.ext_value6, 0) << c.name;
    }
}

TEST(DeviceReply, FullReceiveBufferOfExtensions) {
    Reply reply;
    reply.type = 31;
    // Fill exactly 512 bytes: 48 + entries of 2 + 60 bytes, the last one cut to fit.
    while (reply.bytes().size() + 62 <= 512) reply.withEntry(9, std::vector<std::uint8_t>(60, 0xAA));
    // Seven filler entries of 62 bytes bring the reply to 48 + 434 = 482, which leaves 30: two for
    // the entry's head and 28 for the text. The rest must be at least 2, or the unsigned
    // subtraction below would wrap.
    const std::size_t left = 512 - reply.bytes().size();
    reply.withText(2, std::string(left - 2, 'z'));
    const auto datagram = reply.bytes();
    // Stops the test here if the sizes do not add up, since the name check below would then prove
    // nothing about a full datagram.
    ASSERT_EQ(datagram.size(), 512u);
    const qvudps_module r = parse(datagram);
    EXPECT_EQ(std::string(r.name), std::string(left - 2, 'z'));
}

TEST(DeviceReply, BytesToTextAppendsWithinItsField) {
    const std::uint8_t bytes[6] = {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x01};
    // The field starts as an empty string because the text is appended to what it holds. Six bytes
    // give hex pairs with colons, 17 characters and the NUL; four bytes give decimal numbers with
    // dots.
    char mac[18] = "";
    qvudps_bytes_to_text(bytes, mac, sizeof mac, 6);
    EXPECT_STREQ(mac, "DE:AD:BE:EF:00:01");
    char ip[16] = "";
    qvudps_bytes_to_text(bytes, ip, sizeof ip, 4);
    EXPECT_STREQ(ip, "222.173.190.239");
    char small[8] = "";
    qvudps_bytes_to_text(bytes, small, sizeof small, 4);
    // "222.173" and its NUL fill the 8 bytes exactly, so the third number is left out whole.
    EXPECT_STREQ(small, "222.173");  // never past the field
}
