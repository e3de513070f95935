// A simulated device's log: timed records of its sensors, binary inputs and binary outputs, as
// the devices keep them and serve them over HTTP:
//
//   GET /spilog.bin      the records in their binary form
//   GET /spilog.txt      the same records as CSV lines (the host's local time)
//   GET /spilog.del      deletes the records that the last download served
//   GET /spilog.delall   deletes every record
//
// Each drift step and each "log DEVICE add" adds one round: a record of the sensors (kind 0), one
// of the inputs (kind 3) and one of the outputs (kind 4), each an alarm record (type 1) when one
// of its items is in alarm. Sensor values are tenths of the unit, inputs and outputs 0 or 1; ids
// are the sensor's id, the input's row and the output's row + 150.
//
// Binary record, little-endian: uint8 length (8 + 4 * count), uint8 type, int32 time (Unix
// seconds), uint8 kind, uint8 count, then per value uint16 id and int16 value. CSV line: the
// fields each followed by ";", then CR LF: yyyy/mm/dd;hh:mm:ss;type;kind;count;id;value;...
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace devsim {

struct Device;

struct LogRecord {
    std::uint8_t type = 0;
    std::int32_t time = 0;
    std::uint8_t kind = 0;
    std::vector<std::pair<std::uint16_t, std::int16_t>> values;  // at most 255
};

struct DeviceLog {
    std::deque<LogRecord> records;  // the oldest go beyond 100,000
    std::size_t served = 0;  // records the last download served: what /spilog.del deletes
};

constexpr std::uint8_t kLogKindSensors = 0;
constexpr std::uint8_t kLogKindInputs = 3;
constexpr std::uint8_t kLogKindOutputs = 4;

// One round of records of the device's present state at `time` (a group without items adds none).
void appendLogRound(Device& device, std::int32_t time);

std::string logBinary(const DeviceLog& log);
std::string logText(const DeviceLog& log);

bool isLogPath(const std::string& path);
// The answer body of a log path; a download marks its records served, a delete removes them.
std::string serveLogPath(Device& device, const std::string& path);

}  // namespace devsim
