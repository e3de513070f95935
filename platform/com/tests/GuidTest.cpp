/*
 * Checks that one identifier comes out the same from the compile-time literal, from Guid::parse
 * and from CLSIDFromString, the constant `udps` being the value the other two are compared with.
 */
#include "platform/com/Guid.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

constexpr Guid udps = "{5DA238B7-400E-43ED-867B-6A7BFCE055CD}"_guid;

TEST(Guid, LiteralHoldsTheFields) {
    EXPECT_EQ(udps.Data1, 0x5DA238B7u);
    EXPECT_EQ(udps.Data2, 0x400Eu);
    EXPECT_EQ(udps.Data3, 0x43EDu);
    // The last two groups are kept byte by byte in text order, so 867B gives 0x86, 0x7B, while the
    // first three groups are read as whole numbers.
    EXPECT_EQ(udps.Data4, (std::array<std::uint8_t, 8>{0x86, 0x7B, 0x6A, 0x7B, 0xFC, 0xE0, 0x55, 0xCD}));
    EXPECT_EQ(udps.toString(), "{5DA238B7-400E-43ED-867B-6A7BFCE055CD}");
}

TEST(Guid, ParseTable) {
    struct Case {
        const char* name;
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"braced upper case", "{5DA238B7-400E-43ED-867B-6A7BFCE055CD}", true},
        {"braced lower case", "{5da238b7-400e-43ed-867b-6a7bfce055cd}", true},
        {"without braces", "5DA238B7-400E-43ED-867B-6A7BFCE055CD", true},
        {"one brace only", "{5DA238B7-400E-43ED-867B-6A7BFCE055CD", false},
        {"dash misplaced", "{5DA238B74-00E-43ED-867B-6A7BFCE055CD}", false},
        {"not hex", "{5DA238G7-400E-43ED-867B-6A7BFCE055CD}", false},
        {"too short", "{5DA238B7-400E-43ED-867B-6A7BFCE055C}", false},
        {"empty", "", false},
        {"a ProgID", "Lorvik.Udps", false},
    };
    for (const Case& c : cases) {
        const auto guid = Guid::parse(c.text);
        EXPECT_EQ(guid.has_value(), c.valid) << c.name;
        // Refused texts hold no value to dereference; for accepted ones, lower case or absent
        // braces must not change the result.
        if (guid) {
            EXPECT_EQ(*guid, udps) << c.name;
        }
    }
}

TEST(Guid, ClsidFromStringWantsTheBraces) {
    CLSID clsid;
    EXPECT_EQ(CLSIDFromString("{5da238b7-400e-43ed-867b-6a7bfce055cd}", &clsid), S_OK);
    EXPECT_EQ(clsid, udps);
    // Guid::parse accepts this same unbraced text, so the two readers are not interchangeable.
    EXPECT_EQ(CLSIDFromString("5DA238B7-400E-43ED-867B-6A7BFCE055CD", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromString("{5DA238B7-400E-43ED-867B-6A7BFCE055CD}", nullptr), E_POINTER);
}

}  // namespace
}  // namespace platform
