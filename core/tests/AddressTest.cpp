// Taking device addresses apart, checking dotted addresses and filtering key presses.
#include <gtest/gtest.h>

#include "CoreTestSupport.h"
#include "core/modHalcyrs.h"

namespace lantrix {
namespace {

// One address with the two results expected from TratarEndereco, without and with the prefix.
// `name` becomes the end of the test's name, so it must be unique in its list and hold only
// letters, digits and underscores.
struct HostCase {
    const char* name;
    const char* address;
    const char* host;
    const char* hostWithPrefix;
};

// The fixture is empty; it only ties the parameter type to the suite name that TEST_P and the
// instantiation share.
class HostOfAddress : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostOfAddress, DropsSchemePortAndTrailingSlash) {
    const HostCase& c = GetParam();
    // The result is a std::string, so the comparison with the C text is by content, not by
    // pointer.
    EXPECT_EQ(TratarEndereco(c.address, false), c.host);
    EXPECT_EQ(TratarEndereco(c.address, true), c.hostWithPrefix);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostOfAddress,
    ::testing::Values(
        HostCase{"UrlWithPortAndSlash", "http://192.168.1.20:81/", "192.168.1.20", "http://192.168.1.20"},
        HostCase{"BareAddress", "10.0.0.5", "10.0.0.5", "http://10.0.0.5"},
        HostCase{"HostName", "sensor-lab:8080", "sensor-lab", "http://sensor-lab"},
        HostCase{"PathStays", "http://10.0.0.5/dir/", "10.0.0.5/dir", "http://10.0.0.5/dir"},
        HostCase{"SchemeInCapitalsIsAPrefix", "HTTP://10.0.0.5", "10.0.0.5", "http://10.0.0.5"},
        HostCase{"SchemeInMixedCaseIsAPrefix", "Http://10.0.0.5:8080", "10.0.0.5", "http://10.0.0.5"},
        HostCase{"ThreePartsGiveTheMiddleOne", "a:b:c", "b", "http://b"},
        HostCase{"EmptyAddressGivesEmpty", "", "", ""},
        HostCase{"SchemeAloneGivesEmpty", "http://", "", ""},
        HostCase{"SlashAloneGivesEmpty", "/", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AddressPrefix, IsAddedOnlyWhenMissing) {
    EXPECT_EQ(TratarEnderecoHTTP("10.0.0.5"), "http://10.0.0.5");
    EXPECT_EQ(TratarEnderecoHTTP("http://10.0.0.5"), "http://10.0.0.5");
    EXPECT_EQ(TratarEnderecoHTTP("HTTP://10.0.0.5"), "http://10.0.0.5");
    EXPECT_EQ(TratarEnderecoHTTP("hTtP://10.0.0.5"), "http://10.0.0.5");
    // With a single slash the text does not match the seven-character prefix, so it is kept whole
    // behind the added one.
    EXPECT_EQ(TratarEnderecoHTTP("http:/10.0.0.5"), "http://http:/10.0.0.5");
}

struct PortCase {
    const char* name;
    const char* address;
    std::int32_t port;
};

class PortOfAddress : public ::testing::TestWithParam<PortCase> {};

TEST_P(PortOfAddress, IsTheNumberAfterTheLastColonOr80) {
    // The recorder must exist before the call. Its empty list shows that an 80 came from the
    // ordinary rules and not from the exception handler, which answers 80 as well.
    testing::ReportRecorder recorder;
    EXPECT_EQ(TratarPortaDoEndereco(GetParam().address), GetParam().port);
    EXPECT_TRUE(recorder.reports.empty());
}

// "PathAfterThePort" gives 80 because its last part is "8080/values.xml", which is no number.
// "EmptyPort" ends in an empty part, which splitAt keeps and IsNumeric refuses. "HighPort" would
// not fit a signed 16-bit result.
INSTANTIATE_TEST_SUITE_P(
    Cases, PortOfAddress,
    ::testing::Values(PortCase{"UrlWithPortAndSlash", "http://10.0.0.5:8080/", 8080},
                      PortCase{"NoPort", "10.0.0.5", 80},
                      PortCase{"PrefixWithoutPortLeavesSlashesInTheLastPart", "http://10.0.0.5", 80},
                      PortCase{"PathAfterThePort", "10.0.0.5:8080/values.xml", 80},
                      PortCase{"LettersAfterTheColon", "10.0.0.5:80a", 80},
                      PortCase{"EmptyPort", "10.0.0.5:", 80},
                      PortCase{"EmptyAddress", "", 80},
                      PortCase{"HighPort", "10.0.0.5:65535", 65535}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain TEST is enough for this single case. It stands apart from the parameterized ones because
// it expects a report where they expect none.
TEST(PortOfAddress, NumberTooLargeIsReportedAndGives80) {
    testing::ReportRecorder recorder;
    // 99999999999 is above 2147483647, the largest 32-bit value, so the text passes IsNumeric and
    // then fails in CLng.
    EXPECT_EQ(TratarPortaDoEndereco("10.0.0.5:99999999999"), 80);
    // ASSERT stops the test here when the count is wrong, so reports[0] is not read from an empty
    // list.
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0].operation, "modHalcyrs.TratarPortaDoEndereco");
    EXPECT_EQ(recorder.reports[0].extraText, "");
    EXPECT_EQ(recorder.reports[0].number, 6);  // overflow
}

struct IpCase {
    const char* name;
    const char* text;
    bool valid;
};

class DottedAddress : public ::testing::TestWithParam<IpCase> {};

TEST_P(DottedAddress, IsValidatedFieldByField) {
    EXPECT_EQ(ValidarEnderecoIP(GetParam().text), GetParam().valid) << GetParam().text;
}

// The false cases fall at different steps: "Empty" and "Blanks" at the blank check, the outer dots
// next, then "Sign", "Letters" and "LeadingBlank" at the character check, "TwoDots" and "FourDots"
// at the field count, and the large numbers at the 255 limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, DottedAddress,
    ::testing::Values(IpCase{"Plain", "192.168.1.1", true},
                      IpCase{"AllZero", "0.0.0.0", true},
                      IpCase{"Broadcast", "255.255.255.255", true},
                      IpCase{"TwoDots", "192.168.1", false},
                      IpCase{"FourDots", "1.2.3.4.5", false},
                      IpCase{"FieldAbove255", "192.168.1.256", false},
                      IpCase{"LongRunOfDigits", "1.2.3.99999999999999999999", false},
                      IpCase{"LeadingDot", ".1.2.3", false},
                      IpCase{"TrailingDot", "1.2.3.", false},
                      IpCase{"EmptyFieldReadsAsZero", "1..2.3", true},
                      IpCase{"LeadingBlank", " 10.0.0.1", false},
                      IpCase{"Letters", "10.0.0.x", false},
                      IpCase{"Sign", "10.0.0.-1", false},
                      IpCase{"Empty", "", false},
                      IpCase{"Blanks", "   ", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyFilters, PassDigitsBackspaceAndForAddressesTheDot) {
    // The loop covers every one-byte key code, so a filter that lets an extra key through fails
    // with that code in the message.
    for (int code = 0; code < 256; ++code) {
        const auto key = static_cast<std::int16_t>(code);
        // The rule is written out again here rather than taken from a filter, so both filters are
        // checked against an independent statement of it.
        const bool digitOrBackspace = code == 8 || (code >= '0' && code <= '9');
        EXPECT_EQ(FiltrarTeclaNumerica(key), digitOrBackspace ? key : 0) << code;
        EXPECT_EQ(FiltrarTeclaIP(key), digitOrBackspace || code == '.' ? key : 0) << code;
    }
}

}  // namespace
}  // namespace lantrix
