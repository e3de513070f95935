// The texts the device control shows: the device name in its frame, the unit texts, and the
// caption of every sensor, input and output. Called by the item loaders (ItemLoaders.cpp).
//
// Lengths count characters as the platform's strings do (UTF-16 code units), so a name with
// accents is cut where the operator expects it, never inside a character.
#pragma once

#include <string>
#include <string_view>

#include "devicecontrol/HwdRecords.h"

namespace dravik {

// The unit text of a unit code given as its decimal text: "0" "°C", "1" "°F", "2" "K", "3" "%RH",
// "4" "V", "5" "mA", "7" "s", "9" "DP C", "11" "kPa"; any other text gives "".
std::string UnitText(std::string_view unitCode);

// The name frame's text: the name without surrounding spaces; from 24 characters on, its first
// 22 and ".".
std::string deviceNameCaption(std::string_view deviceName);

// An item's name part: without surrounding spaces; above 10 characters, its first 10 and ".".
std::string itemNamePart(std::string_view name);

// "<name>  <+value> <unit>", the value in the runtime's general number format with a sign,
// one more space after the units Volt and Miliamper.
std::string sensorCaption(const hwdSensors& sensor);

// "<name> - ON" at 1, "<name> - OFF" at 0 (each only with a name), " (s)" after either when the
// unit is Pulse; any other value shows the name part alone.
std::string inputCaption(const hwdInputs& input);

// As an input's caption, never with " (s)".
std::string outputCaption(const hwdOutputs& output);

}  // namespace dravik
