// The family tables and their encodings (FamilyMib.h).
#include "tools/devsim/FamilyMib.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace devsim {
namespace {

// Turns a device's state into the SNMP objects its agent serves. One table holds the place of each
// column in each family; columnOid joins that place to the family root, and columnValue encodes
// the field of one row. buildMibView runs the columns through both and collects the results in a
// map sorted by identifier. Nothing is cached, so a view is a snapshot and later changes to the
// device show only in a newly built one. A column the family lacks, or a row the device lacks, is
// an empty optional that the view leaves out, not an error.
const Oid kEnterprise{1, 3, 6, 1, 4, 1, 21796};
const Oid kSystem{1, 3, 6, 1, 2, 1, 1};

// The arcs exclude the row index, which addColumn appends. An empty list has to be tested for
// before joining, because joined to the root it would yield the bare family root as if that were a
// column.
struct ColumnPlace {
    Column column;
    std::vector<std::uint32_t> halcyr;  // below the family root; empty: none
    std::vector<std::uint32_t> tarvos;
    std::vector<std::uint32_t> vessik;
};

// The one table of column places of all three families.
const std::array<ColumnPlace, 13>& columnPlaces() {
    // Built on the first call and shared from then on. The size is written out, so a new column
    // needs the 13 raised along with its line.
    static const std::array<ColumnPlace, 13> places{{
        {Column::SensorName, {3, 1, 2}, {3, 1, 2}, {3, 1, 2}},
        {Column::SensorState, {3, 1, 4}, {3, 1, 4}, {3, 1, 3}},
        {Column::SensorValue, {3, 1, 6}, {3, 1, 6}, {3, 1, 4}},
        {Column::SensorId, {3, 1, 8}, {3, 1, 8}, {3, 1, 8}},
        {Column::SensorUnit, {3, 1, 9}, {3, 1, 9}, {3, 1, 7}},
        {Column::SensorMin, {99, 1, 2, 1, 6}, {99, 1, 2, 1, 6}, {}},
        {Column::SensorMax, {99, 1, 2, 1, 7}, {99, 1, 2, 1, 7}, {}},
        {Column::InputState, {1, 1, 2}, {1, 1, 2}, {}},
        {Column::InputName, {1, 1, 3}, {1, 1, 3}, {}},
        {Column::InputAlarm, {1, 1, 4}, {1, 1, 4}, {}},
        {Column::OutputState, {2, 1, 2}, {2, 1, 2}, {}},
        {Column::OutputName, {2, 1, 3}, {2, 1, 3}, {}},
        {Column::OutputLock, {2, 1, 5}, {2, 1, 6}, {}},
    }};
    return places;
}

// Used for the Vessik value column: 21.46 becomes "21.5".
std::string oneDecimal(double value) {
    // Locale-independent "%.1f".
    std::array<char, 64> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 1);
    std::string formatted(text.data(), result.ptr);
    // A small negative such as -0.04 rounds to "-0.0"; the sign is dropped so that the text reads
    // as plain zero.
    if (formatted == "-0.0") formatted = "0.0";
    return formatted;
}

// Expects a sensor column; an input or output column ends in the default and gives nothing. The
// state passes through effectiveState before it is encoded, so the code sent need not match a
// state stored in the sensor.
std::optional<SnmpValue> sensorValue(const Device& device, Column column, const Sensor& sensor) {
    const bool vessik = device.family == Family::Vessik;
    switch (column) {
        case Column::SensorName:
            return SnmpValue::octets(sensor.name);
        case Column::SensorState:
            return SnmpValue::integer(snmpSensorState(effectiveState(sensor)));
        // A reading of 21.5 goes out as the integer 215 on Halcyr and Tarvos, and as the text
        // "21.5" on Vessik.
        case Column::SensorValue:
            // Halcyr and Tarvos report tenths; Vessik reports the value in its unit, as text.
            return vessik ? SnmpValue::octets(oneDecimal(sensor.value)) : SnmpValue::integer(tenths(sensor.value));
        case Column::SensorId:
            return SnmpValue::integer(sensor.id);
        // Halcyr and Tarvos send the stored unit code unchanged; Vessik has its own numbering and
        // needs the translation.
        case Column::SensorUnit:
            return SnmpValue::integer(vessik ? vessikUnitCode(sensor.unit) : sensor.unit);
        case Column::SensorMin:
            return SnmpValue::integer(tenths(sensor.min));
        case Column::SensorMax:
            return SnmpValue::integer(tenths(sensor.max));
        default:
            return std::nullopt;
    }
}

