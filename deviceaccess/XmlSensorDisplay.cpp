// Display texts of typed items (XmlSensorDisplay.h).
#include "deviceaccess/XmlSensorDisplay.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "deviceaccess/NumberTexts.h"

namespace ventrel::zerakapi {
namespace {

// Decides between numeric and switch-like display for value, limits, hysteresis and calibration,
// so a further analog type added here changes all four texts together.
bool isAnalog(std::uint8_t sensType) {
    return sensType == TYPE_ANALOG_SENSOR_INPUT || sensType == TYPE_ANALOG_SENSOR_OUTPUT;
}

}  // namespace

// A code outside the three cases gives "-", the placeholder the other converters here also use
// when an item has nothing to show.
std::string FamilyToStr(std::uint8_t family) {
    switch (family) {
        case FAMILY_HALCYR: return "Halcyr family";
        case FAMILY_TARVOS: return "Tarvos family";
        case kFamilyVessik: return "Vessik family";
        default: return "-";
    }
}

// The test relies on the numeric order of the type constants: a type numbered at or above
// TYPE_UNKNOWN shows no id, so a new displayable type has to be numbered below it.
std::string IdToStr(std::int32_t id, std::uint8_t sensType) {
    return sensType < TYPE_UNKNOWN ? std::to_string(id) : "-";
}

std::string ValueToStr(float value, std::uint8_t sensType) {
    // Analog items must leave here, before the state comparisons, or a reading of exactly 1.0
    // would show as "On". Readings of -989 or lower give "-", and so does NaN, because the
    // comparison is false for it.
    if (isAnalog(sensType)) return value > -989.0f ? oneDecimal(value) : "-";
    if (sensType >= TYPE_UNKNOWN) return "-";
    // The remaining types carry a state code in a float. Exact comparison works because 0 to 3 are
    // represented exactly; anything between or beyond them, such as 0.5 or 4, falls through to
    // "-".
    if (value == 0.0f) return "Off";
    if (value == 1.0f) return "On";
    if (value == 2.0f) return "Off any alarm";
    if (value == 3.0f) return "On any alarm";
    return "-";
}

std::string MinMaxToStr(float value, std::uint8_t sensType) {
    if (isAnalog(sensType)) return oneDecimal(value);
    if (sensType == TYPE_BINARY_INPUT || sensType == TYPE_BINARY_INPUT_COUNTER) {
        // Written as a negated greater-than so that NaN is turned away along with -999 and lower.
        if (!(value > -999.0f)) return "-";
        // Any non-zero limit counts as "On", unlike ValueToStr: 2 gives "On" here but "Off any
        // alarm" there.
        return value == 0.0f ? "Off" : "On";
    }
    return "-";
}

std::string HystToStr(float hyst, std::uint8_t sensType) { return isAnalog(sensType) ? oneDecimal(hyst) : "-"; }

std::string CalibToStr(float calib, std::uint8_t sensType) { return isAnalog(sensType) ? oneDecimal(calib) : "-"; }

// Both conditions must hold, so a counting input of another family still shows "-". A count of
// zero is shown as "0".
std::string CounterToStr(std::int32_t counter, std::uint8_t family, std::uint8_t sensType) {
    const bool binaryInput = sensType == TYPE_BINARY_INPUT || sensType == TYPE_BINARY_INPUT_COUNTER;
    return family == FAMILY_TARVOS && binaryInput ? std::to_string(counter) : "-";
}

std::string UnitsToStr(std::uint8_t units) {
    switch (units) {
        // The literal is split because a hex escape takes every hex digit after it: C and F are
        // hex digits and would be read as part of the escape. The degree sign is the single byte
        // B0, as in Latin-1, not a UTF-8 sequence.
        case UNITS_CELSIUS: return "\xB0" "C";
        case UNITS_FAHRENHEIT: return "\xB0" "F";
        case UNITS_KELVIN: return "K";
        case UNITS_HUMIDITY: return "%RH";
        case UNITS_VOLTAGE: return "V";
        case UNITS_CURRENT: return "mA";
        case UNITS_SWITCH: return "Switch";
        case UNITS_PULSES: return "Pulses";
        case UNITS_DEWPOINT: return "DP C";
        case UNITS_KPASCAL: return "kPa";
        default: return "-";
    }
}

std::string SensTypeToStr(std::uint8_t sensType) {
    switch (sensType) {
        case TYPE_ANALOG_SENSOR_INPUT: return "Analog sensor input";
        case TYPE_ANALOG_SENSOR_OUTPUT: return "Analog sensor output";
        case TYPE_BINARY_INPUT: return "Binary input";
        case TYPE_BINARY_INPUT_COUNTER: return "Binary input with counter";
        case TYPE_RELAY_OUTPUT: return "Realy output";
        case TYPE_RTS_OUTPUT: return "RTS output";
        case TYPE_DTR_OUTPUT: return "DTR output";
        case TYPE_BINARY_OUTPUT: return "Binary output";
        default: return "-";
    }
}

std::string AlarmToStr(std::uint8_t alarm, std::uint8_t family) {
    switch (alarm) {
        case ALARM_INACTIVE: return "Inactive";
        case ALARM_ACTIVE_IF_ON: return "Active if On";
        case ALARM_ACTIVE_IF_OFF: return "Active if Off";
        case ALARM_SNMP_TRAP_ONLY: return "SNMP trap";
        // The only alarm text that depends on the family; the other cases ignore that argument.
        case ALARM_EMAIL_AND_SMS: return family == kFamilyVessik ? "Email" : "Email and SMS";
        case ALARM_ALL: return "SNMP trap, e-mail and SMS";
        default: return "-";
    }
}

std::string StateToStr(std::uint8_t state) {
    switch (state) {
        case STATE_NORMAL: return "Normal";
        case STATE_OUT_OF_RANGE: return "Out of range";
        case STATE_ALARM_ACTIVE: return "Alarm active";
        case STATE_SENSOR_INVALID: return "Sensor invalid";
        case STATE_DEVICE_INVALID: return "Device invalid";
        default: return "-";
    }
}

std::string ModeToStr(std::uint8_t mode) {
    switch (mode) {
        case MODE_MANUAL_CONTROL: return "Manual output control";
        case MODE_ANY_ALARM: return "On if any alarm";
        case MODE_EQUAL_TRIGGER: return "On if value equal to Trigger";
        case MODE_HIGHER_TRIGGER: return "On if value higher to Triggerl";
        case MODE_LOWER_TRIGGER: return "On if value lower to Trigger";
        default: return "-";
    }
}

// Gives the time of day in the process's local time zone and drops the date, so times exactly a
// day apart usually read the same. With a zone at UTC, 3661 becomes "01:01:01".
std::string TimeToStr(std::int32_t time) {
    const std::time_t seconds = time;
    std::tm local{};
    // localtime_r fills the caller's own structure, so concurrent calls don't overwrite each
    // other's result as they could with localtime's shared one.
    if (localtime_r(&seconds, &local) == nullptr) return "-";
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%02i:%02i:%02i", local.tm_hour, local.tm_min, local.tm_sec);
    // snprintf returns the length it wanted to write, so a result of 16 or more means the text was
    // cut; a negative one means an error.
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof text) return "-";
    return std::string(text, static_cast<std::size_t>(length));
}

