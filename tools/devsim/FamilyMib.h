// The SNMP tables of the three device families under the vendor's enterprise subtree
// .1.3.6.1.4.1.21796, and the device's state as the sorted list of objects an agent serves.
//
// Halcyr (.1.3.6.1.4.1.21796.3.3) and Tarvos (.1.3.6.1.4.1.21796.3.4) share one layout:
//   sensor table 3.1.c.row       c = 2 name, 4 state, 6 value (tenths), 8 id, 9 unit code
//   sensor limits 99.1.2.1.c.row c = 6 lower limit, 7 upper limit (tenths)
//   input table 1.1.c.row        c = 2 state, 3 name, 4 alarm mode
//   output table 2.1.c.row       c = 2 state, 3 name, lock in 5 (Halcyr) or 6 (Tarvos)
//   MAC address 70.1.0
// Vessik (.1.3.6.1.4.1.21796.4.1) has a sensor table only:
//   3.1.c.row                    c = 2 name, 3 state, 4 value (text, in the unit), 7 unit, 8 id
// plus the system group (sysDescr, sysObjectID, sysUpTime, sysName) of every agent.
//
// Used by the SNMP agent (get and get-next on the view) and the trap sender (the same objects
// of one row), so both encode every value in the one way written here.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "tools/devsim/DeviceState.h"
#include "tools/devsim/SnmpTypes.h"

namespace devsim {

namespace mib {
// The family's subtree: its tables hang below it, and traps name it as their enterprise.
Oid familyRoot(Family family);
Oid sysDescr();
Oid sysObjectId();
Oid sysUpTime();
Oid sysName();
// The MAC address object of the Halcyr and Tarvos families; nothing for Vessik.
std::optional<Oid> macObject(Family family);
}  // namespace mib

// What one column of a family table holds.
enum class Column {
    SensorName,
    SensorState,
    SensorValue,
    SensorId,
    SensorUnit,
    SensorMin,
    SensorMax,
    InputState,
    InputName,
    InputAlarm,
    OutputState,
    OutputName,
    OutputLock,
};

// The column's identifier in the family's tables (without the row), or nothing when the family
// has no such column.
std::optional<Oid> columnOid(Family family, Column column);
// The encoded value of one column for one row of the device; nothing when the row is absent.
std::optional<SnmpValue> columnValue(const Device& device, Column column, std::uint32_t row);

// Everything the device's agent serves, in SNMP order. uptimeTicks is sysUpTime in 1/100 s.
// extraRow (the huge-row fault) adds a copy of every table's first row at that index.
using MibView = std::map<Oid, SnmpValue>;
MibView buildMibView(const Device& device, std::uint32_t uptimeTicks, std::optional<std::uint32_t> extraRow = {});

// The SNMP codes used for the device's condition, shared by the agent and the traps.
std::int64_t snmpSensorState(SensorState state);  // 0 invalid (no valid reading), 1 normal, ...
std::int64_t snmpInputAlarm(Family family, InputAlarm alarm);
std::int64_t vessikUnitCode(int unit);
std::int64_t tenths(double value);

}  // namespace devsim
