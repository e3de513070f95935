// The traps a device sends when a sensor value or an input state changes.
//
// A trap is an SNMPv1 trap (enterprise-specific) whose enterprise is the device's family
// subtree. Its varbinds, in this order: sysName, the family's MAC address object (Halcyr and
// Tarvos; a Vessik device has none), then the row's objects, among them the value object:
//   sensor change: name, id, state, value, unit of the sensor row (Halcyr/Tarvos 3.1.2/8/4/6/9,
//                  Vessik 3.1.2/8/3/4/7), specific trap 1
//   input change:  name, state, alarm mode of the input row (1.1.3/2/4), specific trap 2
// The values are encoded exactly as the agent serves them (FamilyMib.h): a sensor value in
// tenths for Halcyr and Tarvos.
#pragma once

#include <cstdint>
#include <string>

#include "tools/devsim/DeviceState.h"
#include "tools/devsim/SnmpCodec.h"

namespace devsim {

enum class TrapItem { Sensor, Input };

constexpr long kSensorTrap = 1;
constexpr long kInputTrap = 2;

// Throws std::invalid_argument when the device has no such row (or no inputs at all).
TrapV1 buildTrap(const Device& device, TrapItem item, std::uint32_t row, const std::string& community,
                 std::uint32_t uptimeTicks);

}  // namespace devsim
