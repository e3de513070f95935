#include "httpclient/modFuncoesUnicode.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "httpclient/tests/DecodingRule.h"
#include "platform/text/CodePage.h"
#include "platform/text/TextBlocks.h"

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

// Runs `check` once with each width of compares the text marking has here (TextBlocks.h). At 64
// bytes, where the processor has AVX-512's byte compress, the decoding gives the lone LFs of its
// stretches of plain blocks their CRs by the compress; narrower, it copies a run for each line, as
// the processors without it do.
template <class Check>
void atEveryMarkingWidth(Check check) {
    struct Restored {
        ~Restored() { platform::narrowTextBlocksTo(0); }
    } restore;
    for (const int width : {8, 16, 32, 64}) {
        platform::narrowTextBlocksTo(width);
        if (platform::textBlockWidth() != width) continue;
        SCOPED_TRACE("compares of " + std::to_string(width) + " bytes");
        check();
    }
}

// The text of a body that arrives in pieces of `piece` bytes, with an empty piece after each
// one when `empties`. Each piece has a block of memory of its own, as long as it is, so that a
// sanitizer sees any byte read past a piece.
std::string decodedInPieces(std::string_view body, std::size_t piece, bool empties) {
    BodyDecoder decoder;
    std::string text;
    for (std::size_t at = 0; at < body.size(); at += piece) {
        const std::string_view slice = body.substr(at, piece);
        const std::vector<char> own(slice.begin(), slice.end());
        decoder.feed(std::string_view(own.data(), own.size()), text);
        if (empties) decoder.feed({}, text);
    }
    decoder.finish();
    return text;
}

// DecodeUtf8 of a body in a block of memory as long as it.
std::string decodedWhole(std::string_view body) {
    const std::vector<char> own(body.begin(), body.end());
    return DecodeUtf8(std::string_view(own.data(), own.size()));
}

// The fast walk gives the text of the plain rule (DecodingRule.h), whole and in pieces of every
// size about a block's and a chunk's, for the bytes that stop it placed about the edges of its
// blocks (64 bytes) and chunks (4,096) and at the end of the body.
TEST(BodyDecoder, GivesTheTextOfThePlainRuleWhereverItsBytesFall) {
    const struct {
        const char* name;
        std::string bytes;
    } features[] = {
        {"lone LF", "\n"},
        {"CR LF already", "\r\n"},
        {"lone CR", "\r"},
        {"CR CR LF", "\r\r\n"},
        {"LF LF", "\n\n"},
        {"LF CR", "\n\r"},
        {"NUL", std::string(1, '\0')},
        {"two-byte sequence", bytes({0xC3, 0xA9})},
        {"three-byte sequence", bytes({0xE1, 0xBA, 0xBD})},
        {"UTF-8 the devices read byte by byte", bytes({0xE2, 0x82, 0xAC})},
        {"invalid bytes", bytes({0xFF, 0x80, 0xC2})},
        {"lead taking an LF", bytes({0xC3, '\n'})},
        {"three-byte lead taking a byte and an LF", bytes({0xE1, 'x', '\n', 'y'})},
        {"three-byte lead taking an LF", bytes({0xE1, '\n', 'y', 'z'})},
        {"lead taking CR LF", bytes({0xC6, '\r', '\n'})},
        {"lead taking a lead", bytes({0xC3, 0xC3, 0xA9})},
        {"cut two-byte sequence", bytes({0xC4})},
        {"cut three-byte sequence", bytes({0xE1, 0xBA})},
    };
    const std::size_t places[] = {0, 1, 62, 63, 64, 65, 126, 127, 128, 129, 4094, 4095, 4096, 4097};
    const std::string line = "<Value>23.5</Value>\n";  // a device document's lines before the bytes
    const std::size_t pieces[] = {1, 3, 63, 64, 65, 127, 4095, 4096, 4097};
    struct Case {
        std::string name, body, expected;
    };
    std::vector<Case> cases;
    for (const auto& feature : features) {
        for (const std::size_t place : places) {
            for (const bool lines : {false, true}) {
                for (const bool atEnd : {false, true}) {
                    std::string body;
                    while (body.size() < place) body += lines ? line : std::string(64, 'x');
                    body.resize(place);
                    body += feature.bytes;
                    if (!atEnd) body += "<Unit>0</Unit>\n" + std::string(70, 'y') + "\n";
                    std::string name = std::string(feature.name) + " at " + std::to_string(place);
                    name += std::string(lines ? " after lines" : " after a run") + (atEnd ? ", at the end" : "");
                    cases.push_back({name, body, rule::bodyText(body)});
                }
            }
        }
    }
    atEveryMarkingWidth([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_EQ(decodedWhole(c.body), c.expected);
            for (const std::size_t piece : pieces)
                ASSERT_EQ(decodedInPieces(c.body, piece, piece == 3), c.expected) << "pieces of " << piece;
        }
    });
    for (const Case& c : cases) ASSERT_EQ(Utf8ToText(c.body), rule::text(c.body)) << c.name;
}

