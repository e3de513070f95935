// Display texts of a typed item (TXmlSensorEnum to TXmlSensorStr).
//
// What a program shows of an item: the family's name, numbers with one decimal, switch states
// as "On" / "Off", and the names of units, types, alarms, states and output modes. Numbers are
// printed with "." whatever the locale. The IoXml object (XmlSensorEnumToStr) and the wrapper
// classes call these; they keep no state.
#pragma once

#include <cstdint>
#include <string>

#include "deviceaccess/XmlSensorTypes.h"

namespace ventrel::zerakapi {

std::string FamilyToStr(std::uint8_t family);
std::string IdToStr(std::int32_t id, std::uint8_t sensType);
std::string ValueToStr(float value, std::uint8_t sensType);
std::string MinMaxToStr(float value, std::uint8_t sensType);
std::string HystToStr(float hyst, std::uint8_t sensType);
std::string CalibToStr(float calib, std::uint8_t sensType);
std::string CounterToStr(std::int32_t counter, std::uint8_t family, std::uint8_t sensType);
std::string UnitsToStr(std::uint8_t units);  // "°C" with the degree sign as byte 0xB0 (code page 1252)
std::string SensTypeToStr(std::uint8_t sensType);
std::string AlarmToStr(std::uint8_t alarm, std::uint8_t family);
std::string StateToStr(std::uint8_t state);
std::string ModeToStr(std::uint8_t mode);
std::string TimeToStr(std::int32_t time);  // local "hh:mm:ss"; "-" when it cannot be converted

// All display texts of `item`; DevName, MAC, IP, Name and Port are copied as they are.
void SensorEnumToStr(const TXmlSensorEnum& item, TXmlSensorStr& texts);

// The one display text of an automation record that `selector` (XmlSensorEnumToStrT) names;
// an empty text for any other selector.
std::string XmlSensorEnumToStr(const XmlSensorT& record, std::int32_t selector);

}  // namespace ventrel::zerakapi
