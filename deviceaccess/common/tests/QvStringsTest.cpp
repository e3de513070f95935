/*
 * Checks the string helpers for splitting, base names and hexadecimal numbers. The splitters and
 * qv_basename work on mutable text, so small wrappers take each string by value, let the helper
 * work on that copy and return results that own their characters. Tables of cases then hold the
 * edge behaviour.
 */
#include "deviceaccess/common/QvStrings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> fieldsBySep(std::string text, const char* delimiters) {
    std::vector<std::string> fields;
    // Each call ends a field with a NUL inside `text` and moves the cursor on; after the last
    // field the next call returns null. An empty text still yields one empty field.
    char* cursor = text.data();
    while (char* field = qv_strsep(&cursor, delimiters)) fields.emplace_back(field);
    return fields;
}

std::vector<std::string> tokensByStrtok(std::string text, const char* delimiters) {
    std::vector<std::string> tokens;
    char* saved = nullptr;
    // The text is passed on the first call alone; later calls pass null and continue from `saved`.
    for (char* token = qv_strtok_r(text.data(), delimiters, &saved); token != nullptr;
         token = qv_strtok_r(nullptr, delimiters, &saved))
        tokens.emplace_back(token);
    return tokens;
}

std::string basenameOf(std::string path) {
    // The result may point into `path`, so it is copied into the returned string before `path`
    // ends.
    return qv_basename(path.data());
}

}  // namespace

TEST(QvStrings, StrsepGivesEmptyFieldsStrtokSkipsThem) {
    EXPECT_EQ(fieldsBySep("a,,b", ","), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(tokensByStrtok("a,,b", ","), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(fieldsBySep("", ","), (std::vector<std::string>{""}));
    EXPECT_EQ(tokensByStrtok(",;,", ",;"), std::vector<std::string>{});
    EXPECT_EQ(tokensByStrtok("line1\r\nline2\r\n", "\r\n"), (std::vector<std::string>{"line1", "line2"}));
}

TEST(QvStrings, StrsepAndStrtokWithNothingLeft) {
    char* nothing = nullptr;
    EXPECT_EQ(qv_strsep(&nothing, ","), nullptr);
    char* saved = nullptr;
    EXPECT_EQ(qv_strtok_r(nullptr, ",", &saved), nullptr);
}

// "/a/b/" loses its final slash and then gives "b", while a lone "/" is kept. With a backslash
// present the cut is made there, so "a\b/c" gives "b/c" and not "c".
TEST(QvStrings, Basename) {
    struct Case {
        const char* name;
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"windows path", "C:\\logs\\spilog.txt", "spilog.txt"},
        {"final slash removed first", "/a/b/", "b"},
        {"one character", "/", "/"},
        {"empty", "", ""},
        {"no separator", "file.bin", "file.bin"},
        {"backslash wins over a later slash", "a\\b/c", "b/c"},
    };
    for (const auto& c : cases) EXPECT_EQ(basenameOf(c.path), c.expected) << c.name;
}

// Characters that are not hexadecimal digits are skipped, so "A-b" reads as AB. Each digit shifts
// the value by four bits: in "100000001" the leading 1 is pushed out of the 32 bits and 1 remains.
TEST(QvStrings, Htoi) {
    struct Case {
        const char* text;
        int32_t value;
    };
    const Case cases[] = {
        {"0x1F", 31},  // the x is skipped, the 0 adds nothing
        {"ff", 255},
        {"", 0},
        {"A-b", 0xAB},
        {"7fffffff", 0x7FFFFFFF},
        {"100000001", 1},  // wraps at 32 bits
        {"ffffffff", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(qv_htoi(c.text), c.value) << c.text;
}
