// Caption texts: unit texts (both degree glyphs), name cuts, value signs and unit spacing.
#include <gtest/gtest.h>

#include "DisplayFixture.h"
#include "devicecontrol/ItemCaptions.h"
#include "platform/runtime/Locale.h"

namespace dravik {
namespace {

using testing::input;
using testing::output;
using testing::sensor;

// Calls the caption functions directly, without a display: unit codes become unit texts, names are
// trimmed and cut, and sensor, input and output rows become one caption string. Most tests walk a
// table of inputs and expected texts, and the text streamed after the check tells which row
// failed. Sensor and switch captions show the same ten-character name cut that itemNamePart is
// tested for, so a change there reaches several tables.
TEST(UnitText, EveryCode) {
    const struct {
        const char* code;
        const char* text;
    } cases[] = {
        {"0", "\u00B0C"}, {"1", "\u00B0F"}, {"2", "K"},   {"3", "%RH"}, {"4", "V"},    {"5", "mA"},  {"6", ""},
        {"7", "s"},       {"8", ""},        {"9", "DP C"}, {"10", ""},  {"11", "kPa"}, {"12", ""},   {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(UnitText(c.code), c.text) << "code " << c.code;
}

// Pins the UTF-8 bytes of U+00B0. The literals are split because C and F are hex digits and would
// otherwise be read as part of the \xB0 escape.
TEST(UnitText, BothTemperatureUnitsUseTheDegreeSign) {
    EXPECT_EQ(UnitText("0"), "\xC2\xB0" "C");
    EXPECT_EQ(UnitText("1"), "\xC2\xB0" "F");
}

// A cut name is shorter than the limit: 24 characters become 22 plus a dot. The accented row holds
// 12 plain and 12 two-byte letters, so 24 characters in 36 bytes, and is cut after the tenth
// accented one.
TEST(DeviceNameCaption, CutsFromTwentyFourCharacters) {
    const struct {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        {"23 characters stay whole", std::string(23, 'a'), std::string(23, 'a')},
        {"24 characters keep 22 and a dot", std::string(24, 'b'), std::string(22, 'b') + "."},
        {"leading spaces are not counted", "   " + std::string(23, 'c') + "  ", std::string(23, 'c')},
        {"accented letters count as one", std::string(24 / 2, 'x') + "\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9",
         std::string(12, 'x') + "\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9."},
        {"empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(deviceNameCaption(c.in), c.out) << c.name;
}

TEST(ItemNamePart, CutsAboveTenCharacters) {
    EXPECT_EQ(itemNamePart("Temperatur"), "Temperatur");
    EXPECT_EQ(itemNamePart("Temperature"), "Temperatur.");
    EXPECT_EQ(itemNamePart("  Sala  "), "Sala");
    EXPECT_EQ(itemNamePart("   "), "");
    // Characters count, not bytes: ten accented letters (twenty bytes) stay whole.
    const std::string e = "\u00E9";
    EXPECT_EQ(itemNamePart("Ver" + e + "o"), "Ver" + e + "o");
    std::string ten;
    for (int i = 0; i < 10; ++i) ten += e;
    EXPECT_EQ(itemNamePart(ten), ten);
    // Eleven characters in 21 bytes: the cut falls after the tenth character and never inside a
    // two-byte letter.
    EXPECT_EQ(itemNamePart(ten + "x"), ten + ".");
}

// The name and value are joined by two spaces, which go when the name is empty. The space before
// the unit stays even when the unit text is empty, and a missing reading is printed like a number.
TEST(SensorCaption, Table) {
    const struct {
        const char* name;
        hwdSensors sensor;
        std::string caption;
    } cases[] = {
        {"celsius", sensor("Sala", 23.5, Celsius), "Sala  +23.5 \u00B0C"},
        {"fahrenheit", sensor("Sala", 70, Fahrenheit), "Sala  +70 \u00B0F"},
        {"negative keeps its sign", sensor("Sala", -4, Celsius), "Sala  -4 \u00B0C"},
        {"zero gets a plus", sensor("Sala", 0, Kelvin), "Sala  +0 K"},
        {"empty name has no leading spaces", sensor("", 12, Percent), "+12 %RH"},
        {"volt ends with one more space", sensor("Sala", 5, Volt), "Sala  +5 V "},
        {"milliampere ends with one more space", sensor("Sala", 4.25, Miliamper), "Sala  +4.25 mA "},
        {"no unit leaves the space", sensor("Sala", 3, Nounit), "Sala  +3 "},
        {"dew point", sensor("Sala", 7.5, DewPoint), "Sala  +7.5 DP C"},
        {"pressure", sensor("Sala", 101.3, Pressure), "Sala  +101.3 kPa"},
        {"no reading", sensor("Sala", kNoReading, Celsius), "Sala  -999.9 \u00B0C"},
        {"eleven characters cut to ten", sensor("Temperature", 1, Celsius), "Temperatur.  +1 \u00B0C"},
        {"unknown unit code", sensor("X", 1, static_cast<pTypeUnits>(10)), "X  +1 "},
    };
    for (const auto& c : cases) EXPECT_EQ(sensorCaption(c.sensor), c.caption) << c.name;
}

// The dot is set as group separator so that grouping would show: 1234.5 must give 1234,5 and not
// 1.234,5.
TEST(SensorCaption, ValueFollowsTheLocalesDecimalSeparator) {
    platform::Locale comma = platform::Locale::invariant();
    comma.decimalSeparator = ",";
    comma.groupSeparator = ".";
    platform::ScopedLocale scoped(comma);
    EXPECT_EQ(sensorCaption(sensor("Sala", 1234.5, Celsius)), "Sala  +1234,5 \u00B0C");
}

// ON and OFF appear for exactly 1 and 0 and need a name. The pulse suffix does not need one, but a
// value of 0.5 drops both.
TEST(SwitchCaptions, Table) {
    const struct {
        const char* name;
        std::string caption;
        std::string expected;
    } cases[] = {
        {"input on", inputCaption(input("Door", 1)), "Door - ON"},
        {"input off", inputCaption(input("Door", 0)), "Door - OFF"},
        {"pulse input off", inputCaption(input("Door", 0, NoAlarm, Pulse)), "Door - OFF (s)"},
        {"pulse input without name", inputCaption(input("", 1, NoAlarm, Pulse)), " (s)"},
        {"input between states", inputCaption(input("Door", 0.5, NoAlarm, Pulse)), "Door"},
        {"input without reading", inputCaption(input("Door", kNoReading)), "Door"},
        {"input without name", inputCaption(input("", 1)), ""},
        {"long input name", inputCaption(input("Front door 2", 1)), "Front door. - ON"},
        {"output on", outputCaption(output("Relay", 1)), "Relay - ON"},
        {"output off, never (s)", outputCaption([] {
             // The same unit and value on an input end in "(s)", so this row proves that outputs
             // ignore the unit.
             hwdOutputs o = output("Relay", 0);
             o.UnitID = Pulse;
             return o;
         }()),
         "Relay - OFF"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.caption, c.expected) << c.name;
}

}  // namespace
}  // namespace dravik
