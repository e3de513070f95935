// Typed item records from document texts (XmlSensorFields.h).
#include "deviceaccess/XmlSensorFields.h"

#include <cstring>

#include "deviceaccess/NumberTexts.h"

namespace ventrel::zerakapi {
namespace {

// A record field's text: up to its NUL, never past its width.
template <std::size_t Width>
std::string_view text(const char (&field)[Width]) {
    // The bound matters for a field filled to its last byte, which has no NUL to stop at. The
    // result points into the record and is usable only as long as the record is.
    return {field, strnlen(field, Width)};
}

// These two families carry their own sensor ids, limits and alarm flags as texts. For Tarvos and
// unknown families the sensor rules fall back to a computed id or an "unknown" value.
bool firstOrThird(std::uint8_t family) { return family == FAMILY_HALCYR || family == kFamilyVessik; }

// Where a state or alarm code stands depends on the document layout.
std::string_view newerOr(std::string_view version, std::uint8_t family, std::string_view newer, std::string_view older) {
    // For states the pair is "State" and "Color", for input alarms "Alarm" and "AlarmState". A
    // Halcyr document "2.34" takes the first of each pair, a Halcyr "2.20" the second.
    return IsNewXmlVersion(version, family) ? newer : older;
}

}  // namespace

// Whole texts are compared, so "2.35" becomes XMLVER_UNKNOWN although IsNewXmlVersion accepts it
// for Halcyr. Layout decisions therefore need the version text, not this byte.
std::uint8_t XmlVerFromText(std::string_view xmlVer) {
    if (xmlVer == "2.0") return XMLVER_20;
    if (xmlVer == "2.20") return XMLVER_220;
    if (xmlVer == "2.34") return XMLVER_234;
    if (xmlVer == "1.00") return kXmlVersion100;
    return XMLVER_UNKNOWN;
}

// The number is read as atol reads it: text after the digits is ignored, and a text without digits
// gives 0, which falls to FAMILY_UNKNOWN.
std::uint8_t FamilyFromModel(std::string_view model) {
    switch (textToLong(model)) {
        case 2: case 15: case 16: case 17:
            return FAMILY_TARVOS;
        case 3: case 4: case 6: case 10: case 11: case 12: case 13: case 14:
        case 21: case 22: case 23: case 24: case 25: case 26:
            return FAMILY_HALCYR;
        case 33:
            return kFamilyVessik;
        default:
            return FAMILY_UNKNOWN;
    }
}

// A version text means nothing without its family: "2.0" is the newer layout for Tarvos but an
// older one for Halcyr. Vessik has a single layout, which counts as new whatever its version text.
bool IsNewXmlVersion(std::string_view version, std::uint8_t family) {
    switch (family) {
        case FAMILY_HALCYR: return version == "2.34" || version == "2.35";
        case FAMILY_TARVOS: return version == "2.0";
        case kFamilyVessik: return true;
        default: return false;
    }
}

// `position` counts from 1: ReadSensorFields passes index + 1, so the first Tarvos sensor gets 1 +
// 64 = 65. An unknown family gives 0 for every sensor.
std::int32_t StrToSensorId(std::uint8_t family, std::string_view id, std::int32_t position) {
    if (firstOrThird(family)) return textToLong(id);
    if (family == FAMILY_TARVOS) return position + 64;
    return 0;
}

// The match is exact, case and spaces included. "s" has an effect beyond the unit, since
// ReadSensorFields makes such a sensor a binary input.
std::uint8_t StrToUnits(std::string_view units) {
    if (units == "C") return UNITS_CELSIUS;
    if (units == "%RH") return UNITS_HUMIDITY;
    if (units == "V") return UNITS_VOLTAGE;
    if (units == "mA") return UNITS_CURRENT;
    if (units == "s") return UNITS_SWITCH;
    if (units == "DP C") return UNITS_DEWPOINT;
    if (units == "kPa") return UNITS_KPASCAL;
    return UNITS_UNKNOWN;
}

void StrToSensorMinMax(std::uint8_t family, std::uint8_t sensType, std::string_view minText, std::string_view maxText,
                       float& min, float& max) {
    // Both limits are written on every path, so the caller never keeps values from an earlier
    // item.
    if (!firstOrThird(family)) {
        min = max = kInvalidValue;
    } else if (sensType != TYPE_BINARY_INPUT) {
        min = toFloat(textToDouble(minText));
        max = toFloat(textToDouble(maxText));
    } else if (minText == "0.0" && maxText == "0.5") {
        // The limit texts are compared as written, not as numbers: "0.0" and "0.5" match here,
        // while "0" and "0.5" end as kInvalidValue.
        min = max = 0.0f;  // a switch sensor alarmed when off
    } else if (minText == "0.5" && maxText == "1.0") {
        min = max = 1.0f;  // ... when on
    } else {
        min = max = kInvalidValue;
    }
}

std::uint8_t StrToSensorAlarm(std::uint8_t family, std::string_view snmpTrap, std::string_view emailSms) {
    if (!firstOrThird(family)) return ALARM_UNKNOWN;
    // Only the exact text "1" sets a flag; an empty or any other text counts as not set.
    const bool trap = snmpTrap == "1";
    const bool mail = emailSms == "1";
    if (trap && mail) return ALARM_ALL;
    if (trap) return ALARM_SNMP_TRAP_ONLY;
    if (mail) return ALARM_EMAIL_AND_SMS;
    return ALARM_INACTIVE;
}

std::uint8_t StrToSensorState(std::string_view version, std::uint8_t family, std::string_view color,
                              std::string_view state) {
    if (family == FAMILY_HALCYR || family == FAMILY_TARVOS) {
        // The codes are not the enumerators' values: "4" becomes STATE_SENSOR_INVALID, which is 3,
        // and "3" has no meaning here and ends as STATE_UNKNOWN_. A numeric cast could not replace
        // these comparisons.
        const std::string_view code = newerOr(version, family, state, color);
        if (code == "0") return STATE_NORMAL;
        if (code == "1") return STATE_OUT_OF_RANGE;
        if (code == "2") return STATE_ALARM_ACTIVE;
        if (code == "4") return STATE_SENSOR_INVALID;
        return STATE_UNKNOWN_;
    }
    if (family == kFamilyVessik) {  // its own codes, always in "State"
        // A code outside "0" to "5" leaves this block and reaches the final STATE_UNKNOWN_.
        if (state == "1") return STATE_NORMAL;
        if (state == "2" || state == "3") return STATE_OUT_OF_RANGE;
        if (state == "4" || state == "5") return STATE_ALARM_ACTIVE;
        if (state == "0") return STATE_SENSOR_INVALID;
    }
    return STATE_UNKNOWN_;
}

void StrToInputAlarm(std::string_view version, std::uint8_t family, std::string_view alarmState,
                     std::string_view alarmText, float& min, float& max, std::uint8_t& alarm) {
    struct Meaning {
        std::uint8_t alarm;
        float value;
    };
    constexpr Meaning kInactive{ALARM_INACTIVE, kInvalidValue};
    constexpr Meaning kIfOn{ALARM_ACTIVE_IF_ON, 0.0f};
    constexpr Meaning kIfOff{ALARM_ACTIVE_IF_OFF, 1.0f};
    // This starting value is what remains for an unrecognised code and for families other than
    // Halcyr and Tarvos, so all three outputs are set in any case.
    Meaning meaning{ALARM_UNKNOWN, kInvalidValue};
    if (family == FAMILY_HALCYR) {
        // The same digit means different things per family: "0" is kIfOn here but kInactive for
        // Tarvos, and "2" is the reverse. The two chains cannot be merged.
        const std::string_view code = newerOr(version, family, alarmText, alarmState);
        if (code == "2") meaning = kInactive;
        else if (code == "0") meaning = kIfOn;
        else if (code == "1") meaning = kIfOff;
    } else if (family == FAMILY_TARVOS) {  // other codes, always in "Alarm"
        if (alarmText == "0") meaning = kInactive;
        else if (alarmText == "2") meaning = kIfOn;
        else if (alarmText == "1") meaning = kIfOff;
    }
    alarm = meaning.alarm;
    min = max = meaning.value;
}

std::uint8_t StrToInputState(std::string_view version, std::uint8_t family, std::string_view color,
                             std::string_view state) {
    // An unknown family counts as the older layout and is read from "Color". Inputs have no code
    // for an invalid item, so "4" gives STATE_UNKNOWN_ here.
    const std::string_view code = newerOr(version, family, state, color);
    if (code == "0") return STATE_NORMAL;
    if (code == "1") return STATE_OUT_OF_RANGE;
    if (code == "2") return STATE_ALARM_ACTIVE;
    return STATE_UNKNOWN_;
}

std::uint8_t StrToInputType(std::uint8_t family, std::string_view countersE) {
    return family == FAMILY_TARVOS && countersE == "1" ? TYPE_BINARY_INPUT_COUNTER : TYPE_BINARY_INPUT;
}

std::uint8_t StrToOutputMode(std::string_view version, std::uint8_t family, std::string_view mode) {
    // In an older layout the mode text is not looked at, so even a "0" there gives MODE_UNKNOWN
    // rather than manual control.
    if (!IsNewXmlVersion(version, family)) return MODE_UNKNOWN;
    if (mode == "0") return MODE_MANUAL_CONTROL;
    if (mode == "1") return MODE_ANY_ALARM;
    if (mode == "2") return MODE_EQUAL_TRIGGER;
    if (mode == "3") return MODE_HIGHER_TRIGGER;
    if (mode == "4") return MODE_LOWER_TRIGGER;
    return MODE_UNKNOWN;
}

std::uint8_t StrToOutputType(std::uint8_t family, std::string_view type) {
    if (family == FAMILY_HALCYR) {
        if (type == "0") return TYPE_RELAY_OUTPUT;
        if (type == "1") return TYPE_DTR_OUTPUT;
        if (type == "2") return TYPE_RTS_OUTPUT;
        return TYPE_UNKNOWN;
    }
    if (family == FAMILY_TARVOS) return TYPE_RELAY_OUTPUT;
    // Reached by Vessik and by unknown families, whatever `type` holds.
    return TYPE_BINARY_OUTPUT;
}

template <class Record>
void ReadHeaderFields(const Record& record, std::string_view ip, std::int32_t port, TXmlSensorEnum& item) {
    // The assignments copy the characters into the item's own strings, so the item may outlive the
    // record.
    item.DevName = text(record.Agent_DeviceName);
    item.MAC = text(record.Agent_MAC);
    item.IP = ip;
    item.Port = port;
    item.Time = record.read_time;
    item.XmlVer = XmlVerFromText(text(record.Agent_XmlVer));
    item.Family = FamilyFromModel(text(record.Agent_Model));
}

template <class Record>
bool ReadSensorFields(const Record& record, int index, TXmlSensorEnum& item) {
    // The check is against the array's capacity, not the number of entries the document filled;
    // keeping to the counts is up to the caller, as ReadItemAt does. It comes before any write,
    // which keeps a refused item unchanged.
    if (index < 0 || index >= QVXML_CAP_SenSet) return false;
    const auto i = static_cast<std::size_t>(index);
    // Family and version come from the record, not from `item`, so these readers work whether or
    // not ReadHeaderFields has run.
    const std::uint8_t family = FamilyFromModel(text(record.Agent_Model));
    const std::string_view version = text(record.Agent_XmlVer);
    item.Name = text(record.SenSet_Entry_Name[i]);
    item.Id = StrToSensorId(family, text(record.SenSet_Entry_ID[i]), index + 1);
    item.Value = toFloat(textToDouble(text(record.SenSet_Entry_Value[i])));
    item.Units = StrToUnits(text(record.SenSet_Entry_Units[i]));
    // The type must be settled before the limits are read, because StrToSensorMinMax treats a
    // binary input's texts as an alarm setting.
    item.SensType = item.Units == UNITS_SWITCH ? TYPE_BINARY_INPUT : TYPE_ANALOG_SENSOR_INPUT;
    StrToSensorMinMax(family, item.SensType, text(record.SenSet_Entry_Min[i]), text(record.SenSet_Entry_Max[i]),
                      item.Min, item.Max);
    item.Hyst = toFloat(textToDouble(text(record.SenSet_Entry_Hyst[i])));
    item.Calib = toFloat(textToDouble(text(record.SenSet_Entry_Calib[i])));
    item.Counter = 0;
    item.Mode = MODE_UNKNOWN;
    item.Alarm = StrToSensorAlarm(family, text(record.SenSet_Entry_SNMPTrap[i]), text(record.SenSet_Entry_EmailSMS[i]));
    item.State = StrToSensorState(version, family, text(record.SenSet_Entry_Color[i]), text(record.SenSet_Entry_State[i]));
    return true;
}

template <class Record>
bool ReadInputFields(const Record& record, int index, TXmlSensorEnum& item) {
    if (index < 0 || index >= QVXML_CAP_BinaryInSet) return false;
    const auto i = static_cast<std::size_t>(index);
    const std::uint8_t family = FamilyFromModel(text(record.Agent_Model));
    const std::string_view version = text(record.Agent_XmlVer);
    item.Name = text(record.BinaryInSet_Entry_Name[i]);
    // Inputs are numbered from 1 by position and outputs from 151, in every family; only sensors
    // can take an id from the document.
    item.Id = index + 1;
    item.Value = static_cast<float>(textToLong(text(record.BinaryInSet_Entry_Value[i])));
    item.Units = UNITS_SWITCH;
    item.SensType = TYPE_BINARY_INPUT;
    // For an input, Min and Max are no range: both receive the one alarm value, or kInvalidValue.
    StrToInputAlarm(version, family, text(record.BinaryInSet_Entry_AlarmState[i]), text(record.BinaryInSet_Entry_Alarm[i]),
                    item.Min, item.Max, item.Alarm);
    item.Hyst = 0.0f;
    item.Calib = 0.0f;
    item.Counter = textToLong(text(record.BinaryInSet_Entry_Cnt[i]));
    item.Mode = MODE_UNKNOWN;
    item.State = StrToInputState(version, family, text(record.BinaryInSet_Entry_Color[i]), text(record.BinaryInSet_Entry_State[i]));
    return true;
}

template <class Record>
bool ReadOutputFields(const Record& record, int index, TXmlSensorEnum& item) {
    if (index < 0 || index >= QVXML_CAP_BinaryOutSet) return false;
    const auto i = static_cast<std::size_t>(index);
    const std::uint8_t family = FamilyFromModel(text(record.Agent_Model));
    item.Name = text(record.BinaryOutSet_Entry_Name[i]);
    item.Id = index + 151;
    item.Value = static_cast<float>(textToLong(text(record.BinaryOutSet_Entry_Value[i])));
    item.Units = UNITS_SWITCH;
    // A provisional type for setup records, where ReadSetupOutputType replaces it; for values
    // records it stands.
    item.SensType = family == FAMILY_HALCYR ? TYPE_BINARY_OUTPUT : TYPE_RELAY_OUTPUT;
    item.Min = item.Max = 0.0f;
    item.Hyst = 0.0f;
    item.Calib = 0.0f;
    item.Counter = 0;
    item.Mode = StrToOutputMode(text(record.Agent_XmlVer), family, text(record.BinaryOutSet_Entry_Mode[i]));
    item.Alarm = ALARM_UNKNOWN;
    item.State = STATE_UNKNOWN_;
    return true;
}

void ReadSetupInputType(const qvxml_setup& setup, TXmlSensorEnum& item) {
    // Overwrites the type ReadInputFields has set, so it has to run after that reader; the other
    // order would lose the counter type.
    item.SensType = StrToInputType(FamilyFromModel(text(setup.Agent_Model)), text(setup.Counters_E));
}

bool ReadSetupOutputType(const qvxml_setup& setup, int index, TXmlSensorEnum& item) {
    if (index < 0 || index >= QVXML_CAP_BinaryOutSet) return false;
    item.SensType = StrToOutputType(FamilyFromModel(text(setup.Agent_Model)),
                                    text(setup.BinaryOutSet_Entry_Type[static_cast<std::size_t>(index)]));
    return true;
}

// The template bodies are in this source file, so other sources can link only to the instances
// listed here. A further record type needs its own four lines.
template void ReadHeaderFields(const qvxml_values&, std::string_view, std::int32_t, TXmlSensorEnum&);
template void ReadHeaderFields(const qvxml_setup&, std::string_view, std::int32_t, TXmlSensorEnum&);
template bool ReadSensorFields(const qvxml_values&, int, TXmlSensorEnum&);
template bool ReadSensorFields(const qvxml_setup&, int, TXmlSensorEnum&);
template bool ReadInputFields(const qvxml_values&, int, TXmlSensorEnum&);
template bool ReadInputFields(const qvxml_setup&, int, TXmlSensorEnum&);
template bool ReadOutputFields(const qvxml_values&, int, TXmlSensorEnum&);
template bool ReadOutputFields(const qvxml_setup&, int, TXmlSensorEnum&);

}  // namespace ventrel::zerakapi
