/*
 * Builds setup datagrams from made-up device replies and checks their bytes, flags, signature,
 * name entry and refusals. A Reply passes through found() to become a record with its MAC bytes,
 * request() derives the caller's wishes from that record, and buildSetupDatagram joins both with
 * the search key and the setup key. The found record is output as well as input: a successful
 * build writes the new flags byte back into it, so a test that depends on the received flags must
 * start from a fresh one.
 */
#include "lansetup/SetupDatagram.h"

#include "TestReplies.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace lorvik;
using lorvik::testing::Reply;
using lorvik::testing::testKey;

namespace {

// The builder takes the raw MAC bytes separately from the record, so both are kept together.
struct Found {
    qvudps_module record{};
    MacBytes mac{};
};

Found found(Reply reply) {
    Found f;
    fillDeviceRecord(reply.bytes(), f.record, f.mac);
    return f;
}

// Clearing the field first removes the rest of a longer old text. At most width - 1 bytes are
// copied, so the last byte stays NUL: a 16-byte field takes 15 characters.
void setText(char* field, std::size_t width, const std::string& text) {
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), std::min(text.size(), width - 1));
}

// A macro because sizeof must see the array itself; inside a function the field would be a
// pointer. Use it on array members only.
#define SET(field, text) setText(field, sizeof field, text)

// A setup record as a caller fills it from the found record.
qvudps_module request(const qvudps_module& from) {
    // Starting from the found record keeps the fields not set below, the name among them, as the
    // device reported them.
    qvudps_module r = from;
    SET(r.ip, "127.0.0.7");
    SET(r.mask, "255.255.0.0");
    SET(r.gateway, "127.0.0.254");
    SET(r.filter_ip, "10.1.2.3");
    SET(r.filter_mask, "255.255.255.0");
    r.port = 8080;
    r.tea = 0;
    r.nvt = 1;
    r.tcp_setup = 1;
    r.dhcp = 0;
    r.set_default = 0;
    return r;
}

// Must differ from testKey(), or the signature tests could not tell which key was used.
qvudps_tea_key setupKey() {
    return {0xA5A5A5A5, 0x5A5A5A5A, 0x0F0F0F0F, 0xF0F0F0F0, kTeaDelta};
}

}  // namespace

TEST(SetupDatagram, BytesOfAPlainDevice) {
    Reply reply;
    reply.flags = 0xD9;  // bits 7, 6, 4, 3, 0: TEA and DHCP on, DHCP supported, two carried bits
    Found device = found(reply);
    const SetupDatagram setup = buildSetupDatagram(device.record, device.mac, request(device.record), testKey(), setupKey());
    ASSERT_EQ(setup.refusal, nullptr);

    // The flags byte is traced from 0xD9: bits 7, 6 and 3 give 0xC8, NVT adds 0x02 and TCP setup
    // 0x04, which makes 0xCE. The port goes high byte first: 0x1F * 256 + 0x90 = 8080. The final
    // eight characters are not set by request(); they come from the reply.
    const std::vector<std::uint8_t> expected40 = {
        0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E,  // MAC bytes of the reply
        127,  0,    0,    7,                 // new IP
        255,  255,  0,    0,                 // new mask
        10,   1,    2,    3,                 // filter IP
        255,  255,  255,  0,                 // filter mask
        0x12, (10 << 3) | 3,                 // firmware and type bytes as received
        127,  0,    0,    254,               // new gateway
        0xCE,                                // flags: 7, 6, 3 kept; TEA 0, NVT 1, TCP setup 1, DHCP 0, default 0
        0x07,                                // byte 29 as received
        0x1F, 0x90,                          // port 8080
        'O',  'P',  'A',  'Q',  'U',  'E', '0', '1'};
    ASSERT_EQ(setup.bytes.size(), 48u);
    // Bytes 40 to 47 are left out of the literal comparison; the signature is verified with the
    // key instead.
    EXPECT_EQ(std::vector<std::uint8_t>(setup.bytes.begin(), setup.bytes.begin() + 40), expected40);
    EXPECT_EQ(qvudps_check_reply(setup.bytes.data(), testKey()), 1) << "signed with the search key";
    EXPECT_EQ(device.record.flags_byte[0], 0xCE) << "the change stays in the table";
}

TEST(SetupDatagram, LowestBitOfEachFlagAndReturnToDefaults) {
    Found device = found(Reply{});
    qvudps_module r = request(device.record);
    // Tells a lowest-bit test from a nonzero test: 2 is nonzero but must switch TEA off.
    r.tea = 2;          // lowest bit 0
    r.dhcp = 0xFF;      // lowest bit 1
    r.set_default = 1;
    const SetupDatagram setup = buildSetupDatagram(device.record, device.mac, r, testKey(), setupKey());
    ASSERT_EQ(setup.refusal, nullptr);
    // received 0x19: bit 3 kept; TEA 0, NVT 1, TCP 1, DHCP 1, defaults 1
    EXPECT_EQ(setup.bytes[28], 0x08 | 0x02 | 0x04 | 0x10 | 0x20);
}

