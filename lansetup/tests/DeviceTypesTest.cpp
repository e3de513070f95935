/*
 * Compares the lookups by device type number with one table of expected answers: the name text and
 * four yes/no questions per type. The first test uses the row index as the type number and asks
 * all five for 0 to 31. The second passes numbers outside that range to show how they are reduced
 * before the lookup. The tests share only the constant table, so their order does not matter.
 */
#include "lansetup/DeviceTypes.h"

#include <gtest/gtest.h>

#include <string>

using namespace lorvik;

namespace {

struct TypeRow {
    const char* name;
    // Expected answers of inNameTable, inSecondPortTable, inBit2Table and inBit346Table, in that
    // order.
    bool nameTable, secondPort, bit2, bit346;
};

// One row per type number 0..31, as the vendor's tables give them.
const TypeRow kTypes[32] = {
    {"Unspecified device", 0, 0, 0, 1},     // 0
    {"Development version", 0, 0, 0, 0},    // 1
    {"Tarvos model 5172", 1, 1, 1, 0},      // 2
    {"Halcyr", 1, 1, 0, 0},                 // 3
    {"Halcyr model 7816", 1, 1, 0, 0},      // 4
    {"Kestrune industrial", 0, 1, 0, 0},    // 5
    {"Halcyr model reserved", 1, 1, 0, 0},  // 6
    {"Velmora", 0, 0, 0, 1},                // 7
    {"Kestrune lite", 0, 1, 0, 0},          // 8
    {"Velmora2", 0, 0, 0, 1},               // 9
    {"Halcyr model 6934", 1, 1, 0, 0},      // 10
    {"Halcyr model 8417", 1, 1, 0, 0},      // 11
    {"Halcyr model 8439", 1, 1, 0, 0},      // 12
    {"Halcyr model 8451", 1, 1, 1, 0},      // 13
    {"Halcyr model 8473", 1, 1, 1, 0},      // 14
    {"Tarvos model MINI", 1, 1, 1, 0},      // 15
    {"Tarvos", 1, 1, 1, 0},                 // 16
    {"Tarvos model 0572", 1, 1, 1, 0},      // 17
    {"I/O Controller", 0, 0, 0, 1},         // 18
    {"Drusket", 0, 0, 0, 1},                // 19
    {"Velmora4", 0, 1, 1, 0},               // 20
    {"Ombrel MINI", 1, 1, 0, 0},            // 21
    {"Fossary, Quorle a.s.", 1, 1, 1, 0},   // 22
    {"Grantel", 1, 1, 1, 0},                // 23
    {"Halcyr 8620", 1, 1, 1, 0},            // 24
    {"Halcyr 9306", 1, 1, 1, 0},            // 25
    {"Halcyr 9318", 1, 1, 1, 0},            // 26
    {"Reserved for future devices", 0, 0, 0, 0},  // 27
    {"Reserved for future devices", 0, 0, 0, 0},  // 28
    {"Reserved for future devices", 0, 0, 0, 0},  // 29
    {"Reserved for future devices", 0, 0, 0, 0},  // 30
    {"Reserved for future devices", 0, 0, 0, 0},  // 31
};

}  // namespace

TEST(DeviceTypes, NamesAndCapabilitiesOfTypes0To31) {
    for (int type = 0; type < 32; ++type) {
        const TypeRow& row = kTypes[type];
        // Left uninitialised on purpose of the check: the lookup itself must write the whole text
        // and its NUL, or the comparison fails.
        char text[kTypeNameSize];
        qvudps_device_type_name(text, type);
        EXPECT_STREQ(text, row.name) << "type " << type;
        EXPECT_EQ(inNameTable(type), row.nameTable) << "type " << type;
        EXPECT_EQ(inSecondPortTable(type), row.secondPort) << "type " << type;
        EXPECT_EQ(inBit2Table(type), row.bit2) << "type " << type;
        EXPECT_EQ(inBit346Table(type), row.bit346) << "type " << type;
    }
}

TEST(DeviceTypes, LookedUpOnTheLow8Bits) {
    char text[kTypeNameSize];
    // 258 is 0x102, whose low 8 bits are 2, so row 2 answers.
    qvudps_device_type_name(text, 256 + 2);
    EXPECT_STREQ(text, "Tarvos model 5172");
    EXPECT_TRUE(inNameTable(256 + 10));
    // 200 fits in 8 bits and is not reduced further: above 31 the reserved name comes back.
    qvudps_device_type_name(text, 200);
    EXPECT_STREQ(text, "Reserved for future devices");
    EXPECT_FALSE(inSecondPortTable(200));
    // The low 8 bits of -1 are 255, beyond the table, so the answer is no, although type 0 would
    // give yes.
    EXPECT_FALSE(inBit346Table(-1));
}
