// The code-page calls by number, checked against python3's codecs for the same text.
#include "platform/text/MultiByte.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/tests/RunProgram.h"
#include "platform/thread/LastError.h"

namespace {

std::u16string decode(UINT codePage, const std::string& bytes, DWORD flags = 0) {
    const int n = MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::u16string text(static_cast<std::size_t>(n), u'\0');
    if (n > 0) MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
    return text;
}

std::string encode(UINT codePage, const std::u16string& text) {
    const int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(n), '\0');
    if (n > 0) WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), bytes.data(), n, nullptr, nullptr);
    return bytes;
}

// python3's output lines for `script` run once with `args`, or `count` failure texts when it did
// not give `count` lines. One run serves a whole table: python3 is slow to start (a version shim
// here), and a run per case made these tests slow on a busy machine.
std::vector<std::string> pythonLines(const std::string& script, const std::vector<std::string>& args,
                                     std::size_t count) {
    std::vector<std::string> argv{"python3", "-c", script};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto run = platform::testing::runProgram(argv);
    std::vector<std::string> lines;
    std::istringstream output(run.output);
    for (std::string line; std::getline(output, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    if (run.status != 0 || lines.size() != count) lines.assign(count, "python3 failed");
    return lines;
}

// The bytes python3 encodes each text (given as \u escapes) to in its codec, as hex, in order.
std::vector<std::string> pythonBytes(const std::vector<std::pair<std::string, std::string>>& codecAndEscapedText) {
    std::vector<std::string> args;
    for (const auto& [codec, escapedText] : codecAndEscapedText) {
        args.push_back(codec);
        args.push_back(escapedText);
    }
    return pythonLines(
        "import sys; a = sys.argv[1:]; print('\\n'.join(a[i + 1].encode('utf-8').decode('unicode_escape')"
        ".encode(a[i]).hex() for i in range(0, len(a), 2)))",
        args, codecAndEscapedText.size());
}

std::string hexOf(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 0xF];
    }
    return hex;
}

TEST(MultiByte, CodePagesAgreeWithPython) {
    struct Case {
        const char* name;
        UINT codePage;
        const char* codec;
        const char* escaped;  // the text as python \u escapes
        std::u16string text;
    };
    const Case cases[] = {
        {"latin1", 28591, "latin-1", "Caf\\u00e9 \\u00b0C", u"Caf\u00e9 \u00b0C"},
        {"latin9 euro", 28605, "iso8859-15", "\\u20ac 5", u"\u20ac 5"},
        {"windows-1252 quotes", 1252, "cp1252", "\\u201cx\\u201d \\u20ac", u"\u201cx\u201d \u20ac"},
        {"system code page", CP_ACP, "cp1252", "Descri\\u00e7\\u00e3o", u"Descri\u00e7\u00e3o"},
        {"cyrillic", 1251, "cp1251", "\\u0414\\u0430", u"\u0414\u0430"},
        {"greek iso", 28597, "iso8859-7", "\\u03b1\\u03b2", u"\u03b1\u03b2"},
        {"shift-jis", 932, "cp932", "\\u65e5\\u672c", u"\u65e5\u672c"},
        {"gbk", 936, "gbk", "\\u4e2d\\u6587", u"\u4e2d\u6587"},
        {"big5", 950, "cp950", "\\u4e2d\\u6587", u"\u4e2d\u6587"},
        {"korean", 949, "cp949", "\\ud55c", u"\ud55c"},
        {"gb18030 outside the BMP", 54936, "gb18030", "\\U0001F600", u"\U0001F600"},
        {"oem us", 437, "cp437", "\\u00e9\\u2593", u"\u00e9\u2593"},
        {"oem russian", 866, "cp866", "\\u0416", u"\u0416"},
        {"mac roman", 10000, "mac-roman", "\\u00e9\\u2122", u"\u00e9\u2122"},
        {"utf-8", CP_UTF8, "utf-8", "\\u00e9\\U0001F600", u"\u00e9\U0001F600"},
        {"utf-7", CP_UTF7, "utf-7", "Hi \\u00e9", u"Hi \u00e9"},
    };
    std::vector<std::pair<std::string, std::string>> texts;
    for (const Case& c : cases) texts.emplace_back(c.codec, c.escaped);
    const std::vector<std::string> pythonHex = pythonBytes(texts);
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(c.name);
        const std::string& expected = pythonHex[n];
        EXPECT_EQ(hexOf(encode(c.codePage, c.text)), expected);
        std::string bytes;
        for (std::size_t i = 0; i + 1 < expected.size(); i += 2)
            bytes += static_cast<char>(std::stoi(expected.substr(i, 2), nullptr, 16));
        EXPECT_EQ(decode(c.codePage, bytes), c.text);
    }
}

