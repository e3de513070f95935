// The rules that turn document texts into typed items and typed items into display texts, as
// one table of devices and items. The table runs three times: with the invariant locale, with
// a comma locale put in force the program's way (platform::ScopedLocale), and with a comma
// locale of the C library (LC_NUMERIC), so that a number read or printed through the locale
// would show.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "deviceaccess/XmlSensorDisplay.h"
#include "deviceaccess/XmlSensorFields.h"
#include "deviceaccess/tests/XmlTestSupport.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/tests/CompiledLocale.h"
#include "platform/runtime/tests/TempFolder.h"
#include "platform/runtime/tests/TestLocales.h"

using namespace ventrel;
using namespace ventrel::zerakapi;
using ventrel::testing::setText;

namespace {

// Picks the readers that readItem runs. The two Setup kinds repeat the plain input or output read
// and then let the setup record decide the item's type.
enum class Item { Sensor, Input, Output, SetupInput, SetupOutput };

// One row of the table. runTable fills a zeroed record with `fill`, reads the single item named by
// `item` and `index`, and hands the typed item and its texts to `check`. Other spellings and codes
// are tried inside `check` by calling the rule functions directly.
struct Case {
    const char* name;
    std::function<void(qvxml_setup&)> fill;
    Item item;
    int index;
    std::function<void(const TXmlSensorEnum&, const TXmlSensorStr&)> check;
};

// A device of a model and document version, named "Dev" with MAC "M".
std::function<void(qvxml_setup&)> device(const char* model, const char* xmlVer,
                                         std::function<void(qvxml_setup&)> more = nullptr) {
    // The two model and version pointers are captured as pointers, not as copies of the text, so
    // callers must pass strings that outlive the table, as string literals do.
    return [=](qvxml_setup& s) {
        setText(s.Agent_Model, model);
        setText(s.Agent_XmlVer, xmlVer);
        setText(s.Agent_DeviceName, "Dev");
        setText(s.Agent_MAC, "M");
        // 3661 is 3600 + 60 + 1 seconds, so hour, minute and second all show as 01. The text
        // matches only while local time is UTC, which the fixture arranges.
        s.read_time = 3661;  // 01:01:01 UTC
        // Runs last, so a case may also overwrite the header fields set above. The default nullptr
        // makes an empty std::function, and calling that would throw, hence the test.
        if (more) more(s);
    };
}

// Returns a value, so the checks inside have to be EXPECT: the ASSERT macros return without a
// value and compile only in void functions. A refused read is therefore reported and the case goes
// on with what the item holds.
TXmlSensorEnum readItem(const qvxml_setup& s, Item kind, int index) {
    TXmlSensorEnum item;
    // Address and port are not taken from the record but passed in; the first case finds them
    // again in item.IP and item.Port.
    ReadHeaderFields(s, "10.0.0.5", 8080, item);
    switch (kind) {
        case Item::Sensor: EXPECT_TRUE(ReadSensorFields(s, index, item)); break;
        case Item::Input: EXPECT_TRUE(ReadInputFields(s, index, item)); break;
        case Item::Output: EXPECT_TRUE(ReadOutputFields(s, index, item)); break;
        case Item::SetupInput:
            EXPECT_TRUE(ReadInputFields(s, index, item));
            // Has to follow ReadInputFields: the plain read of an input gives TYPE_BINARY_INPUT,
            // which this call may turn into the counter type.
            ReadSetupInputType(s, item);
            break;
        case Item::SetupOutput:
            EXPECT_TRUE(ReadOutputFields(s, index, item));
            // Runs after ReadOutputFields for the same reason: the plain read leaves a binary or
            // relay type, and the setup's own type must be the one that stays. Unlike the input
            // variant, it takes the index and reports success.
            EXPECT_TRUE(ReadSetupOutputType(s, index, item));
            break;
    }
    return item;
}

const std::vector<Case>& cases() {
    // Built on the first call and shared by the three locale runs, so a check must keep no state
    // from one run to the next.
    static const std::vector<Case> table = {
        {"every item carries its device's fields",
         device("10", "2.34", [](auto& s) { setText(s.SenSet_Entry_Name[0], "T1"); }), Item::Sensor, 0,
         [](auto& item, auto& texts) {
             EXPECT_EQ(item.DevName, "Dev");
             EXPECT_EQ(item.MAC, "M");
             EXPECT_EQ(item.IP, "10.0.0.5");
             EXPECT_EQ(item.Port, 8080);
             EXPECT_EQ(item.Time, 3661);
             EXPECT_EQ(item.Name, "T1");
             EXPECT_EQ(item.Family, FAMILY_HALCYR);
             EXPECT_EQ(item.XmlVer, XMLVER_234);
             EXPECT_EQ(texts.Family, "Halcyr family");
             EXPECT_EQ(texts.Time, "01:01:01");
             EXPECT_EQ(texts.Name, "T1");
             EXPECT_EQ(texts.Port, 8080);
         }},
        {"a first-family sensor reads its numbers with a decimal point",
         device("10", "2.34", [](auto& s) {
             // In this family the id is the document's own number, here 4, whatever the position;
             // the second-family case below expects an id counted from the index instead.
             setText(s.SenSet_Entry_ID[0], "4");
             setText(s.SenSet_Entry_Units[0], "C");
             setText(s.SenSet_Entry_Value[0], "22.5");
             setText(s.SenSet_Entry_Min[0], "-10.5");
             setText(s.SenSet_Entry_Max[0], "30.25");
             setText(s.SenSet_Entry_Hyst[0], "0.5");
             setText(s.SenSet_Entry_Calib[0], "-1.5");
             // Both flags together give ALARM_ALL. EmailSMS alone gives ALARM_EMAIL_AND_SMS, as
             // the model 33 case shows.
             setText(s.SenSet_Entry_SNMPTrap[0], "1");
             setText(s.SenSet_Entry_EmailSMS[0], "1");
             setText(s.SenSet_Entry_State[0], "1");
         }),
         Item::Sensor, 0,
         [](auto& item, auto& texts) {
             EXPECT_EQ(item.Id, 4);
             EXPECT_FLOAT_EQ(item.Value, 22.5f);
             EXPECT_EQ(item.Units, UNITS_CELSIUS);
             EXPECT_EQ(item.SensType, TYPE_ANALOG_SENSOR_INPUT);
             EXPECT_FLOAT_EQ(item.Min, -10.5f);
             EXPECT_FLOAT_EQ(item.Max, 30.25f);
             EXPECT_FLOAT_EQ(item.Hyst, 0.5f);
             EXPECT_FLOAT_EQ(item.Calib, -1.5f);
             EXPECT_EQ(item.Alarm, ALARM_ALL);
             EXPECT_EQ(item.State, STATE_OUT_OF_RANGE);
             // Mode is a matter of outputs and Counter of inputs, so a sensor keeps the unknown
             // mode and a zero count, and both display as a dash.
             EXPECT_EQ(item.Mode, MODE_UNKNOWN);
             EXPECT_EQ(item.Counter, 0);
             EXPECT_EQ(texts.Id, "4");
             EXPECT_EQ(texts.Value, "22.5");
             // The literal is split because a hex escape takes in as many hex digits as follow:
             // written in one piece, the C would become part of the escape.
             EXPECT_EQ(texts.Units, "\xB0" "C");
             EXPECT_EQ(texts.Min, "-10.5");
             EXPECT_EQ(texts.Max, "30.2");  // one decimal, as printf rounds 30.25 (exactly 30.25, to even)
             EXPECT_EQ(texts.Hyst, "0.5");
             EXPECT_EQ(texts.Calib, "-1.5");
             EXPECT_EQ(texts.SensType, "Analog sensor input");
             EXPECT_EQ(texts.Alarm, "SNMP trap, e-mail and SMS");
             EXPECT_EQ(texts.State, "Out of range");
             EXPECT_EQ(texts.Mode, "-");
             EXPECT_EQ(texts.Counter, "-");
         }},
        {"a reading of -999.9 shows as -, one of -988.5 as a number",
         device("10", "2.34", [](auto& s) {
             setText(s.SenSet_Entry_Value[0], "-999.9");
             setText(s.SenSet_Entry_Value[1], "-988.5");
         }),
         Item::Sensor, 0,
         [](auto& item, auto& texts) {
             // kInvalidValue is the number -999.9 itself, so a device that sends this text and a
             // field marked as having no value look the same from here on.
             EXPECT_FLOAT_EQ(item.Value, kInvalidValue);
             EXPECT_EQ(texts.Value, "-");
             // Called directly because a case reads a single item, here index 0. It shows that a
             // very low reading near the marker is still printed as a number.
             EXPECT_EQ(ValueToStr(-988.5f, TYPE_ANALOG_SENSOR_INPUT), "-988.5");
         }},
        {"a sensor in unit s is a binary input: 0.0 to 0.5 gives Off",
         device("10", "2.34", [](auto& s) {
             // The unit text alone makes this a binary input; no other field set here names a
             // type. The type then decides how value and limits are read and shown.
             setText(s.SenSet_Entry_Units[0], "s");
             setText(s.SenSet_Entry_Min[0], "0.0");
             setText(s.SenSet_Entry_Max[0], "0.5");
             setText(s.SenSet_Entry_Value[0], "1");
         }),
         Item::Sensor, 0,
         [](auto& item, auto& texts) {
             EXPECT_EQ(item.Units, UNITS_SWITCH);
             EXPECT_EQ(item.SensType, TYPE_BINARY_INPUT);
             // The pair 0.0 and 0.5 is not kept as two numbers. Both limits become 0, which a
             // binary input displays as Off; the pair 0.5 and 1.0 in the next case becomes 1,
             // displayed as On.
             EXPECT_FLOAT_EQ(item.Min, 0.0f);
             EXPECT_FLOAT_EQ(item.Max, 0.0f);
             EXPECT_EQ(texts.Value, "On");
             EXPECT_EQ(texts.Min, "Off");
             EXPECT_EQ(texts.Units, "Switch");
             EXPECT_EQ(texts.SensType, "Binary input");
             EXPECT_EQ(texts.Hyst, "-");
         }},
        {"a switch sensor with 0.5 to 1.0 gives On; other limits give -",
         device("21", "2.34", [](auto& s) {
             setText(s.SenSet_Entry_Units[0], "s");
             setText(s.SenSet_Entry_Min[0], "0.5");
             setText(s.SenSet_Entry_Max[0], "1.0");
             setText(s.SenSet_Entry_Value[0], "0");
             setText(s.SenSet_Entry_Units[1], "s");
             setText(s.SenSet_Entry_Min[1], "0");
             setText(s.SenSet_Entry_Max[1], "0.5");
         }),
         Item::Sensor, 0,
         [](auto& item, auto& texts) {
             EXPECT_FLOAT_EQ(item.Min, 1.0f);
             EXPECT_EQ(texts.Min, "On");
             EXPECT_EQ(texts.Value, "Off");
             float min = 0, max = 0;
             // The lower limit is spelled 0 and not 0.0, and that is enough to get kInvalidValue,
             // although the pair is numerically the one that gave Off above. The spelling of the
             // limit texts counts, so they must not be normalised before this call.
             StrToSensorMinMax(FAMILY_HALCYR, TYPE_BINARY_INPUT, "0", "0.5", min, max);
             EXPECT_FLOAT_EQ(min, kInvalidValue);
             EXPECT_EQ(MinMaxToStr(min, TYPE_BINARY_INPUT), "-");
         }},
        {"a second-family sensor: id by position, no limits or alarm, State only in version 2.0",
         device("2", "2.0", [](auto& s) {
             // The id, limit and trap fields are filled on purpose, so that a reader which wrongly
             // used them for this family would fail the checks below.
             setText(s.SenSet_Entry_ID[2], "9");
             setText(s.SenSet_Entry_Min[2], "1.0");
             setText(s.SenSet_Entry_SNMPTrap[2], "1");
             // State and Color carry different codes, which shows the field that was read: State 2
             // is an active alarm. The next case fills both again and expects the answer from
             // Color.
             setText(s.SenSet_Entry_State[2], "2");
             setText(s.SenSet_Entry_Color[2], "0");
         }),
         Item::Sensor, 2,
         [](auto& item, auto& texts) {
             EXPECT_EQ(item.Family, FAMILY_TARVOS);
             // The id is 65 plus the index: 65 + 2 = 67, and the 9 in the record is ignored. Index
             // 0 of the next case gives 65.
             EXPECT_EQ(item.Id, 67);
             EXPECT_FLOAT_EQ(item.Min, kInvalidValue);
             EXPECT_FLOAT_EQ(item.Max, kInvalidValue);
             EXPECT_EQ(item.Alarm, ALARM_UNKNOWN);
             EXPECT_EQ(item.State, STATE_ALARM_ACTIVE);
             EXPECT_EQ(texts.Family, "Tarvos family");
             // A sensor limit equal to kInvalidValue is printed as a number here, whereas
             // ValueToStr turns the same number into a dash, and so does MinMaxToStr for a binary
             // input.
             EXPECT_EQ(texts.Min, "-999.9");
             EXPECT_EQ(texts.Alarm, "-");
             EXPECT_EQ(texts.State, "Alarm active");
         }},
        {"a second-family sensor of an older layout takes its state from Color",
         device("15", "2.20", [](auto& s) {
             setText(s.SenSet_Entry_State[0], "2");
             setText(s.SenSet_Entry_Color[0], "4");
         }),
         Item::Sensor, 0,
         [](auto& item, auto& texts) {
             EXPECT_EQ(item.Id, 65);
             EXPECT_EQ(item.XmlVer, XMLVER_220);
             EXPECT_EQ(item.State, STATE_SENSOR_INVALID);
             EXPECT_EQ(texts.State, "Sensor invalid");
         }},
        {"a first-family input of version 2.20 takes its alarm from AlarmState",
         device("10", "2.20", [](auto& s) {
             // AlarmState and Alarm hold opposite codes, so the alarm found below tells which one
             // was read. The next case fills them the same way and, with version 2.34, expects the
             // other result.
             setText(s.BinaryInSet_Entry_AlarmState[0], "0");
             setText(s.BinaryInSet_Entry_Alarm[0], "1");
             setText(s.BinaryInSet_Entry_Value[0], "1");
             // Color 2 and State 0 differ for the same purpose; the expected active alarm belongs
             // to Color in this version.
             setText(s.BinaryInSet_Entry_Color[0], "2");
             setText(s.BinaryInSet_Entry_State[0], "0");
             setText(s.BinaryInSet_Entry_Cnt[0], "17");
         }),
         Item::Input, 0,
         [](auto& item, auto& texts) {
             // Inputs of this family are numbered from 1 by position: index 0 gives 1, and index 1
             // in the next case gives 2.
             EXPECT_EQ(item.Id, 1);
             EXPECT_EQ(item.Alarm, ALARM_ACTIVE_IF_ON);
             // The limits of an input follow from its alarm rule, not from fields of their own.
             // They name the position without alarm: active if On gives 0, shown as Off, and
             // active if Off gives 1, shown as On.
             EXPECT_FLOAT_EQ(item.Min, 0.0f);
             EXPECT_FLOAT_EQ(item.Max, 0.0f);
             EXPECT_EQ(item.State, STATE_ALARM_ACTIVE);  // from Color
             EXPECT_EQ(item.Units, UNITS_SWITCH);
             EXPECT_EQ(item.SensType, TYPE_BINARY_INPUT);
             EXPECT_EQ(item.Counter, 17);
             EXPECT_EQ(texts.Value, "On");
             EXPECT_EQ(texts.Min, "Off");
             EXPECT_EQ(texts.Alarm, "Active if On");
             EXPECT_EQ(texts.Counter, "-");  // only the second family shows counters
         }},
        {"a first-family input of version 2.34 takes its alarm from Alarm",
         device("10", "2.34", [](auto& s) {
             setText(s.BinaryInSet_Entry_AlarmState[1], "0");
             setText(s.BinaryInSet_Entry_Alarm[1], "1");
             setText(s.BinaryInSet_Entry_State[1], "1");
         }),
         Item::Input, 1,
         [](auto& item, auto& texts) {
             EXPECT_EQ(item.Id, 2);
             EXPECT_EQ(item.Alarm, ALARM_ACTIVE_IF_OFF);
             EXPECT_FLOAT_EQ(item.Min, 1.0f);
             EXPECT_EQ(item.State, STATE_OUT_OF_RANGE);
             EXPECT_EQ(texts.Min, "On");
             EXPECT_EQ(texts.Alarm, "Active if Off");
         }},
        {"Alarm 0 of a second-family input is inactive (of the first family: active if on)",
         device("2", "2.0", [](auto& s) {
             setText(s.BinaryInSet_Entry_Alarm[0], "0");
             setText(s.BinaryInSet_Entry_Cnt[0], "12");
         }),
         Item::Input, 0,
         [](auto& item, auto& texts) {
             EXPECT_EQ(item.Alarm, ALARM_INACTIVE);
             // An inactive alarm leaves no position to name, so the limits are invalid and show as
             // a dash, just as for an unknown alarm code.
             EXPECT_FLOAT_EQ(item.Min, kInvalidValue);
             EXPECT_EQ(texts.Min, "-");
             EXPECT_EQ(texts.Alarm, "Inactive");
             EXPECT_EQ(texts.Counter, "12");
             std::uint8_t alarm = 0;
             float min = 0, max = 0;
             // The same code 0 for the first family means active if On, so the family must be
             // known before an alarm code can be read. The limits and the alarm come back through
             // the last three arguments.
             StrToInputAlarm("2.34", FAMILY_HALCYR, "", "0", min, max, alarm);
             EXPECT_EQ(alarm, ALARM_ACTIVE_IF_ON);
         }},
        {"an input alarm code outside the list is unknown",
         device("10", "2.34", [](auto& s) { setText(s.BinaryInSet_Entry_Alarm[0], "7"); }), Item::Input, 0,
         [](auto& item, auto& texts) {
             EXPECT_EQ(item.Alarm, ALARM_UNKNOWN);
             EXPECT_FLOAT_EQ(item.Max, kInvalidValue);
             EXPECT_EQ(item.State, STATE_UNKNOWN_);  // an empty State is no code either
             EXPECT_EQ(texts.State, "-");
         }},
        {"the fourth output has id 154 and no alarm; its mode only in the newer layout",
         device("10", "2.20", [](auto& s) {
             // The mode is filled although version 2.20 must not use it; the check expects
             // MODE_UNKNOWN and a dash.
             setText(s.BinaryOutSet_Entry_Mode[3], "1");
             setText(s.BinaryOutSet_Entry_Value[3], "1");
         }),
         Item::Output, 3,
         [](auto& item, auto& texts) {
             // Output ids are 151 plus the index, so the fourth output, index 3, has 154. The
             // refusal test below checks the far end of the same rule.
             EXPECT_EQ(item.Id, 154);
             EXPECT_EQ(item.Alarm, ALARM_UNKNOWN);
             EXPECT_EQ(item.State, STATE_UNKNOWN_);
             EXPECT_EQ(item.Mode, MODE_UNKNOWN);
             EXPECT_EQ(item.SensType, TYPE_BINARY_OUTPUT);
             EXPECT_EQ(texts.Id, "154");
             EXPECT_EQ(texts.Value, "On");
             EXPECT_EQ(texts.Mode, "-");
             EXPECT_EQ(texts.SensType, "Binary output");
             EXPECT_EQ(texts.Min, "-");
         }},
        {"an output of the newer layout shows its mode",
         device("10", "2.35", [](auto& s) { setText(s.BinaryOutSet_Entry_Mode[0], "3"); }), Item::Output, 0,
         [](auto& item, auto& texts) {
             EXPECT_EQ(item.Id, 151);
             EXPECT_EQ(item.Mode, MODE_HIGHER_TRIGGER);
             EXPECT_EQ(texts.Mode, "On if value higher to Triggerl");
             // The case fills no Value, and the empty field of the zeroed record reads as 0, which
             // an output displays as Off.
             EXPECT_EQ(texts.Value, "Off");
         }},
        {"a second-family output is a relay",
         device("16", "2.0", [](auto& s) { setText(s.BinaryOutSet_Entry_Mode[0], "0"); }), Item::Output, 0,
         [](auto& item, auto& texts) {
             // The type comes from the family here: the same plain output read gives
             // TYPE_BINARY_OUTPUT for model 10 above.
             EXPECT_EQ(item.SensType, TYPE_RELAY_OUTPUT);
             EXPECT_EQ(item.Mode, MODE_MANUAL_CONTROL);
             EXPECT_EQ(texts.SensType, "Realy output");
             EXPECT_EQ(texts.Mode, "Manual output control");
         }},
        {"model 33 is the third family, whose alarm 4 reads Email",
         device("33", "1.00", [](auto& s) {
             setText(s.SenSet_Entry_ID[0], "12");
             setText(s.SenSet_Entry_EmailSMS[0], "1");
             setText(s.SenSet_Entry_State[0], "0");
             setText(s.SenSet_Entry_Min[0], "5.0");
         }),
         Item::Sensor, 0,
         [](auto& item, auto& texts) {
             EXPECT_EQ(item.Family, kFamilyVessik);
             EXPECT_EQ(item.XmlVer, kXmlVersion100);
             // The id is taken from the document, as in the first family, and not counted from the
             // position.
             EXPECT_EQ(item.Id, 12);
             EXPECT_FLOAT_EQ(item.Min, 5.0f);
             // The alarm code is shared between families and only its text differs, so AlarmToStr
             // needs the family as well; the last check of this case shows the first family's
             // wording.
             EXPECT_EQ(item.Alarm, ALARM_EMAIL_AND_SMS);
             EXPECT_EQ(item.State, STATE_SENSOR_INVALID);
             EXPECT_EQ(texts.Family, "Vessik family");
             EXPECT_EQ(texts.Alarm, "Email");
             EXPECT_EQ(AlarmToStr(ALARM_EMAIL_AND_SMS, FAMILY_HALCYR), "Email and SMS");
         }},
        {"third-family state codes",
         device("33", "1.00", [](auto& s) { setText(s.SenSet_Entry_State[1], "3"); }), Item::Sensor, 1,
         [](auto& item, auto&) {
             EXPECT_EQ(item.State, STATE_OUT_OF_RANGE);
             // State codes are numbered per family: 1 is normal here, while the first-family
             // sensor above reads the same 1 as out of range. Codes 1, 3 and 5 are known and 6
             // falls outside the list.
             EXPECT_EQ(StrToSensorState("1.00", kFamilyVessik, "", "1"), STATE_NORMAL);
             EXPECT_EQ(StrToSensorState("1.00", kFamilyVessik, "", "5"), STATE_ALARM_ACTIVE);
             EXPECT_EQ(StrToSensorState("1.00", kFamilyVessik, "", "6"), STATE_UNKNOWN_);
         }},
        {"an unknown model is family 2: no id, no limits, no family text",
         device("99", "3.0", [](auto& s) { setText(s.SenSet_Entry_ID[0], "5"); }), Item::Sensor, 0,
         [](auto& item, auto& texts) {
             EXPECT_EQ(item.Family, FAMILY_UNKNOWN);
             EXPECT_EQ(item.XmlVer, XMLVER_UNKNOWN);
             // Without a known family there is no rule for the id, so the 5 in the record is left
             // aside and the id is 0.
             EXPECT_EQ(item.Id, 0);
             EXPECT_EQ(item.State, STATE_UNKNOWN_);
             EXPECT_EQ(texts.Family, "-");
             EXPECT_EQ(FamilyFromModel("abc"), FAMILY_UNKNOWN);
             // The model is read as a leading integer: blanks before it are skipped and text after
             // it is ignored, so 26x counts as 26, while abc has no digits and matches no family.
             EXPECT_EQ(FamilyFromModel(" 17"), FAMILY_TARVOS);
             EXPECT_EQ(FamilyFromModel("26x"), FAMILY_HALCYR);
         }},
        {"unit texts",
         device("10", "2.34", [](auto& s) { setText(s.SenSet_Entry_Units[0], "DP C"); }), Item::Sensor, 0,
         [](auto& item, auto& texts) {
             EXPECT_EQ(item.Units, UNITS_DEWPOINT);
             EXPECT_EQ(texts.Units, "DP C");
             EXPECT_EQ(StrToUnits("%RH"), UNITS_HUMIDITY);
             EXPECT_EQ(StrToUnits("V"), UNITS_VOLTAGE);
             EXPECT_EQ(StrToUnits("mA"), UNITS_CURRENT);
             EXPECT_EQ(StrToUnits("kPa"), UNITS_KPASCAL);
             EXPECT_EQ(StrToUnits("F"), UNITS_UNKNOWN);  // no text for Fahrenheit, Kelvin or pulses
             EXPECT_EQ(UnitsToStr(UNITS_FAHRENHEIT), "\xB0" "F");
             EXPECT_EQ(UnitsToStr(UNITS_PULSES), "Pulses");
             EXPECT_EQ(UnitsToStr(UNITS_UNKNOWN), "-");
             // A code outside the list of units gets the dash too, so the function needs no check
             // by its caller.
             EXPECT_EQ(UnitsToStr(11), "-");
         }},
        {"texts that are no numbers read as 0; numbers beyond a float are not shown",
         device("10", "2.34", [](auto& s) {
             // The largest float is about 3.4e38, so 1e39 becomes infinity. The item keeps that
             // infinity, and it is the display step that replaces it, like nan and -inf below,
             // with a dash.
             setText(s.SenSet_Entry_Value[0], "1e39");
             setText(s.SenSet_Entry_Hyst[0], "abc");
             // Blanks and a plus sign before the number are accepted and reading stops at the x,
             // which gives 2.5.
             setText(s.SenSet_Entry_Calib[0], " +2.5x");
             setText(s.SenSet_Entry_Min[0], "nan");
             setText(s.SenSet_Entry_Max[0], "-inf");
         }),
         Item::Sensor, 0,
         [](auto& item, auto& texts) {
             EXPECT_TRUE(std::isinf(item.Value));
             EXPECT_FLOAT_EQ(item.Hyst, 0.0f);
             EXPECT_FLOAT_EQ(item.Calib, 2.5f);
             EXPECT_EQ(texts.Value, "-");
             EXPECT_EQ(texts.Hyst, "0.0");
             EXPECT_EQ(texts.Min, "-");
             EXPECT_EQ(texts.Max, "-");
             // Large but finite limits are printed in full and not in exponent form, so the text
             // needs room for at least 41 characters.
             EXPECT_EQ(MinMaxToStr(3.0e38f, TYPE_ANALOG_SENSOR_INPUT).size(), 41u);  // 39 digits, ".0"
         }},
        {"integer texts read as atol reads them, within 32 bits",
         device("2", "2.0", [](auto& s) {
             // Too large for 32 bits, so the result must stop at 2147483647. Simply cutting a
             // 64-bit number down to 32 bits would give 1215752191, which looks like a plausible
             // count.
             setText(s.BinaryInSet_Entry_Cnt[0], "99999999999");
             setText(s.BinaryInSet_Entry_Value[0], " 3 u");
         }),
         Item::Input, 0,
         [](auto& item, auto& texts) {
             EXPECT_EQ(item.Counter, 2147483647);
             EXPECT_FLOAT_EQ(item.Value, 3.0f);
             // The numbers 2 and 3 are values of their own for inputs and outputs, so a value
             // cannot be treated as a plain yes or no; 4 and above the list, or an unknown type,
             // gives a dash.
             EXPECT_EQ(texts.Value, "On any alarm");
             EXPECT_EQ(ValueToStr(2.0f, TYPE_RELAY_OUTPUT), "Off any alarm");
             EXPECT_EQ(ValueToStr(4.0f, TYPE_RELAY_OUTPUT), "-");
             EXPECT_EQ(ValueToStr(0.0f, TYPE_UNKNOWN), "-");
         }},
        {"read as a setup, a second-family input with counters enabled counts",
         device("2", "2.0", [](auto& s) { setText(s.Counters_E, "1"); }), Item::SetupInput, 0,
         [](auto& item, auto& texts) {
             EXPECT_EQ(item.SensType, TYPE_BINARY_INPUT_COUNTER);
             EXPECT_EQ(texts.SensType, "Binary input with counter");
             // No count was filled, yet a 0 is shown and not a dash, because this family displays
             // its counters.
             EXPECT_EQ(texts.Counter, "0");
             // The counter flag matters for the second family only in this comparison: the first
             // family stays a plain binary input with the flag at 1.
             EXPECT_EQ(StrToInputType(FAMILY_HALCYR, "1"), TYPE_BINARY_INPUT);
         }},
        {"read as a setup, a first-family output takes its type from Type",
         device("10", "2.34", [](auto& s) {
             setText(s.BinaryOutSet_Entry_Type[0], "1");
             setText(s.BinaryOutSet_Entry_Type[1], "2");
         }),
         Item::SetupOutput, 0,
         [](auto& item, auto& texts) {
             EXPECT_EQ(item.SensType, TYPE_DTR_OUTPUT);
             EXPECT_EQ(texts.SensType, "DTR output");
             // The type codes of the first family are 0 for relay, 1 for DTR and 2 for RTS; 3 is
             // outside the list. The other two families below give a fixed answer for code 1 that
             // is not DTR.
             EXPECT_EQ(StrToOutputType(FAMILY_HALCYR, "2"), TYPE_RTS_OUTPUT);
             EXPECT_EQ(StrToOutputType(FAMILY_HALCYR, "0"), TYPE_RELAY_OUTPUT);
             EXPECT_EQ(StrToOutputType(FAMILY_HALCYR, "3"), TYPE_UNKNOWN);
             EXPECT_EQ(StrToOutputType(FAMILY_TARVOS, "1"), TYPE_RELAY_OUTPUT);
             EXPECT_EQ(StrToOutputType(kFamilyVessik, "1"), TYPE_BINARY_OUTPUT);
             // 151 is a valid output id, but the display depends on the type as well, and an
             // unknown type hides it.
             EXPECT_EQ(IdToStr(151, TYPE_UNKNOWN), "-");
         }},
    };
    return table;
}

// Runs each row through the whole path, from record texts to typed item to display texts, under
// whatever locale the calling test has put in force. The expected texts keep the decimal point in
// all three runs.
void runTable() {
    for (const Case& c : cases()) {
        // The checks are shared lambdas, so a failure would not say which device it belongs to;
        // the trace adds the row's name to the message.
        SCOPED_TRACE(c.name);
        // The parentheses value-initialise the record, so fields a case does not fill are zero
        // bytes and read as empty texts. A fresh record per row keeps one case's fields out of the
        // next.
        auto record = std::make_unique<qvxml_setup>();
        c.fill(*record);
        const TXmlSensorEnum item = readItem(*record, c.item, c.index);
        TXmlSensorStr texts;
        SensorEnumToStr(item, texts);
        c.check(item, texts);
    }
}

// Local time is UTC for the time texts.
class XmlSensorRules : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // Copied into a string before setenv, since changing the environment may invalidate the
        // pointer that getenv returned.
        savedTz_ = tz != nullptr ? tz : "";
        // Kept apart from the text because an unset TZ and an empty one are different settings,
        // and TearDown has to restore the right one.
        hadTz_ = tz != nullptr;
        setenv("TZ", "UTC", 1);
        // Makes the C library take up the new TZ; without it, time conversions may go on using the
        // zone read earlier.
        tzset();
    }
    void TearDown() override {
        if (hadTz_) setenv("TZ", savedTz_.c_str(), 1); else unsetenv("TZ");
        tzset();
    }

