// A device control model with a listener that records what it tells its host, and helpers that
// build display records, for the dravik tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devicecontrol/DeviceDisplay.h"
#include "platform/base/Clock.h"

namespace dravik::testing {

class RecordingListener : public DeviceDisplayListener {
public:
    void raiseError(const std::string& message) override { errors.push_back(message); }
    void propertyChanged(std::string_view name) override { changed.emplace_back(name); }
    void resizeControl(int width, int height) override { sizes.push_back({width, height}); }
    void displayChanged() override { ++redraws; }

    std::vector<std::string> errors;
    std::vector<std::string> changed;
    std::vector<SIZE> sizes;
    int redraws = 0;
};

inline hwdSensors sensor(std::string name, double value, pTypeUnits unit = Celsius, double min = 10, double max = 30) {
    hwdSensors s;
    s.Name = std::move(name);
    s.Value = value;
    s.UnitID = unit;
    s.Min = min;
    s.Max = max;
    return s;
}

inline hwdInputs input(std::string name, double value, pTypeAlarms mode = NoAlarm, pTypeUnits unit = Switch) {
    hwdInputs i;
    i.Name = std::move(name);
    i.Value = value;
    i.AlarmOnIN = mode;
    i.UnitID = unit;
    return i;
}

inline hwdOutputs output(std::string name, double value, bool locked = false, pTypeAlarms mode = NoAlarm) {
    hwdOutputs o;
    o.Name = std::move(name);
    o.Value = value;
    o.Lock = locked;
    o.AlarmOnIN = mode;
    return o;
}

// A control as the device canvas sets one up: a new instance with its arms stretched and the
// given counts, on a virtual clock so the blink timer runs only when the test advances it.
class DisplayFixture : public ::testing::Test {
protected:
    void SetUp() override { display.initProperties(); }

    void setCounts(std::int16_t sensors, std::int16_t inputs, std::int16_t outputs) {
        display.setNumSensors(sensors);
        display.setNumInputs(inputs);
        display.setNumOutputs(outputs);
    }

    // ValueSet with a record holding these lists.
    void show(std::vector<hwdSensors> sensors, std::vector<hwdInputs> inputs = {}, std::vector<hwdOutputs> outputs = {},
              std::string name = "Lab") {
        hwdHalcyr record = display.Values();
        record.DeviceName = std::move(name);
        if (!sensors.empty()) record.Sensors = std::move(sensors);
        if (!inputs.empty()) record.Inputs = std::move(inputs);
        if (!outputs.empty()) record.Outputs = std::move(outputs);
        display.ValueSet(record);
    }

    platform::VirtualClock clock;
    RecordingListener listener;
    DeviceDisplay display{listener};
};

}  // namespace dravik::testing
