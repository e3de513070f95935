/*
 * Checks the helpers that take a URL apart, pick a field out of a response head and write a byte
 * count as text with its unit. Each test runs a table of inputs through one function. SplitUrl and
 * FormatSize also answer through reference arguments, so those are checked after the call, and the
 * FormatSize tests set a locale first because separators depend on it.
 */
#include "httpclient/modBVsocket.h"

#include <gtest/gtest.h>

#include "platform/runtime/Locale.h"
#include "platform/runtime/tests/TestLocales.h"

namespace nerith {
namespace {

// The host ends at the first slash after the scheme, and the segment runs from the last slash to a
// colon, if there is one.
TEST(SplitUrl, HostAndLastSegment) {
    const struct {
        const char* name;
        std::string url;
        std::string host, segment;
    } cases[] = {
        {"file in a folder", "http://10.0.0.5/dir/file.xml", "10.0.0.5", "file.xml"},
        {"root document", "http://device/values.xml", "device", "values.xml"},
        {"segment cut before a colon", "http://device/a/b:8080", "device", "b"},
        {"trailing slash", "http://device/", "device", ""},
        {"no scheme", "device/setup.xml", "device", "setup.xml"},
        {"capital scheme", "HTTP://Device/x", "Device", "x"},
        {"no slash after the host keeps both", "http://device", "(host)", "(segment)"},
    };
    for (const auto& c : cases) {
        // The placeholders show whether SplitUrl wrote to an argument: without a slash after the
        // host, only full is set.
        std::string full, segment = "(segment)", host = "(host)";
        SplitUrl(c.url, full, segment, host);
        EXPECT_EQ(full, c.url) << c.name;
        EXPECT_EQ(host, c.host) << c.name;
        EXPECT_EQ(segment, c.segment) << c.name;
    }
    std::string full = "before", segment = "s", host = "h";
    SplitUrl("", full, segment, host);
    EXPECT_EQ(full + segment + host, "beforesh") << "an empty URL changes nothing";
}

// One character after the name is dropped without a look, so "Content-Length:120" gives "20", and
// the value ends at the CR LF or at the end of the head.
TEST(GetHeaderValue, TheFieldUpToItsLineEnd) {
    const std::string head = "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 120\r\nServer: dev";
    const struct {
        const char* name;
        std::string head, field, expected;
    } cases[] = {
        {"a field in the middle", head, "Content-Length:", "120"},
        {"the last field, no CR LF after it", head, "Server:", "dev"},
        {"letter case counts", head, "content-length:", ""},
        {"missing field", head, "Location:", ""},
        {"empty head", "", "Content-Length:", ""},
        {"the character after the name is skipped whatever it is", "Content-Length:120\r\n", "Content-Length:", "20"},
        {"name at the very end", "Content-Length:", "Content-Length:", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(GetHeaderValue(c.head, c.field), c.expected) << c.name;
}

// Both unit limits differ at the edge: exactly 1,024 bytes are already KB, but exactly 1,048,576
// are still KB and only one more byte makes MB.
TEST(FormatSize, BytesKilobytesMegabytes) {
    const struct {
        std::int64_t n;
        const char* text;
        const char* unit;
    } cases[] = {
        {0, "0", "Bytes"},
        {512, "512", "Bytes"},
        {1023, "1023", "Bytes"},
        {1024, "1.00", "KB"},
        {1536, "1.50", "KB"},
        {1048576, "1024.00", "KB"},
        {1048577, "1.00", "MB"},
        {2097152, "2.00", "MB"},
        {std::int64_t{5} << 40, "5,242,880.00", "MB"},  // past 32 bits
    };
    const platform::ScopedLocale invariant(platform::Locale::invariant());
    for (const auto& c : cases) {
        std::string unit;
        EXPECT_EQ(FormatSize(c.n, unit), c.text) << c.n;
        EXPECT_EQ(unit, c.unit) << c.n;
    }
}

TEST(FormatSize, FollowsTheLocale) {
    const platform::ScopedLocale comma(platform::testing::commaLocale());
    std::string unit;
    EXPECT_EQ(FormatSize(1536, unit), "1,50");
    // 1536 shifted by 20 bits is 1,536 MB, enough digits to show the locale's thousands separator
    // as well as its comma.
    EXPECT_EQ(FormatSize(std::int64_t{1536} << 20, unit), "1.536,00");
    EXPECT_EQ(unit, "MB");
}

}  // namespace
}  // namespace nerith
