// The functions object: its own UTF-8 conversions with the cases where they differ from a
// standard conversion, the ANSI conversion, the fixed answers to bad arguments, and the calls by
// dispatch id through the object created by its class name.
#include <gtest/gtest.h>

#include "platform/com/ClassRegistry.h"
#include "unicodecontrols/BVfunctions.h"

namespace tessary {
namespace {

using platform::Variant;

// Wraps raw bytes as the array argument a caller would pass. The lower bound can be set because
// such arrays need not start at 0: the case with bound 1 checks that reading begins at the first
// element, not at index 0.
Variant bytes(std::vector<std::uint8_t> values, LONG lowerBound = 0) {
    return Variant(platform::ByteArray{lowerBound, std::move(values)});
}

// The decoder masks continuation bytes without checking them: C3 41 gives (3 << 6) | (0x41 & 0x3F)
// = 0xC1. Cyrillic D0 B4, which standard UTF-8 reads as U+0434, must stay two characters. Text
// before a cut sequence survives, while bad arguments give an empty string, not an error.
TEST(BVfunctions, Utf8ToString) {
    BVfunctions f;
    const struct Case {
        const char* name;
        Variant input;
        std::u16string text;
    } cases[] = {
        {"two-byte e acute", bytes({0xC3, 0xA9}), u"\u00E9"},
        {"three-byte U+1EA1", bytes({0xE1, 0xBA, 0xA1}), u"\u1EA1"},
        {"Cyrillic comes out as two ANSI characters", bytes({0xD0, 0xB4}), u"\u00D0\u00B4"},
        {"one byte", bytes({0x41}), u"A"},
        {"two bytes", bytes({0x41, 0x42}), u"AB"},
        {"the second byte is not tested", bytes({0xC3, 0x41}), u"\u00C1"},
        {"a cut sequence keeps what came before", bytes({0x41, 0xE1, 0xBA}), u"A"},
        {"a cut two-byte sequence", bytes({0x41, 0x42, 0xC3}), u"AB"},
        {"ANSI characters of other bytes", bytes({0x80, 0x9F}), u"\u20AC\u0178"},
        {"an array that does not start at 0", bytes({0x41, 0x42}, 1), u"AB"},
        {"no elements", bytes({}), u""},
        {"no array", Variant("text"), u""},
        {"an array of values that fit bytes", Variant(platform::VariantArray{0, {Variant(std::int16_t{0x43})}}), u"C"},
        {"a value that does not fit a byte", Variant(platform::VariantArray{0, {Variant(std::int16_t{300})}}), u""},
    };
    for (const Case& c : cases) {
        // The cases are const, so the call gets a mutable copy of its own.
        Variant input = c.input;
        EXPECT_EQ(f.BV_UTF8ToUniStr(input), c.text) << c.name;
    }
}

// U+1F600 is the pair D83D DE00, and each half is encoded as three bytes, where standard UTF-8
// would give four bytes for the pair. Null and the empty string must stay apart: Null yields a
// single zero byte, the empty string an array without elements.
TEST(BVfunctions, StringToUtf8) {
    BVfunctions f;
    const struct Case {
        const char* name;
        Variant input;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"e acute", Variant(platform::BStr(u"\u00E9")), {0xC3, 0xA9}},
        {"euro", Variant(platform::BStr(u"\u20AC")), {0xE2, 0x82, 0xAC}},
        {"each surrogate by itself", Variant(platform::BStr(u"\U0001F600")), {0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}},
        {"empty", Variant(platform::BStr(u"")), {}},
        {"Null", Variant::null(), {0}},
        {"a number as text", Variant(std::int32_t{12}), {'1', '2'}},
    };
    for (const Case& c : cases) {
        Variant input = c.input;
        const platform::ByteArray result = f.BV_UniStrToUTF8(input);
        EXPECT_EQ(result.bytes, c.bytes) << c.name;
        EXPECT_EQ(result.lowerBound, 0) << c.name;
    }
}

// Bytes are read as ANSI here, not as UTF-8, so 0x80 becomes the euro sign. The 0x43 behind the
// zero is dropped, and an Empty argument gives an empty string.
TEST(BVfunctions, ByteArrayToStringStopsAtTheFirstZero) {
    BVfunctions f;
    Variant input = bytes({0x41, 0x42, 0x00, 0x43});
    EXPECT_EQ(f.BV_ByteArrayToString(input), u"AB");
    input = bytes({0xE9, 0x80});
    EXPECT_EQ(f.BV_ByteArrayToString(input), u"\u00E9\u20AC");
    input = Variant();
    EXPECT_EQ(f.BV_ByteArrayToString(input), u"");
}

TEST(BVfunctions, CreatedByNameAndCalledByDispatchId) {
    const auto registration = platform::ClassRegistry::process().registerClass(
        {kBVfunctionsClsid, std::string(kBVfunctionsProgId), "BVfunctions Object", "Apartment",
         [] { return platform::unknownOf(platform::makeObject<BVfunctions>()); }});
    const platform::Ref<platform::IDispatch> object = platform::CreateObject(std::string(kBVfunctionsProgId));
    ASSERT_TRUE(object);
    // The string comes back as UTF-8 through toString, so the decoded e acute is compared as its
    // two bytes again, followed by the exclamation mark.
    EXPECT_EQ(platform::callMethod(*object, functionsid::BV_UTF8ToUniStr, {bytes({0xC3, 0xA9, 0x21})}).toString(),
              "\xC3\xA9!");
    EXPECT_EQ(platform::callMethod(*object, functionsid::BV_UniStrToUTF8, {Variant("\xC3\xA9")}).toByteArray().bytes,
              (std::vector<std::uint8_t>{0xC3, 0xA9}));
    EXPECT_EQ(platform::dispIdOfName(*object, "BV_ByteArrayToString"), functionsid::BV_ByteArrayToString);
}

}  // namespace
}  // namespace tessary