// The code pages carried as tables, byte by byte and character by character against python3's
// codec of the same page; Mac Japanese is Shift-JIS there as here.
TEST(MultiByte, CarriedCodePagesAgreeWithPythonOnEveryByte) {
    const std::pair<UINT, const char*> pages[] = {{720, "cp720"}, {10004, "mac_arabic"}, {10006, "mac_greek"},
                                                  {10081, "mac_turkish"}};
    std::string allBytes;
    for (int b = 0; b < 256; ++b) allBytes += static_cast<char>(b);
    std::vector<std::string> codecs;
    for (const auto& page : pages) codecs.push_back(page.second);
    const std::vector<std::string> pythonHex = pythonLines(
        "import sys; print('\\n'.join(bytes(range(256)).decode(c).encode('utf-16-le').hex() for c in sys.argv[1:]))",
        codecs, codecs.size());
    for (std::size_t n = 0; n < std::size(pages); ++n) {
        const auto& [codePage, codec] = pages[n];
        SCOPED_TRACE(codec);
        EXPECT_TRUE(IsValidCodePage(codePage));
        const std::string& expected = pythonHex[n];
        const std::u16string text = decode(codePage, allBytes, MB_ERR_INVALID_CHARS);
        ASSERT_EQ(text.size(), 256u);
        EXPECT_EQ(hexOf(std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2)), expected);
        // Every character goes back to its byte; where two bytes show the same character (Mac
        // Arabic's right-to-left punctuation) the ASCII byte is taken.
        for (int b = 0; b < 256; ++b) {
            const std::string back = encode(codePage, std::u16string(1, text[static_cast<std::size_t>(b)]));
            ASSERT_EQ(back.size(), 1u) << b;
            const int got = static_cast<unsigned char>(back[0]);
            if (got != b) {
                EXPECT_TRUE(got < 0x80 && text[static_cast<std::size_t>(got)] == text[static_cast<std::size_t>(b)]) << b;
            }
        }
        EXPECT_EQ(encode(codePage, u"\u4E2D\U0001F600x"), "??x") << "a character the page lacks, a pair counting as one";
    }
    EXPECT_EQ(hexOf(encode(10001, u"\u65E5\u672C")), pythonBytes({{"x-mac-japanese", "\\u65e5\\u672c"}})[0]);
}

TEST(MultiByte, WhatDoesNotConvertIsReplaced) {
    EXPECT_EQ(decode(CP_UTF8, "a\xC3"), u"a\uFFFD");                 // a cut sequence
    EXPECT_EQ(decode(CP_UTF8, "\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // an encoded surrogate
    EXPECT_EQ(decode(1252, "\x81\x80"), u"\u0081\u20AC");             // the undefined bytes are C1 controls
    EXPECT_EQ(encode(1252, u"\u0414x"), "?x");
    EXPECT_EQ(encode(28591, u"\u20AC"), "?");
    EXPECT_EQ(encode(CP_UTF8, std::u16string{u'a', char16_t(0xD800)}), "a\xEF\xBF\xBD");

    BOOL used = FALSE;
    const std::u16string text = u"x\u0414";
    char out[8] = {};
    EXPECT_EQ(WideCharToMultiByte(1251, 0, text.data(), 2, out, 8, "#", &used), 2);
    EXPECT_FALSE(used);
    EXPECT_EQ(WideCharToMultiByte(28591, 0, text.data(), 2, out, 8, "#", &used), 2);
    EXPECT_TRUE(used);
    EXPECT_EQ(std::string(out, 2), "x#");
}

TEST(MultiByte, FailuresSayWhy) {
    const char bytes[] = "abc";
    WCHAR out[2];
    EXPECT_EQ(MultiByteToWideChar(59999, 0, bytes, 3, out, 2), 0);  // a number that names no code page
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(IsValidCodePage(59999));
    EXPECT_TRUE(IsValidCodePage(1252));
    EXPECT_TRUE(IsValidCodePage(936));
    EXPECT_EQ(MultiByteToWideChar(1252, 0, bytes, 3, out, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xFF", 1, out, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, bytes, 0, out, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // -1 reads to the terminator and counts it.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, bytes, -1, nullptr, 0), 4);
    EXPECT_EQ(GetACP(), 1252u);
}

}  // namespace
