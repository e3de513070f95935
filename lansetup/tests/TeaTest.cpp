/*
 * Checks the TEA code from the inside out: the block cipher alone, then the eight-byte check value
 * over a datagram, then the yes or no answer for a whole reply. The replies come from the shared
 * builder, which signs them with the same checkValue that is under test, so only the fixed hex
 * strings tie the algorithm to outside results.
 */
#include "lansetup/Tea.h"

#include "TestReplies.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace lorvik;

namespace {

// Gives two lower-case digits per byte, so expected strings must be lower case too; part holds the
// two digits and the terminating zero.
std::string hex(const std::uint8_t* bytes, std::size_t length) {
    std::string text;
    char part[3];
    for (std::size_t i = 0; i < length; ++i) {
        std::snprintf(part, sizeof part, "%02x", bytes[i]);
        text += part;
    }
    return text;
}

}  // namespace

TEST(Tea, PublishedVectorForZeroKeyAndBlock) {
    std::uint32_t v[2] = {0, 0};
    tea_encipher(v, qvudps_tea_key{0, 0, 0, 0, kTeaDelta});
    EXPECT_EQ(v[0], 0x41EA3A0Au);
    EXPECT_EQ(v[1], 0x94BAA940u);
    std::uint8_t stored[8];
    tea_store(v, stored);
    EXPECT_EQ(hex(stored, 8), "41ea3a0a94baa940");
}

// Expected values come from an independent implementation of the same CBC-MAC.
TEST(Tea, CheckValuesOfFixedDatagrams) {
    // checkValue is given no length, so a buffer must hold at least the 40 bytes it covers.
    std::vector<std::uint8_t> counting(40);
    std::iota(counting.begin(), counting.end(), 0);
    const auto record = lorvik::testing::Reply{}.bytes();

    struct Case {
        const char* name;
        const std::uint8_t* bytes;
        qvudps_tea_key key;
        const char* check;
    };
    const std::vector<std::uint8_t> zeros(40, 0);
    const Case cases[] = {
        {"bytes 0..39", counting.data(), lorvik::testing::testKey(), "949fc63b6c9a84d5"},
        {"all zero", zeros.data(), lorvik::testing::testKey(), "6eebcdfdc16a8362"},
        {"device record", record.data(), lorvik::testing::testKey(), "be006a35e0cbcc68"},
        {"zero key and delta", record.data(), qvudps_tea_key{}, "c15e978f9d416587"},
    };
    for (const auto& c : cases) {
        const auto check = checkValue(c.bytes, c.key);
        EXPECT_EQ(hex(check.data(), check.size()), c.check) << c.name;
    }
}

TEST(Tea, ReplyVerifiesOnlyUntouchedAndWithItsKey) {
    auto reply = lorvik::testing::Reply{}.bytes();
    EXPECT_EQ(qvudps_check_reply(reply.data(), lorvik::testing::testKey()), 1);

    auto otherKey = lorvik::testing::testKey();
    // One changed key bit must be enough for a refusal.
    otherKey.k3 ^= 1;
    EXPECT_EQ(qvudps_check_reply(reply.data(), otherKey), 0);

    reply[39] ^= 0x80;  // a flipped bit in the last checked byte
    EXPECT_EQ(qvudps_check_reply(reply.data(), lorvik::testing::testKey()), 0);
    // Restores byte 39, so the next refusal can only come from byte 47.
    reply[39] ^= 0x80;
    reply[47] ^= 0x01;  // a flipped bit in the check value itself
    EXPECT_EQ(qvudps_check_reply(reply.data(), lorvik::testing::testKey()), 0);
}
