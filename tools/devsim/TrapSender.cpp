// Building a device's trap (TrapSender.h).
#include "tools/devsim/TrapSender.h"

#include <arpa/inet.h>

#include <cstring>
#include <stdexcept>

#include "tools/devsim/FamilyMib.h"

namespace devsim {
namespace {

// Builds the version 1 trap that reports one sensor or input row of a device. buildTrap() first
// checks that the row exists, then fills the header, the identifying varbinds and, through
// addColumn(), the row's columns in a fixed order. A column without an object identifier or a
// value for this device is left out, so later varbinds move up. The result is plain data; encoding
// and sending are up to the caller.
void addColumn(TrapV1& trap, const Device& device, Column column, std::uint32_t row) {
    const auto place = columnOid(device.family, column);
    const auto value = columnValue(device, column, row);
    // The instance is the column's identifier with the row number appended, so row 3 ends in .3.
    if (place && value) trap.varbinds.push_back({childOid(*place, {row}), *value});
}

}  // namespace

TrapV1 buildTrap(const Device& device, TrapItem item, std::uint32_t row, const std::string& community,
                 std::uint32_t uptimeTicks) {
    const bool sensor = item == TrapItem::Sensor;
    // Checked before anything is built, so a trap never names a row that the device does not have.
    if (sensor ? !device.sensors.contains(row) : !device.inputs.contains(row)) {
        throw std::invalid_argument("the device has no " + std::string(sensor ? "sensor" : "input") + " row " +
                                    std::to_string(row));
    }

    TrapV1 trap;
    trap.community = community;
    trap.enterprise = mib::familyRoot(device.family);
    in_addr address{};
    ::inet_pton(AF_INET, device.address.c_str(), &address);
    // s_addr is already in network order, as agentAddress wants it, so there must be no ntohl()
    // here.
    std::memcpy(trap.agentAddress.data(), &address.s_addr, trap.agentAddress.size());
    // The generic type keeps its default of 6, enterprise-specific, which is what makes this
    // number count.
    trap.specificTrap = sensor ? kSensorTrap : kInputTrap;
    trap.timeTicks = uptimeTicks;

    // The device's name and MAC come first: a receiver takes them before the row's objects.
    trap.varbinds.push_back({mib::sysName(), SnmpValue::octets(device.name)});
    if (const auto mac = mib::macObject(device.family)) trap.varbinds.push_back({*mac, SnmpValue::octets(device.mac)});
    if (sensor) {
        for (const Column column : {Column::SensorName, Column::SensorId, Column::SensorState, Column::SensorValue,
                                    Column::SensorUnit}) {
            addColumn(trap, device, column, row);
        }
    } else {
        for (const Column column : {Column::InputName, Column::InputState, Column::InputAlarm}) {
            addColumn(trap, device, column, row);
        }
    }
    return trap;
}

}  // namespace devsim