TEST(BodyDecoder, GivesTheTextOfThePlainRuleForWholeBodies) {
    const auto repeated = [](const std::string& unit, std::size_t times) {
        std::string body;
        for (std::size_t i = 0; i < times; ++i) body += unit;
        return body;
    };
    std::string everyByte;
    for (int round = 0; round < 20; ++round)
        for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
    const struct {
        const char* name;
        std::string body;
    } cases[] = {
        {"empty", ""},
        {"only LFs", std::string(300, '\n')},
        {"only CRs", std::string(300, '\r')},
        {"CR LF lines", repeated("<ID>17</ID>\r\n", 500)},
        {"a long run without a line end", std::string(10000, 'a') + "\n"},
        {"lines longer than a block", repeated(std::string(100, 'b') + "\n", 100)},
        {"lines longer than two blocks", repeated(std::string(130, 'c') + "\n", 100)},
        {"lines of a thousand bytes", repeated(std::string(999, 'k') + "\n", 12)},
        {"a run longer than a page between lines", "a\n" + std::string(5000, 'r') + "\n" + repeated("l\n", 100)},
        {"lines of one byte", repeated("d\n", 3000)},
        {"accented lines", repeated("S" + bytes({0xC3, 0xA9}) + "nsor " + bytes({0xE1, 0xBA, 0xBD}) + "\n", 70)},
        {"every byte value", everyByte},
        {"code page bytes", repeated(bytes({0x80, 0x9F, 0xA0, 0xFF, 0xC2, 0xC7, 0xE0, 0xE2}), 300)},
        {"three-byte leads only", std::string(301, '\xE1')},
        {"NULs and LFs", repeated(std::string(5, '\0') + "\n", 300)},
    };
    atEveryMarkingWidth([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const std::string expected = rule::bodyText(c.body);
            ASSERT_EQ(decodedWhole(c.body), expected);
            ASSERT_EQ(Utf8ToText(c.body), rule::text(c.body));
            for (const std::size_t piece : {1, 7, 64, 100, 4096, 5000})
                ASSERT_EQ(decodedInPieces(c.body, piece, piece == 7), expected) << "pieces of " << piece;
        }
    });
}

// Blocks with no byte from 0x80 up get their CRs 32 bytes at a time, a stretch of such blocks at
// once: an LF at every place of a group of 8 and of a block, LFs in a row, a CR LF across the edge
// of a group, a block or a chunk (4,096 bytes), and a CR or a byte from 0x80 up (which ends a
// stretch) among them, the stretch ending with a piece.
TEST(BodyDecoder, GivesTheTextOfThePlainRuleInStretchesOfPlainBlocks) {
    const struct {
        const char* name;
        std::string bytes;
    } features[] = {
        {"LF", "\n"},
        {"eight LFs", std::string(8, '\n')},
        {"CR LF", "\r\n"},
        {"CR", "\r"},
        {"LF CR LF LF", "\n\r\n\n"},
        {"two-byte sequence", bytes({0xC3, 0xA9})},
        {"three-byte lead taking LFs", bytes({0xE1, '\n', '\n'})},
        {"code page byte and LF", bytes({0x80, '\n'})},
    };
    struct Case {
        std::string name, body, expected;
    };
    std::vector<Case> cases;
    const std::string lines = "<Value>1</Value>\nabc\n";  // a line end in most groups of 8
    for (const auto& feature : features) {
        std::vector<std::size_t> places;
        for (std::size_t place = 0; place < 136; ++place) places.push_back(place);
        for (const std::size_t place : {4088, 4094, 4095, 4096, 4097, 4104}) places.push_back(place);
        for (const std::size_t place : places) {
            for (const bool withLines : {false, true}) {
                std::string body;
                while (body.size() < place + 200) body += withLines ? lines : std::string(64, 'x');
                body.replace(place, feature.bytes.size(), feature.bytes);
                body.resize(place + 200);
                const std::string name = std::string(feature.name) + " at " + std::to_string(place) +
                                         (withLines ? " among lines" : " in a run");
                cases.push_back({name, body, rule::bodyText(body)});
            }
        }
    }
    const std::size_t pieces[] = {1, 8, 63, 64, 65, 128, 200, 4096};
    atEveryMarkingWidth([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_EQ(decodedWhole(c.body), c.expected);
            for (const std::size_t piece : pieces)
                ASSERT_EQ(decodedInPieces(c.body, piece, false), c.expected) << "pieces of " << piece;
        }
    });
}

// Random bodies of mostly plain bytes and LFs, with now and then a CR or a byte from 0x80 up, in
// random pieces: the stretches begin and end anywhere.
TEST(BodyDecoder, GivesTheTextOfThePlainRuleForMostlyPlainBodies) {
    std::mt19937 random(61);
    const std::string rare = bytes({'\r', 0x80, 0xC3, 0xE1, 0x00});
    atEveryMarkingWidth([&] {
        for (int round = 0; round < 1500; ++round) {
            std::string body(random() % 700, 'x');
            for (char& c : body) {
                const unsigned draw = random() % 100;
                c = draw < 30 ? '\n' : draw < 32 ? rare[random() % rare.size()] : 'x';
            }
            const std::string expected = rule::bodyText(body);
            ASSERT_EQ(decodedWhole(body), expected) << testing::PrintToString(body);
            BodyDecoder decoder;
            std::string text;
            for (std::size_t at = 0; at < body.size();) {
                const std::size_t piece = std::min<std::size_t>(body.size() - at, 1 + random() % 150);
                const std::vector<char> own(body.begin() + static_cast<long>(at),
                                            body.begin() + static_cast<long>(at + piece));
                decoder.feed(std::string_view(own.data(), own.size()), text);
                at += piece;
            }
            decoder.finish();
            ASSERT_EQ(text, expected) << testing::PrintToString(body);
        }
    });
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
