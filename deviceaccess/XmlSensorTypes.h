// One sensor, binary input or output of a device as a typed record.
//
// The XML objects hand out the items of a parsed document one at a time: the wrapper classes
// as a TXmlSensorEnum (XmlSensorFields fills it from a qvxml_values or qvxml_setup), the IoXml
// automation object as the type library's XmlSensorT, and as display texts through a
// TXmlSensorStr (XmlSensorDisplay). The enumerations are the type library's; two values pass
// through beyond their enumerators: family 3 (Vessik) and version 4 (document version "1.00").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ventrel {

// Marks a limit or alarm value that does not apply, or a text that was not recognised.
constexpr float kInvalidValue = -999.9f;

enum XmlFamilyT : std::int32_t { FAMILY_HALCYR = 0, FAMILY_TARVOS = 1, FAMILY_UNKNOWN = 2 };
constexpr std::int32_t kFamilyVessik = 3;

enum XmlVersionT : std::int32_t { XMLVER_20 = 0, XMLVER_220 = 1, XMLVER_234 = 2, XMLVER_UNKNOWN = 3 };
constexpr std::int32_t kXmlVersion100 = 4;

enum XmlSensorUnitsT : std::int32_t {
    UNITS_CELSIUS = 0,
    UNITS_FAHRENHEIT = 1,
    UNITS_KELVIN = 2,
    UNITS_HUMIDITY = 3,
    UNITS_VOLTAGE = 4,
    UNITS_CURRENT = 5,
    UNITS_SWITCH = 6,
    UNITS_PULSES = 7,
    UNITS_UNKNOWN = 8,
    UNITS_DEWPOINT = 9,
    UNITS_KPASCAL = 10,
};

enum XmlSensorStateT : std::int32_t {
    STATE_NORMAL = 0,
    STATE_OUT_OF_RANGE = 1,
    STATE_ALARM_ACTIVE = 2,
    STATE_SENSOR_INVALID = 3,
    STATE_DEVICE_INVALID = 4,
    STATE_UNKNOWN_ = 5,
};

enum XmlSensorModeT : std::int32_t {
    MODE_MANUAL_CONTROL = 0,
    MODE_ANY_ALARM = 1,
    MODE_EQUAL_TRIGGER = 2,
    MODE_HIGHER_TRIGGER = 3,
    MODE_LOWER_TRIGGER = 4,
    MODE_UNKNOWN = 5,
};

enum XmlSensorTypeT : std::int32_t {
    TYPE_ANALOG_SENSOR_INPUT = 0,
    TYPE_ANALOG_SENSOR_OUTPUT = 1,
    TYPE_BINARY_INPUT = 2,
    TYPE_BINARY_INPUT_COUNTER = 3,
    TYPE_RELAY_OUTPUT = 4,
    TYPE_RTS_OUTPUT = 5,
    TYPE_DTR_OUTPUT = 6,
    TYPE_BINARY_OUTPUT = 7,
    TYPE_UNKNOWN = 8,
};

enum XmlSensorAlarmT : std::int32_t {
    ALARM_INACTIVE = 0,
    ALARM_ACTIVE_IF_ON = 1,
    ALARM_ACTIVE_IF_OFF = 2,
    ALARM_SNMP_TRAP_ONLY = 3,
    ALARM_EMAIL_AND_SMS = 4,
    ALARM_ALL = 5,
    ALARM_UNKNOWN = 6,
};

enum XmlSensorEnumToStrT : std::int32_t {
    XMLE2S_FAMILY = 0,
    XMLE2S_ID = 1,
    XMLE2S_VALUE = 2,
    XMLE2S_MIN = 3,
    XMLE2S_MAX = 4,
    XMLE2S_HYST = 5,
    XMLE2S_SENSTYPE = 6,
    XMLE2S_ALARM = 7,
    XMLE2S_STATE = 8,
    XMLE2S_MODE = 9,
    XMLE2S_TIME = 10,
    XMLE2S_UNITS = 11,
    XMLE2S_COUNTER = 12,
    XMLE2S_CALIB = 13,
};

// The automation record of the type library: 16 fields of 4 bytes.
struct XmlSensorT {
    // How a Variant names the record (platform/com/Variant.h).
    static constexpr std::string_view recordName = "Ventrel.XmlSensorT";

