/*
 * Checks the conversions between UTF-8, UTF-16, the ANSI code page and named code pages, and the
 * cutting of UTF-8 text by characters. Expected values are written out by hand, mostly as byte
 * escapes. The fixed conversions replace what they cannot map, while the ones that take a code
 * page name return an optional that is empty on failure.
 */
#include "platform/text/CodePage.h"

#include <gtest/gtest.h>

using platform::ansiToUtf8;
using platform::utf16ToUtf8;
using platform::utf8ToAnsi;
using platform::utf8Prefix;
using platform::utf8ToUtf16;

TEST(CodePage, Utf16RoundTripKeepsSurrogatePairs) {
    // The literal is split before C because C is a hex digit and would be read as part of the
    // escape.
    const std::string text = "Número \xF0\x9F\x8C\xA1 25\xC2\xB0" "C";  // thermometer emoji, degree sign
    const std::u16string wide = utf8ToUtf16(text);
    // Seven units up to the first space, two for the emoji, then a space, 2, 5, the degree sign
    // and C.
    EXPECT_EQ(wide.size(), 14u);  // the emoji is two code units
    EXPECT_EQ(utf16ToUtf8(wide), text);
}

TEST(CodePage, InvalidUtf8BecomesReplacementCharacter) {
    EXPECT_EQ(utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(utf8ToUtf16("ab\xC3"), u"ab\uFFFD");  // cut sequence at the end
}

TEST(CodePage, LoneSurrogateBecomesReplacementCharacter) {
    const std::u16string lone{u'a', static_cast<char16_t>(0xD800), u'b'};
    EXPECT_EQ(utf16ToUtf8(lone), "a\xEF\xBF\xBD" "b");
}

TEST(CodePage, AnsiIsWindows1252) {
    struct Case {
        const char* name;
        std::string ansi;
        std::string utf8;
    };
    const Case cases[] = {
        {"ascii", "Erro 13", "Erro 13"},
        {"latin1", "Descri\xE7\xE3o", "Descrição"},
        {"euro", "\x80", "€"},
        {"degree", "\xB0", "°"},
        {"quotes", "\x93x\x94", "“x”"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ansiToUtf8(c.ansi), c.utf8) << c.name;
        EXPECT_EQ(utf8ToAnsi(c.utf8), c.ansi) << c.name;
    }
}

TEST(CodePage, UndefinedAnsiBytesMapToC1Controls) {
    EXPECT_EQ(ansiToUtf8("a\x81z"), "a\xC2\x81z");
}

TEST(CodePage, CharactersOutsideAnsiBecomeQuestionMarks) {
    EXPECT_EQ(utf8ToAnsi("a\xE2\x82\xBD" "b"), "a?b");  // rouble sign
    // The character passes through UTF-16, so each half of its surrogate pair is replaced
    // separately.
    EXPECT_EQ(utf8ToAnsi("\xF0\x9F\x8C\xA1"), "??");    // one per UTF-16 unit
}

// The bound counts characters, not bytes, and malformed bytes still use it up: each stray
// continuation byte counts as one, a cut sequence as one altogether.
TEST(CodePage, Utf8PrefixCutsBetweenCharacters) {
    const struct {
        const char* name;
        std::string text;
        std::size_t characters;
        std::string kept;
    } cases[] = {
        {"shorter than the bound", "abc", 5, "abc"},
        {"plain text", "abcdef", 4, "abcd"},
        {"two-byte characters", "\xC3\xA9t\xC3\xA9", 2, "\xC3\xA9t"},
        {"a three-byte character at the end", "ab\xE2\x82\xAC", 3, "ab\xE2\x82\xAC"},
        {"a four-byte character kept whole", "\xF0\x9F\x98\x80x", 1, "\xF0\x9F\x98\x80"},
        {"a stray continuation byte is one", "\x80\x80" "a", 2, "\x80\x80"},
        {"a cut sequence is one", "\xE2\x82" "a", 1, "\xE2\x82"},
        {"nothing", "abc", 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8Prefix(c.text, c.characters), c.kept) << c.name;
}

TEST(CodePage, NamedCodePages) {
    EXPECT_EQ(platform::convertToUtf8("\xE9", "ISO-8859-1").value(), "é");
    // The length is given because the first byte is a NUL, which would otherwise end the string at
    // once.
    EXPECT_EQ(platform::convertFromUtf8("é", "UTF-16BE").value(), std::string("\x00\xE9", 2));
    EXPECT_FALSE(platform::convertToUtf8("x", "NO-SUCH-CODEPAGE").has_value());
    // Unlike utf8ToUtf16, a named conversion refuses invalid input instead of putting in U+FFFD.
    EXPECT_FALSE(platform::convertToUtf8("\xFF", "UTF-8").has_value());
}