// The device is needed for its family alone, since the alarm codes differ between families while
// state and name do not.
std::optional<SnmpValue> inputValue(const Device& device, Column column, const Input& input) {
    switch (column) {
        case Column::InputState:
            return SnmpValue::integer(input.on ? 1 : 0);
        case Column::InputName:
            return SnmpValue::octets(input.name);
        case Column::InputAlarm:
            return SnmpValue::integer(snmpInputAlarm(device.family, input.alarm));
        default:
            return std::nullopt;
    }
}

// Takes no device: the families differ in where the lock column sits, not in how an output is
// encoded.
std::optional<SnmpValue> outputValue(Column column, const Output& output) {
    switch (column) {
        case Column::OutputState:
            return SnmpValue::integer(output.on ? 1 : 0);
        case Column::OutputName:
            return SnmpValue::octets(output.name);
        case Column::OutputLock:
            return SnmpValue::integer(output.locked ? 1 : 0);
        default:
            return std::nullopt;
    }
}

// Gives the index of the first entry in the container's order. An empty table has none, so the
// huge-row fault adds nothing to it.
template <typename Rows>
std::optional<std::uint32_t> firstRow(const Rows& rows) {
    if (rows.empty()) return std::nullopt;
    return rows.begin()->first;
}

// Rows is one of the device's tables, keyed by row index. A column without a place in this family
// is skipped as a whole, which lets buildMibView offer every column to every family.
template <typename Rows>
void addColumn(MibView& view, const Device& device, Column column, const Rows& rows,
               std::optional<std::uint32_t> extraRow) {
    const auto place = columnOid(device.family, column);
    if (!place) return;
    for (const auto& entry : rows) {
        // The row index becomes the last arc: sensor 5 in the Halcyr value column is stored at
        // 1.3.6.1.4.1.21796.3.3.3.1.6.5.
        if (auto value = columnValue(device, column, entry.first)) view[childOid(*place, {entry.first})] = *value;
    }
    // The huge-row fault: the first row once more, under an index no real table reaches.
    const auto first = firstRow(rows);
    // An index that the table really uses is left alone, so the copy never replaces a real row.
    if (extraRow && first && !rows.contains(*extraRow)) {
        // The value is read from the first row but filed under extraRow; asking columnValue for
        // extraRow itself would find no such row.
        if (auto value = columnValue(device, column, *first)) view[childOid(*place, {*extraRow})] = *value;
    }
}

}  // namespace

namespace mib {

// Halcyr leaves the switch and shares the final return, so every path yields a root.
Oid familyRoot(Family family) {
    switch (family) {
        case Family::Tarvos:
            return childOid(kEnterprise, {3, 4});
        case Family::Vessik:
            return childOid(kEnterprise, {4, 1});
        case Family::Halcyr:
            break;
    }
    return childOid(kEnterprise, {3, 3});
}

// The trailing 0 in these four is the instance that SNMP gives a scalar object, so the description
// is 1.3.6.1.2.1.1.1.0.
Oid sysDescr() { return childOid(kSystem, {1, 0}); }
Oid sysObjectId() { return childOid(kSystem, {2, 0}); }
Oid sysUpTime() { return childOid(kSystem, {3, 0}); }
Oid sysName() { return childOid(kSystem, {5, 0}); }

std::optional<Oid> macObject(Family family) {
    if (family == Family::Vessik) return std::nullopt;
    return childOid(familyRoot(family), {70, 1, 0});
}

}  // namespace mib

// For OutputLock this gives the root plus 2.1.5 on Halcyr, the root plus 2.1.6 on Tarvos, and
// nothing on Vessik, whose list is empty.
std::optional<Oid> columnOid(Family family, Column column) {
    for (const ColumnPlace& place : columnPlaces()) {
        if (place.column != column) continue;
        const auto& arcs = family == Family::Halcyr ? place.halcyr : family == Family::Tarvos ? place.tarvos : place.vessik;
        if (arcs.empty()) return std::nullopt;
        Oid oid = mib::familyRoot(family);
        oid.insert(oid.end(), arcs.begin(), arcs.end());
        return oid;
    }
    return std::nullopt;
}