TEST(SetupDatagram, SignedWithTheSetupKeyWhenTheDeviceAsksForIt) {
    Reply reply;
    reply.type = 31;
    reply.withEntry(1, {0x01}).ended();
    Found device = found(reply);
    // Without this flag the search key would sign, and the checks below would not test the choice
    // of key.
    ASSERT_EQ(device.record.setup_key_flag, 1);
    const SetupDatagram setup = buildSetupDatagram(device.record, device.mac, request(device.record), testKey(), setupKey());
    EXPECT_EQ(qvudps_check_reply(setup.bytes.data(), setupKey()), 1);
    EXPECT_EQ(qvudps_check_reply(setup.bytes.data(), testKey()), 0);

    // Before a setup key was given it is all zero, its delta included.
    const SetupDatagram unkeyed = buildSetupDatagram(device.record, device.mac, request(device.record), testKey(), {});
    EXPECT_EQ(qvudps_check_reply(unkeyed.bytes.data(), qvudps_tea_key{}), 1);
}

TEST(SetupDatagram, ExtendedDeviceGetsItsNameEntry) {
    Reply reply;
    reply.type = 31;
    // The reply carries no entries at all: type 31 alone is enough for the datagram to get a name
    // entry.
    reply.ended();
    Found device = found(reply);
    qvudps_module r = request(device.record);
    SET(r.name, "Lab 2");
    const SetupDatagram setup = buildSetupDatagram(device.record, device.mac, r, testKey(), setupKey());
    // Five characters plus three bytes around them: the entry's type 2, its length, and the
    // closing 0xFF.
    ASSERT_EQ(setup.bytes.size(), 48u + 5 + 3);
    EXPECT_EQ(std::vector<std::uint8_t>(setup.bytes.begin() + 48, setup.bytes.end()),
              (std::vector<std::uint8_t>{2, 5, 'L', 'a', 'b', ' ', '2', 0xFF}));

    // A name that fills the whole field without its NUL is cut to 99 characters.
    std::memset(r.name, 'x', sizeof r.name);
    const SetupDatagram full = buildSetupDatagram(device.record, device.mac, r, testKey(), setupKey());
    EXPECT_EQ(full.bytes.size(), 48u + 99 + 3);
    EXPECT_EQ(full.bytes[49], 99);
}

TEST(SetupDatagram, InvalidAddressTextRefusesTheSetup) {
    struct Case {
        const char* name;
        // Each case spoils one field of an otherwise valid request, so the refusal text must name
        // exactly that field.
        void (*spoil)(qvudps_module&);
        const char* refusal;
    };
    const Case cases[] = {
        {"IP not an address", [](qvudps_module& r) { SET(r.ip, "192.168.1"); }, "IP address not valid"},
        {"IP with a letter", [](qvudps_module& r) { SET(r.ip, "10.0.0.1a"); }, "IP address not valid"},
        {"IP octet too big", [](qvudps_module& r) { SET(r.ip, "10.0.0.256"); }, "IP address not valid"},
        {"empty IP", [](qvudps_module& r) { SET(r.ip, ""); }, "IP address not valid"},
        {"IP field without NUL", [](qvudps_module& r) { std::memset(r.ip, '1', sizeof r.ip); }, "IP address not valid"},
        {"mask", [](qvudps_module& r) { SET(r.mask, "255.255.255"); }, "Mask not valid"},
        {"gateway", [](qvudps_module& r) { SET(r.gateway, "gateway"); }, "Gateway not valid"},
        {"filter IP", [](qvudps_module& r) { SET(r.filter_ip, " 1.2.3.4"); }, "Filter IP not valid"},
        {"filter mask", [](qvudps_module& r) { SET(r.filter_mask, "0x0.0.0.0"); }, "Filter mask not valid"},
    };
    for (const auto& c : cases) {
        // A fresh record per case, so that flags written by one build could not hide a change made
        // by the next.
        Found device = found(Reply{});
        qvudps_module r = request(device.record);
        c.spoil(r);
        // Received 0x19 would become 0x0E with this request, so flags stored before the address
        // checks were finished would show.
        const std::uint8_t flagsBefore = device.record.flags_byte[0];
        const SetupDatagram setup = buildSetupDatagram(device.record, device.mac, r, testKey(), setupKey());
        // The two results exclude each other: a refusal has text and no bytes, a built datagram
        // has bytes and a null refusal.
        EXPECT_TRUE(setup.bytes.empty()) << c.name;
        EXPECT_STREQ(setup.refusal, c.refusal) << c.name;
        EXPECT_EQ(device.record.flags_byte[0], flagsBefore) << c.name << ": a refused setup changes nothing";
    }
}

TEST(SetupDatagram, BroadcastTextIsAValidAddress) {
    std::uint8_t out[4];
    // The text is 15 characters and fills a 16-byte field with its NUL. It needs its own test
    // because inet_addr returns the same value for this address as for an error.
    EXPECT_TRUE(parseAddressField("255.255.255.255", 16, out));
    EXPECT_EQ(out[0], 255);
    EXPECT_TRUE(parseAddressField("0.0.0.0", 16, out));
}