private:
    std::string savedTz_;
    bool hadTz_ = false;
};

}  // namespace

TEST_F(XmlSensorRules, InvariantLocale) { runTable(); }

TEST_F(XmlSensorRules, CommaLocaleOfTheProgram) {
    // Must be a named variable: an unnamed temporary would be destroyed at the end of this
    // statement, before the table runs.
    const platform::ScopedLocale comma(platform::testing::commaLocale());
    runTable();
}

TEST_F(XmlSensorRules, CommaLocaleOfTheCLibrary) {
    // Holds the compiled locale for the length of the test, so nothing has to be installed on the
    // machine.
    platform::testing::TempFolder folder;
    ASSERT_TRUE(platform::testing::compileLocale(folder.path().string(), "de_DE", "de_DE.UTF-8"));
    // Tells the C library where to look for locales, so it has to be set before setlocale is
    // called.
    setenv("LOCPATH", folder.path().c_str(), 1);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    // Proves that the comma is really in force; otherwise the run would pass without testing
    // anything new.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    runTable();
    // The C locale belongs to the whole process, so it is put back for the tests that follow. The
    // table's checks are EXPECTs, so a failed one does not skip this line.
    std::setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
}

// A refused read must return false and leave the item as it was, which the id 7 set beforehand
// shows. The record is a qvxml_values this time, so the readers are exercised with both record
// types.
TEST_F(XmlSensorRules, ItemsOutsideTheListsAreRefused) {
    auto record = std::make_unique<qvxml_values>();
    TXmlSensorEnum item;
    item.Id = 7;
    // Sensor indexes end at 41, and a negative index is refused as well; inputs and outputs end at
    // 63.
    EXPECT_FALSE(ReadSensorFields(*record, 42, item));
    EXPECT_FALSE(ReadSensorFields(*record, -1, item));
    EXPECT_FALSE(ReadInputFields(*record, 64, item));
    EXPECT_FALSE(ReadOutputFields(*record, 64, item));
    EXPECT_EQ(item.Id, 7);
    EXPECT_TRUE(ReadOutputFields(*record, 63, item));
    // The last output still follows the rule of 151 plus the index: 151 + 63 = 214.
    EXPECT_EQ(item.Id, 214);
}