// The column decides which of the device's tables is searched for the row. Whether the family has
// that column is not asked here; columnOid answers that, so a caller needs both results before it
// may serve the object.
std::optional<SnmpValue> columnValue(const Device& device, Column column, std::uint32_t row) {
    switch (column) {
        case Column::SensorName:
        case Column::SensorState:
        case Column::SensorValue:
        case Column::SensorId:
        case Column::SensorUnit:
        case Column::SensorMin:
        case Column::SensorMax: {
            const auto found = device.sensors.find(row);
            if (found == device.sensors.end()) return std::nullopt;
            return sensorValue(device, column, found->second);
        }
        case Column::InputState:
        case Column::InputName:
        case Column::InputAlarm: {
            const auto found = device.inputs.find(row);
            if (found == device.inputs.end()) return std::nullopt;
            return inputValue(device, column, found->second);
        }
        case Column::OutputState:
        case Column::OutputName:
        case Column::OutputLock: {
            const auto found = device.outputs.find(row);
            if (found == device.outputs.end()) return std::nullopt;
            return outputValue(column, found->second);
        }
    }
    return std::nullopt;
}

// The order of the insertions below does not matter, because the map sorts by identifier.
MibView buildMibView(const Device& device, std::uint32_t uptimeTicks, std::optional<std::uint32_t> extraRow) {
    MibView view;
    view[mib::sysDescr()] = SnmpValue::octets("Ostrel " + std::string(familyName(device.family)) + " model " +
                                              std::to_string(device.model) + ", firmware " + device.firmware);
    // The object identifier is the family root itself, so a client can tell the family from this
    // one value.
    view[mib::sysObjectId()] = SnmpValue::objectIdentifier(mib::familyRoot(device.family));
    view[mib::sysUpTime()] = SnmpValue::timeTicks(uptimeTicks);
    view[mib::sysName()] = SnmpValue::octets(device.name);
    if (const auto mac = mib::macObject(device.family)) view[*mac] = SnmpValue::octets(device.mac);

    for (const Column column : {Column::SensorName, Column::SensorState, Column::SensorValue, Column::SensorId,
                                Column::SensorUnit, Column::SensorMin, Column::SensorMax}) {
        addColumn(view, device, column, device.sensors, extraRow);
    }
    // On Vessik these two loops add nothing, since columnOid has no place for an input or output
    // column.
    for (const Column column : {Column::InputState, Column::InputName, Column::InputAlarm}) {
        addColumn(view, device, column, device.inputs, extraRow);
    }
    for (const Column column : {Column::OutputState, Column::OutputName, Column::OutputLock}) {
        addColumn(view, device, column, device.outputs, extraRow);
    }
    return view;
}

// Auto counts as normal. A value outside the enumeration falls through to 0, the same code as an
// invalid reading.
std::int64_t snmpSensorState(SensorState state) {
    switch (state) {
        case SensorState::Invalid:
            return 0;
        case SensorState::Auto:
        case SensorState::Normal:
            return 1;
        case SensorState::OutOfRangeLow:
            return 2;
        case SensorState::OutOfRangeHigh:
            return 3;
        case SensorState::AlarmLow:
            return 4;
        case SensorState::AlarmHigh:
            return 5;
    }
    return 0;
}

// The codes cannot be compared across families: 1 means alarm when off on Halcyr but no alarm on
// Tarvos.
std::int64_t snmpInputAlarm(Family family, InputAlarm alarm) {
    // Halcyr: 2 alarm when on, 1 alarm when off, 0 none. Tarvos: 2 when on, 0 when off, 1 none.
    switch (alarm) {
        case InputAlarm::WhenOn:
            return 2;
        case InputAlarm::WhenOff:
            return family == Family::Tarvos ? 0 : 1;
        case InputAlarm::None:
            break;
    }
    return family == Family::Tarvos ? 1 : 0;
}

// A unit code not listed here is reported as 0, just like a sensor without a unit.
std::int64_t vessikUnitCode(int unitCode) {
    // Vessik devices number their units from 1: Celsius, Fahrenheit, Kelvin, percent; 0 is none.
    switch (unitCode) {
        case unit::kCelsius:
            return 1;
        case unit::kFahrenheit:
            return 2;
        case unit::kKelvin:
            return 3;
        case unit::kPercent:
            return 4;
        default:
            return 0;
    }
}

// Rounds to the nearest tenth, halves away from zero: 21.46 gives 215 and -2.25 gives -23. The
// value must be finite and fit 64 bits after scaling, or the result of llround is unspecified.
std::int64_t tenths(double value) { return std::llround(value * 10.0); }

}  // namespace devsim
