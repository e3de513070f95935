/*
 * Checks that BStr measures length in UTF-16 units and converts to and from UTF-8 without loss.
 */
#include "platform/com/BStr.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(BStr, CountsSixteenBitUnits) {
    EXPECT_EQ(BStr::fromUtf8("abc").length(), 3u);
    EXPECT_EQ(BStr::fromUtf8("\xE2\x82\xAC").length(), 1u);      // euro sign: one unit
    EXPECT_EQ(BStr::fromUtf8("\xF0\x9F\x98\x80").length(), 2u);  // outside the BMP: a surrogate pair
    EXPECT_EQ(BStr::fromUtf8("\xF0\x9F\x98\x80").byteLength(), 4u);
}

TEST(BStr, KeepsNulCharacters) {
    // The explicit length matters: built from the literal alone, the string would end at the NUL
    // and hold only "ab".
    const std::string text("ab\0cd", 5);
    const BStr b = BStr::fromUtf8(text);
    EXPECT_EQ(b.length(), 5u);
    EXPECT_EQ(b.units()[2], u'\0');
    EXPECT_EQ(b.toUtf8(), text);
}

TEST(BStr, RoundTripsThroughUtf8) {
    const std::string text = "Sensor \xC3\xA9 \xD0\xB4 \xF0\x9F\x98\x80";
    EXPECT_EQ(BStr::fromUtf8(text).toUtf8(), text);
    // Starts from UTF-16 units, so toUtf8 is checked without relying on fromUtf8.
    EXPECT_EQ(BStr(u"\u00E9t\u00E9").toUtf8(), "\xC3\xA9t\xC3\xA9");
}

}  // namespace
}  // namespace platform