    XmlFamilyT Family;
    std::int32_t Port;
    std::int32_t Id;
    float Value;
    XmlSensorUnitsT Units;
    float Min;
    float Max;
    float Hyst;
    std::int32_t Counter;
    XmlSensorTypeT SensType;
    XmlSensorAlarmT Alarm;
    XmlSensorStateT State;
    std::int32_t Time;  // seconds since 1970
    XmlVersionT XmlVer;
    XmlSensorModeT Mode;
    float Calib;
};
static_assert(sizeof(XmlSensorT) == 64, "XmlSensorT is a record of the type library");

namespace zerakapi {

// An item as the wrapper classes hand it out; the small enumerations are bytes here.
class TXmlSensorEnum {
public:
    std::string DevName;     // the device's "DeviceName"
    std::uint8_t Family = 0;  // XmlFamilyT, or 3
    std::string MAC;
    std::string IP;           // of the XML module the item was read through
    std::int32_t Port = 0;    // of that module
    std::int32_t Id = 0;
    std::string Name;         // UTF-8
    float Value = 0.0f;
    std::uint8_t Units = 0;   // XmlSensorUnitsT
    float Min = 0.0f;         // sensors: lower limit; binary inputs: the alarm value
    float Max = 0.0f;
    float Hyst = 0.0f;
    float Calib = 0.0f;
    std::uint8_t Mode = 0;    // XmlSensorModeT
    std::int32_t Counter = 0;  // "Cnt" of a binary input
    std::uint8_t SensType = 0;  // XmlSensorTypeT
    std::uint8_t Alarm = 0;     // XmlSensorAlarmT
    std::uint8_t State = 0;     // XmlSensorStateT
    std::uint8_t XmlVer = 0;    // XmlVersionT, or 4
    std::int32_t Time = 0;      // read_time of the record the item came from
};

// An item's display texts (no version field).
class TXmlSensorStr {
public:
    std::string DevName;
    std::string Family;
    std::string MAC;
    std::string IP;
    std::int32_t Port = 0;
    std::string Id;
    std::string Name;
    std::string Value;
    std::string Units;
    std::string Min;
    std::string Max;
    std::string Hyst;
    std::string Calib;
    std::string Mode;
    std::string Counter;
    std::string SensType;
    std::string Alarm;
    std::string State;
    std::string Time;
};

// The automation record of an item (the bytes widen to 32 bits; the strings stay behind).
inline XmlSensorT ToXmlSensorT(const TXmlSensorEnum& item) {
    return XmlSensorT{static_cast<XmlFamilyT>(item.Family),     item.Port,
                      item.Id,                                  item.Value,
                      static_cast<XmlSensorUnitsT>(item.Units), item.Min,
                      item.Max,                                 item.Hyst,
                      item.Counter,                             static_cast<XmlSensorTypeT>(item.SensType),
                      static_cast<XmlSensorAlarmT>(item.Alarm), static_cast<XmlSensorStateT>(item.State),
                      item.Time,                                static_cast<XmlVersionT>(item.XmlVer),
                      static_cast<XmlSensorModeT>(item.Mode),   item.Calib};
}

// An item from its automation record, strings empty (each enumeration's low byte is kept).
inline TXmlSensorEnum FromXmlSensorT(const XmlSensorT& record) {
    TXmlSensorEnum item;
    item.Family = static_cast<std::uint8_t>(record.Family);
    item.Port = record.Port;
    item.Id = record.Id;
    item.Value = record.Value;
    item.Units = static_cast<std::uint8_t>(record.Units);
    item.Min = record.Min;
    item.Max = record.Max;
    item.Hyst = record.Hyst;
    item.Calib = record.Calib;
    item.Mode = static_cast<std::uint8_t>(record.Mode);
    item.Counter = record.Counter;
    item.SensType = static_cast<std::uint8_t>(record.SensType);
    item.Alarm = static_cast<std::uint8_t>(record.Alarm);
    item.State = static_cast<std::uint8_t>(record.State);
    item.XmlVer = static_cast<std::uint8_t>(record.XmlVer);
    item.Time = record.Time;
    return item;
}

}  // namespace zerakapi
}  // namespace ventrel
