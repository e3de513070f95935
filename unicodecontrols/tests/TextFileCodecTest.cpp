// The encodings of the text box's files: marks, the UTF-8 sample test, UTF-32 decoding, and the
// bytes each encoding writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/MultiByte.h"
#include "unicodecontrols/TextFileCodec.h"

namespace tessary {
namespace {

// A string_view carries its length, so zero bytes inside the text survive.
std::vector<std::uint8_t> bytesOf(std::string_view text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

// decode() assigns codepage after converters has been built and relies on the converters using the
// new value. The member order matters: codepage must be initialised before converters receives it.
struct Converters {
    UINT codepage = 1252;
    TextConverters converters{codepage};
};

std::optional<DecodedText> decode(std::string_view file, std::int32_t ifNoMark = AutodetectUtf8, UINT codepage = 1252) {
    Converters c;
    c.codepage = codepage;
    const auto bytes = bytesOf(file);
    return decodeTextFile(bytes, ifNoMark, c.converters);
}

TEST(TextFileCodec, MarksAndWhatFollowsThem) {
    // Literals are split after a hex escape when the next character is a hex digit: "\xBF" "caf"
    // written as one would run on into the escape. Samples with zero bytes give their length, or
    // the string would end at the first zero.
    const struct Case {
        const char* name;
        std::string file;
        std::int32_t bom;
        std::u16string text;
    } cases[] = {
        {"UTF-8 mark", "\xEF\xBB\xBF" "caf\xC3\xA9", BomUtf8, u"caf\u00E9"},
        {"UTF-16 LE", std::string("\xFF\xFE" "A\0\x16\x04", 6), BomUtf16LittleEndian, u"A\u0416"},
        {"UTF-16 BE", std::string("\xFE\xFF\0A\x04\x16", 6), BomUtf16BigEndian, u"A\u0416"},
        {"UTF-32 LE", std::string("\xFF\xFE\0\0A\0\0\0", 8), BomUtf32LittleEndian, u"A"},
        {"UTF-32 BE", std::string("\0\0\xFE\xFF\0\0\0A", 8), BomUtf32BigEndian, u"A"},
        {"UTF-7 mark", "+/v8-Hi +ZeVnLIqe-", BomUtf7, u"Hi \u65E5\u672C\u8A9E"},
        {"+/v8 without the dash is no mark", "+/v8x", BomNone_Ansi, u"+/v8x"},
        {"a mark alone is no mark", "\xFF\xFE", BomNone_Ansi, u"\u00FF\u00FE"},
        {"plain ASCII is ANSI", "plain", BomNone_Ansi, u"plain"},
        {"UTF-8 found by its sample", "caf\xC3\xA9", BomNone_Utf8, u"caf\u00E9"},
        {"UTF-16 odd last byte dropped", std::string("\xFF\xFE" "A\0B", 5), BomUtf16LittleEndian, u"A"},
        {"UTF-32 trailing bytes dropped", std::string("\xFF\xFE\0\0A\0\0\0B\0", 10), BomUtf32LittleEndian, u"A"},
    };
    for (const Case& c : cases) {
        // The UTF-32 little-endian mark FF FE 00 00 begins with the UTF-16 one, so the longer mark
        // has to win. Read as UTF-16, that sample would give a null character and then "A".
        const auto decoded = decode(c.file);
        ASSERT_TRUE(decoded) << c.name;
        EXPECT_EQ(decoded->bom, c.bom) << c.name;
        EXPECT_EQ(decoded->text, c.text) << c.name;
    }
}

TEST(TextFileCodec, WithoutAutodetectUtf8BytesAreAnsi) {
    const auto decoded = decode("caf\xC3\xA9", NoAutodetect);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->bom, BomNone_Ansi);
    // In code page 1252 the bytes C3 and A9 are two characters, where the UTF-8 reading gives one.
    EXPECT_EQ(decoded->text, u"caf\u00C3\u00A9");
}

TEST(TextFileCodec, AnsiFilesFollowTheCodePage) {
    // Autodetection is on, yet C6 E0 is not UTF-8: C6 needs a continuation byte from 80 to BF
    // after it. The bytes fall through to code page 1251.
    const auto cyrillic = decode("\xC6\xE0", AutodetectUtf8, 1251);
    ASSERT_TRUE(cyrillic);
    EXPECT_EQ(cyrillic->text, u"\u0416\u0430");
    EXPECT_FALSE(decode("abc", AutodetectUtf8, 59999)) << "a code page the system lacks";
}

TEST(TextFileCodec, Utf8SampleTest) {
    const std::string ascii(2048, 'a');
    // A sample passes only with at least one complete multi-byte sequence inside the limit and
    // nothing malformed. With 2046 letters before a four-byte sequence, just two of its bytes lie
    // within 2048, so it fails.
    const struct Case {
        const char* name;
        std::string bytes;
        std::int32_t limit;
        bool expected;
    } cases[] = {
        {"one sequence", "a\xC3\xA9", 2048, true},
        {"ASCII alone", "abc", 2048, false},
        {"stray continuation byte", "a\x80\xC3\xA9", 2048, false},
        {"FE and FF let through, nothing counted", "\xFF\xFE", 2048, false},
        {"FE before a sequence", "\xFE\xC3\xA9", 2048, true},
        {"overlong form accepted", "\xC0\x80", 2048, true},
        {"six-byte form", "\xFC\x80\x80\x80\x80\x80", 2048, true},
        {"bad continuation", "\xE2\x82" "A", 2048, false},
        {"first sequence at 2048", ascii + "\xC3\xA9", 2048, false},
        {"sequence cut by the sample's end", ascii.substr(0, 2046) + "\xF0\x9F\x98\x80", 2048, false},
        {"negative limit", "\xC3\xA9", -1, false},
    };
    for (const Case& c : cases) {
        const auto bytes = bytesOf(c.bytes);
        EXPECT_EQ(IsValidUtf8Sample(bytes, c.limit), c.expected) << c.name;
    }
}

TEST(TextFileCodec, Utf32CodePoints) {
    // The bytes 00 F6 01 00 read from the low end give 0x1F600, stored as the pair D83D DE00. In
    // the last case 41 00 00 7F counts as 0x41 because the 7F is ignored.
    const struct Case {
        const char* name;
        std::string data;
        std::u16string text;
    } cases[] = {
        {"above the BMP", std::string("\x00\xF6\x01\x00", 4), u"\U0001F600"},
        {"FFFF", std::string("\xFF\xFF\x00\x00", 4), u"\uFFFF"},
        {"the last code point", std::string("\xFF\xFF\x10\x00", 4), u"\U0010FFFF"},
        {"beyond U+10FFFF dropped", std::string("\x00\x00\x11\x00", 4), u""},
        {"the top byte is not read", std::string("\x41\x00\x00\x7F", 4), u"A"},
    };
    for (const Case& c : cases) {
        const auto bytes = bytesOf(c.data);
        EXPECT_EQ(utf16FromUtf32(bytes, false), c.text) << c.name;
    }
    const auto big = bytesOf(std::string("\x00\x01\xF6\x00", 4));
    EXPECT_EQ(utf16FromUtf32(big, true), u"\U0001F600");
}

TEST(TextFileCodec, BytesEachEncodingWrites) {
    Converters c;
    // The two encodings without a mark write the same single byte for "A", so such a file does not
    // show which one was chosen.
    const struct Case {
        std::int32_t bom;
        std::string bytes;
    } cases[] = {
        {BomNone_Ansi, "A"},
        {BomNone_Utf8, "A"},
        {BomUtf16LittleEndian, std::string("\xFF\xFE\x41\x00", 4)},
        {BomUtf16BigEndian, std::string("\xFE\xFF\x00\x41", 4)},
        {BomUtf32LittleEndian, std::string("\xFF\xFE\x00\x00\x41\x00\x00\x00", 8)},
        {BomUtf32BigEndian, std::string("\x00\x00\xFE\xFF\x00\x00\x00\x41", 8)},
        {BomUtf7, "+/v8-A"},
        {BomUtf8, "\xEF\xBB\xBF" "A"},
    };
    for (const Case& k : cases) {
        const auto bytes = encodeTextFile(u"A", k.bom, c.converters);
        ASSERT_TRUE(bytes) << k.bom;
        EXPECT_EQ(*bytes, k.bytes) << k.bom;
    }
    EXPECT_FALSE(encodeTextFile(u"A", 4242, c.converters)) << "an unknown encoding";
}

TEST(TextFileCodec, Utf32KeepsWhatFollowsABrokenPair) {
    // A high surrogate without its low one is dropped alone; the character after it stays.
    EXPECT_EQ(utf32Bytes(u"\xD800" "A", false), std::string("A\0\0\0", 4));
    // At the end of the text there is no character left to pair with, and the high surrogate is
    // dropped there too.
    EXPECT_EQ(utf32Bytes(u"A\xD800", false), std::string("A\0\0\0", 4));
    EXPECT_EQ(utf32Bytes(u"\xDC00", true), std::string("\0\0\xDC\0", 4)) << "a lone low surrogate is kept";
}

}  // namespace
}  // namespace tessary