TEST_F(XmlSensorRules, AutomationRecordTexts) {
    // Zeroed at the start, so the fields that are not set below have known contents.
    XmlSensorT record{};
    record.Family = FAMILY_TARVOS;
    record.SensType = TYPE_BINARY_INPUT;
    record.Counter = 5;
    record.Value = 1.0f;
    record.Units = UNITS_SWITCH;
    record.Time = 0;
    EXPECT_EQ(XmlSensorEnumToStr(record, XMLE2S_FAMILY), "Tarvos family");
    EXPECT_EQ(XmlSensorEnumToStr(record, XMLE2S_COUNTER), "5");
    EXPECT_EQ(XmlSensorEnumToStr(record, XMLE2S_VALUE), "On");
    EXPECT_EQ(XmlSensorEnumToStr(record, XMLE2S_UNITS), "Switch");
    // Time 0 is midnight in UTC, so this text too depends on the zone set by the fixture.
    EXPECT_EQ(XmlSensorEnumToStr(record, XMLE2S_TIME), "00:00:00");
    // Calibration means nothing for a binary input, so its zero is shown as a dash and not as 0.0.
    EXPECT_EQ(XmlSensorEnumToStr(record, XMLE2S_CALIB), "-");
    // A selector outside the list gives an empty text and not the dash, so a caller can tell a
    // wrong selector from a field without a value.
    EXPECT_EQ(XmlSensorEnumToStr(record, 14), "");
    EXPECT_EQ(XmlSensorEnumToStr(record, -1), "");

    // The copy into the automation record and back keeps every number.
    TXmlSensorEnum item;
    item.Family = 3;
    item.XmlVer = 4;
    item.Id = 65;
    // This value and the calibration below are exact in binary floating point, so a copy has no
    // rounding to hide behind.
    item.Value = -18.5f;
    item.Calib = 0.25f;
    item.Time = 1700000000;
    const XmlSensorT copied = ToXmlSensorT(item);
    EXPECT_EQ(copied.Family, 3);
    EXPECT_EQ(copied.XmlVer, 4);
    EXPECT_FLOAT_EQ(copied.Calib, 0.25f);
    const TXmlSensorEnum back = FromXmlSensorT(copied);
    EXPECT_EQ(back.Id, 65);
    EXPECT_EQ(back.Time, 1700000000);
    EXPECT_FLOAT_EQ(back.Value, -18.5f);
}
