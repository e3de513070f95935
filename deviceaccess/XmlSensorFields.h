// From the texts of a parsed document to typed item records (TXmlSensorEnum).
//
// The device documents carry every reading and setting as text; these rules turn the texts of
// a qvxml_values (or of a qvxml_setup read like one) into typed values, with kInvalidValue
// where a limit does not apply or a text is not recognised. The families differ: Halcyr (0)
// and Vessik (3) number their sensors by "ID", Tarvos (1) by position from 65; the codes of
// states and alarms, and whether "State" or "Color" carries a state, depend on the family and
// its document version. Integer texts read as atol reads them, number texts as strtod does,
// both with "." whatever the locale (NumberTexts). The XML wrapper classes call ReadHeaderFields
// and the item readers; the rules are free functions that keep no state.
#pragma once

#include <cstdint>
#include <string_view>

#include "deviceaccess/QvXml.h"
#include "deviceaccess/XmlSensorTypes.h"

namespace ventrel::zerakapi {

// Document-wide values.
std::uint8_t XmlVerFromText(std::string_view xmlVer);  // "2.0" 0, "2.20" 1, "2.34" 2, "1.00" 4, else 3
std::uint8_t FamilyFromModel(std::string_view model);  // Tarvos 1, Halcyr 0, Vessik 3, else 2

// The newer document layout of a family.
bool IsNewXmlVersion(std::string_view version, std::uint8_t family);

std::int32_t StrToSensorId(std::uint8_t family, std::string_view id, std::int32_t position);
std::uint8_t StrToUnits(std::string_view units);
void StrToSensorMinMax(std::uint8_t family, std::uint8_t sensType, std::string_view minText, std::string_view maxText,
                       float& min, float& max);
std::uint8_t StrToSensorAlarm(std::uint8_t family, std::string_view snmpTrap, std::string_view emailSms);
std::uint8_t StrToSensorState(std::string_view version, std::uint8_t family, std::string_view color,
                              std::string_view state);
// `min` and `max` both receive the alarm's value.
void StrToInputAlarm(std::string_view version, std::uint8_t family, std::string_view alarmState,
                     std::string_view alarmText, float& min, float& max, std::uint8_t& alarm);
std::uint8_t StrToInputState(std::string_view version, std::uint8_t family, std::string_view color,
                             std::string_view state);
std::uint8_t StrToInputType(std::uint8_t family, std::string_view countersE);
std::uint8_t StrToOutputMode(std::string_view version, std::uint8_t family, std::string_view mode);
std::uint8_t StrToOutputType(std::uint8_t family, std::string_view type);

// The fields every item of a device takes from its record: DevName, MAC, Family, XmlVer, Time
// (the record's read_time), and the module's IP and Port. Record is qvxml_values or qvxml_setup.
template <class Record>
void ReadHeaderFields(const Record& record, std::string_view ip, std::int32_t port, TXmlSensorEnum& item);

// The item fields of entry `index` of SenSet, BinaryInSet or BinaryOutSet (the header fields
// are left alone). False, with the item unchanged, for an index outside the list's capacity.
template <class Record>
bool ReadSensorFields(const Record& record, int index, TXmlSensorEnum& item);
template <class Record>
bool ReadInputFields(const Record& record, int index, TXmlSensorEnum& item);
template <class Record>
bool ReadOutputFields(const Record& record, int index, TXmlSensorEnum& item);

// Read from a setup record as a setup, inputs and outputs take their type from the setup-only
// fields: "E" of "Counters" for an input, the output's "Type" for an output.
void ReadSetupInputType(const qvxml_setup& setup, TXmlSensorEnum& item);
bool ReadSetupOutputType(const qvxml_setup& setup, int index, TXmlSensorEnum& item);

}  // namespace ventrel::zerakapi
