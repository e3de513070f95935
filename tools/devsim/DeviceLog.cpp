// The simulated device's log (DeviceLog.h).
#include "tools/devsim/DeviceLog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "tools/devsim/DeviceState.h"

namespace devsim {
namespace {

// Turns a device's present readings into timed log records and serves the stored log over its
// download and delete paths. A round builds up to three records, one for each kind of row, and
// passes them through one gate that drops empty ones and keeps the log bounded. Both encoders walk
// the same records oldest first, so the binary and the text form list the same data. A download
// stores how many records it covered, and a later delete relies on that count, which has to be
// kept right whenever records leave the front.
constexpr std::size_t kMaxValues = 255;
// A device's memory holds so many records; the oldest go first (a demo that drifts for days).
constexpr std::size_t kMaxRecords = 100000;
constexpr std::uint16_t kOutputIdOffset = 150;

// Rounds to the nearest tenth and clamps before the cast, because converting an out-of-range
// double to an integer is undefined. So 21.57 becomes 216, while 4000.0 would be 40000 and is
// stored as 32767.
std::int16_t tenths(double value) {
    const double scaled = std::round(value * 10.0);
    return static_cast<std::int16_t>(std::clamp(scaled, -32768.0, 32767.0));
}

void add(DeviceLog& log, LogRecord record) {
    if (record.values.empty()) return;
    if (record.values.size() > kMaxValues) record.values.resize(kMaxValues);
    if (log.records.size() >= kMaxRecords) {
        log.records.pop_front();
        // The dropped record was the oldest, so it was among the served ones if there were any;
        // without this, the next /spilog.del would also remove a record that no download had
        // covered.
        if (log.served > 0) --log.served;
    }
    log.records.push_back(std::move(record));
}

void putLittle(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

void appendLogRound(Device& device, std::int32_t time) {
    LogRecord sensors{0, time, kLogKindSensors, {}};
    for (const auto& [row, sensor] : device.sensors) {
        if (sensor.state == SensorState::Invalid) continue;
        const SensorState state = effectiveState(sensor);
        // The forced out-of-range states are logged with their value but leave the record type at
        // 0.
        if (state == SensorState::AlarmLow || state == SensorState::AlarmHigh) sensors.type = 1;
        sensors.values.emplace_back(static_cast<std::uint16_t>(sensor.id), tenths(sensor.value));
    }
    LogRecord inputs{0, time, kLogKindInputs, {}};
    for (const auto& [row, input] : device.inputs) {
        if (inputInAlarm(input)) inputs.type = 1;
        inputs.values.emplace_back(static_cast<std::uint16_t>(row), static_cast<std::int16_t>(input.on ? 1 : 0));
    }
    LogRecord outputs{0, time, kLogKindOutputs, {}};
    for (const auto& [row, output] : device.outputs)
        outputs.values.emplace_back(static_cast<std::uint16_t>(row + kOutputIdOffset),
                                    static_cast<std::int16_t>(output.on ? 1 : 0));
    add(device.log, std::move(sensors));
    add(device.log, std::move(inputs));
    add(device.log, std::move(outputs));
}

std::string logBinary(const DeviceLog& log) {
    std::string out;
    for (const LogRecord& record : log.records) {
        putLittle(out, static_cast<std::uint32_t>(8 + 4 * record.values.size()), 1);
        putLittle(out, record.type, 1);
        putLittle(out, static_cast<std::uint32_t>(record.time), 4);
        putLittle(out, record.kind, 1);
        putLittle(out, static_cast<std::uint32_t>(record.values.size()), 1);
        for (const auto& [id, value] : record.values) {
            putLittle(out, id, 2);
            // Going through uint16 keeps the two's complement bits: -0.5 degrees is stored as -5,
            // which is 0xFFFB and goes out as FB FF.
            putLittle(out, static_cast<std::uint16_t>(value), 2);
        }
    }
    return out;
}

std::string logText(const DeviceLog& log) {
    std::string out;
    for (const LogRecord& record : log.records) {
        const std::time_t time = record.time;
        std::tm local{};
        // This stamp stays in the line when the time cannot be converted.
        char stamp[32] = "0000/00/00;00:00:00";
        if (localtime_r(&time, &local) != nullptr) std::strftime(stamp, sizeof stamp, "%Y/%m/%d;%H:%M:%S", &local);
        out += std::string(stamp) + ";" + std::to_string(record.type) + ";" + std::to_string(record.kind) + ";" +
               std::to_string(record.values.size()) + ";";
        for (const auto& [id, value] : record.values) out += std::to_string(id) + ";" + std::to_string(value) + ";";
        out += "\r\n";
    }
    return out;
}

bool isLogPath(const std::string& path) {
    return path == "/spilog.bin" || path == "/spilog.txt" || path == "/spilog.del" || path == "/spilog.delall";
}

std::string serveLogPath(Device& device, const std::string& path) {
    DeviceLog& log = device.log;
    if (path == "/spilog.bin" || path == "/spilog.txt") {
        log.served = log.records.size();
        return path == "/spilog.bin" ? logBinary(log) : logText(log);
    }
    if (path == "/spilog.del") {
        // Records added since the download sit behind the served ones and survive.
        log.records.erase(log.records.begin(),
                          log.records.begin() + static_cast<std::ptrdiff_t>(std::min(log.served, log.records.size())));
    } else {
        // Every path other than the three above ends here and empties the log, so callers must
        // check isLogPath first.
        log.records.clear();
    }
    log.served = 0;
    return "OK\r\n";
}

}  // namespace devsim
