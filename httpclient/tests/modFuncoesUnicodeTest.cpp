#include "httpclient/modFuncoesUnicode.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/text/CodePage.h"

namespace nerith {
namespace {

std::string bytes(std::initializer_list<int> values) {
    std::string text;
    for (const int v : values) text.push_back(static_cast<char>(v));
    return text;
}

TEST(EncodeCodePoint, OneTwoOrThreeBytes) {
    const struct {
        std::int32_t code;
        std::vector<std::uint8_t> expected;
    } cases[] = {
        {0x41, {0x41}}, {0x7F, {0x7F}}, {0x80, {0xC2, 0x80}}, {0xE9, {0xC3, 0xA9}},
        {0x7FF, {0xDF, 0xBF}}, {0x800, {0xE0, 0xA0, 0x80}}, {0x20AC, {0xE2, 0x82, 0xAC}},
        {0xD83D, {0xED, 0xA0, 0xBD}}, {0xFFFF, {0xEF, 0xBF, 0xBF}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeCodePoint(c.code), c.expected) << std::hex << c.code;
        EXPECT_EQ(DecodeCodePoint(c.expected), c.code) << std::hex << c.code;
    }
    EXPECT_EQ(DecodeCodePoint({}), 0);
    EXPECT_EQ(DecodeCodePoint({0x41, 0x42, 0x43, 0x44}), 0);
}

TEST(TextToUtf8, EncodesEachCodeUnit) {
    EXPECT_EQ(TextToUtf8(u"\u20AC"), bytes({0xE2, 0x82, 0xAC}));
    EXPECT_EQ(TextToUtf8(u""), "");
    EXPECT_EQ(TextToUtf8(u"a\u00E9"), bytes({'a', 0xC3, 0xA9}));
    // A character above U+FFFF goes as its two surrogate halves, three bytes each.
    EXPECT_EQ(TextToUtf8(u"\U0001F600"), bytes({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}));
}

TEST(Utf8ToText, DecodesOnlyTheDevicesLeadBytes) {
    const struct {
        const char* name;
        std::string input;
        std::u16string expected;
    } cases[] = {
        {"plain ASCII", "A", u"A"},
        {"two-byte sequence from C3", bytes({0xC3, 0xA9}), u"\u00E9"},
        {"two-byte sequence from C6", bytes({0xC6, 0x92}), u"\u0192"},
        {"three-byte sequence from E1", bytes({0xE1, 0xBA, 0xBD}), u"\u1EBD"},
        {"E2 goes through the code page", bytes({0xE2, 0x82, 0xAC}), u"\u00E2\u201A\u00AC"},
        {"C2 goes through the code page", bytes({0xC2, 0xB0}), u"\u00C2\u00B0"},
        {"continuation bytes are not checked", bytes({0xC3, 0x41}), u"\u00C1"},
        {"cut two-byte sequence keeps what came before", bytes({0x41, 0xC3}), u"A"},
        {"cut three-byte sequence keeps what came before", bytes({'x', 'y', 0xE1, 0xBA}), u"xy"},
        {"lone three-byte lead", bytes({0xE1}), u""},
        {"empty", "", u""},
        {"NUL and line feeds stay", bytes({0, '\n', 'a'}), std::u16string(u"\0\na", 3)},
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8ToText(c.input), c.expected) << c.name;
}

TEST(EncodeUtf8, LineFeedsBecomeCrLfBeforeEncoding) {
    EXPECT_EQ(EncodeUtf8("a\nb"), "a\r\nb");
    EXPECT_EQ(EncodeUtf8("a\r\nb"), "a\r\nb") << "a CR LF is not doubled";
    EXPECT_EQ(EncodeUtf8("a\r\n\nb"), "a\r\n\r\nb");
    EXPECT_EQ(EncodeUtf8("\u00E9\n"), bytes({0xC3, 0xA9, '\r', '\n'}));
    EXPECT_EQ(EncodeUtf8(""), "");
}

TEST(DecodeUtf8, LineFeedsBecomeCrLfAndTheResultIsUtf8) {
    EXPECT_EQ(DecodeUtf8("a\nb"), "a\r\nb");
    EXPECT_EQ(DecodeUtf8("a\r\nb"), "a\r\nb") << "a CR LF is not doubled";
    EXPECT_EQ(DecodeUtf8("\n\r\n\n"), "\r\n\r\n\r\n");
    EXPECT_EQ(DecodeUtf8(bytes({0xC3, 0xA9})), "\u00E9");
    EXPECT_EQ(DecodeUtf8(bytes({0xE2, 0x82, 0xAC})), "\u00E2\u201A\u00AC");
    EXPECT_EQ(DecodeUtf8(bytes({'o', 'k', 0xE1})), "ok");
    // A line feed where a continuation byte is expected is read after its CR, as the bytes stand.
    EXPECT_EQ(DecodeUtf8(bytes({0xC3, '\n'})), "\u00CD\n");
}

// The bulk decoder is the single-step one on the CR LF form, converted to UTF-8.
TEST(DecodeUtf8, AgreesWithUtf8ToTextOnRandomBytes) {
    std::mt19937 random(8);
    const std::string alphabet = bytes({'a', '\n', '\r', 0x00, 0x7F, 0x80, 0x81, 0x9D, 0xA9, 0xBA, 0xC2, 0xC3,
                                        0xC6, 0xC7, 0xE0, 0xE1, 0xE2, 0xFF});
    for (int round = 0; round < 2000; ++round) {
        std::string input(random() % 24, '\0');
        for (char& c : input) c = alphabet[random() % alphabet.size()];
        std::string crlf;  // every lone line feed after a CR
        for (const char c : input) {
            if (c == '\n' && (crlf.empty() || crlf.back() != '\r')) crlf += '\r';
            crlf += c;
        }
        ASSERT_EQ(DecodeUtf8(input), platform::utf16ToUtf8(Utf8ToText(crlf))) << testing::PrintToString(input);
    }
}

// A body decoded piece by piece as it arrives gives the text of the whole, wherever the pieces
// split a sequence or a line end.
TEST(BodyDecoder, PiecesGiveTheTextOfTheWhole) {
    std::mt19937 random(3);
    const std::string alphabet = bytes({'a', '\n', '\r', 0x80, 0xA9, 0xBA, 0xC3, 0xC6, 0xE1, 0xE2});
    for (int round = 0; round < 3000; ++round) {
        std::string body(random() % 40, '\0');
        for (char& c : body) c = alphabet[random() % alphabet.size()];
        BodyDecoder decoder;
        std::string text;
        for (std::size_t at = 0; at < body.size();) {
            const std::size_t piece = std::min<std::size_t>(body.size() - at, 1 + random() % 5);
            decoder.feed(std::string_view(body).substr(at, piece), text);
            at += piece;
        }
        decoder.finish();
        ASSERT_EQ(text, DecodeUtf8(body)) << testing::PrintToString(body);
    }
}

TEST(BodyDecoder, ACutSequenceIsDroppedAtTheEndOnly) {
    BodyDecoder decoder;
    std::string text;
    decoder.feed("ok" + bytes({0xE1, 0xBA}), text);
    EXPECT_EQ(text, "ok") << "the sequence may still be completed";
    decoder.feed(bytes({0xBD}), text);
    EXPECT_EQ(text, "ok\u1EBD");
    decoder.feed(bytes({0xC3}), text);
    decoder.finish();
    decoder.feed("z", text);
    EXPECT_EQ(text, "ok\u1EBDz");
}

}  // namespace
}  // namespace nerith