void SensorEnumToStr(const TXmlSensorEnum& item, TXmlSensorStr& texts) {
    texts.DevName = item.DevName;
    texts.Family = FamilyToStr(item.Family);
    texts.MAC = item.MAC;
    texts.IP = item.IP;
    texts.Port = item.Port;
    // The item's type, and for some fields its family, is passed along because the same number
    // reads differently by type: a value of 1 is "On" for a relay but a measurement for an analog
    // sensor.
    texts.Id = IdToStr(item.Id, item.SensType);
    texts.Name = item.Name;
    texts.Value = ValueToStr(item.Value, item.SensType);
    texts.Units = UnitsToStr(item.Units);
    texts.Min = MinMaxToStr(item.Min, item.SensType);
    texts.Max = MinMaxToStr(item.Max, item.SensType);
    texts.Hyst = HystToStr(item.Hyst, item.SensType);
    texts.Calib = CalibToStr(item.Calib, item.SensType);
    texts.Mode = ModeToStr(item.Mode);
    texts.Counter = CounterToStr(item.Counter, item.Family, item.SensType);
    texts.SensType = SensTypeToStr(item.SensType);
    texts.Alarm = AlarmToStr(item.Alarm, item.Family);
    texts.State = StateToStr(item.State);
    texts.Time = TimeToStr(item.Time);
}

std::string XmlSensorEnumToStr(const XmlSensorT& record, std::int32_t selector) {
    TXmlSensorStr texts;
    // Every text is built, including the local time conversion, before one is picked, so a caller
    // wanting several fields does less work calling SensorEnumToStr once.
    SensorEnumToStr(FromXmlSensorT(record), texts);
    switch (selector) {
        case XMLE2S_FAMILY: return texts.Family;
        case XMLE2S_ID: return texts.Id;
        case XMLE2S_VALUE: return texts.Value;
        case XMLE2S_MIN: return texts.Min;
        case XMLE2S_MAX: return texts.Max;
        case XMLE2S_HYST: return texts.Hyst;
        case XMLE2S_SENSTYPE: return texts.SensType;
        case XMLE2S_ALARM: return texts.Alarm;
        case XMLE2S_STATE: return texts.State;
        case XMLE2S_MODE: return texts.Mode;
        case XMLE2S_TIME: return texts.Time;
        case XMLE2S_UNITS: return texts.Units;
        case XMLE2S_COUNTER: return texts.Counter;
        case XMLE2S_CALIB: return texts.Calib;
        // An unknown selector gives an empty string, which keeps it apart from "-", the answer for
        // a known field with nothing to show.
        default: return {};
    }
}

}  // namespace ventrel::zerakapi
