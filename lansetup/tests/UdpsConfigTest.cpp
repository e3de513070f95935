/*
 * Checks how settings text becomes a UdpsConfig: the key parser alone, then a file in which each
 * value is usable, then a file of unusable values and a path without a file, which must both end
 * in the same defaults. The file cases write a real ini file into a temporary folder and hand its
 * path to loadUdpsConfig.
 */
#include "lansetup/UdpsConfig.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/runtime/tests/TempFolder.h"

using namespace lorvik;

namespace {

// folder_ must stay declared before path_, because members are initialised in that order and path_
// is made from folder_. The unnamed stream is destroyed at the end of its statement, which closes
// the file, so the text is complete once the constructor returns.
class SettingsFile {
public:
    explicit SettingsFile(const std::string& text) { std::ofstream(path_) << text; }
    const std::string& path() const { return path_; }

private:
    const platform::testing::TempFolder folder_{"lorvik"};
    const std::string path_ = folder_.file("Lorvik.ini");
};

}  // namespace

TEST(UdpsConfig, KeyText) {
    struct Case {
        const char* text;
        bool valid;
        TeaKeyWords words;
    };
    // A key is 32 hex digits in either case, and spaces between the groups are allowed. The "0x"
    // text is also 32 characters long, so it is refused for its x and not for its length.
    const Case cases[] = {
        {"0123456789abcdefFEDCBA9876543210", true, {0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210}},
        {"01234567 89ABCDEF FEDCBA98 76543210", true, {0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210}},
        {"", false, {}},
        {"0123456789abcdefFEDCBA987654321", false, {}},    // 31 digits
        {"0123456789abcdefFEDCBA98765432100", false, {}},  // 33 digits
        {"0x23456789abcdefFEDCBA9876543210", false, {}},
    };
    for (const auto& c : cases) {
        TeaKeyWords words{};
        EXPECT_EQ(parseKeyText(c.text, words), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(words, c.words) << c.text;
        }
    }
}

TEST(UdpsConfig, SettingsFileValues) {
    // The lines end in CR LF here and in LF in the next test; the carriage return must not become
    // part of a value.
    SettingsFile file(
        "[Udps]\r\nBroadcastAddress=127.255.255.255\r\nPort=47999\r\nBindAddress=127.0.0.1\r\n"
        "SearchKey=0123456789ABCDEF0123456789ABCDEF\r\nQueryMarker=LANTRIX-TEST-Q01\r\n");
    const UdpsConfig config = loadUdpsConfig(file.path());
    EXPECT_EQ(config.broadcastAddress, "127.255.255.255");
    EXPECT_EQ(config.port, 47999);
    EXPECT_EQ(config.bindAddress, "127.0.0.1");
    ASSERT_TRUE(config.searchKey.has_value());
    EXPECT_EQ((*config.searchKey)[1], 0x89ABCDEFu);
    EXPECT_EQ(config.queryMarker, "LANTRIX-TEST-Q01");
}

TEST(UdpsConfig, MissingOrUnusableValuesKeepTheDefaults) {
    // 70000 is above 65535, the highest port, and the marker has 9 characters where the accepted
    // one above has 16. An empty address counts as unusable too.
    SettingsFile file(
        "[Udps]\nBroadcastAddress=everyone\nPort=70000\nBindAddress=\nSearchKey=secret\nQueryMarker=too short\n");
    for (const std::string& path : {file.path(), std::string("/nonexistent/Lorvik.ini")}) {
        const UdpsConfig config = loadUdpsConfig(path);
        EXPECT_EQ(config.broadcastAddress, "255.255.255.255") << path;
        EXPECT_EQ(config.port, 9999) << path;
        EXPECT_EQ(config.bindAddress, "0.0.0.0") << path;
        EXPECT_FALSE(config.searchKey.has_value()) << path << ": the vendor key has no built-in value";
        EXPECT_TRUE(config.queryMarker.empty()) << path;
    }
}
