// The display record of one device and the enumerations that cross the hwDevice interface.
//
// The host (the main window's device canvas) reads a control's record with `Values`, fills it
// from its device model and hands it back with `ValueSet`; the record travels inside a Variant
// as a record named "BorvaneHwDevices.hwdHalcyr", so the program and the library recognise it by
// that name. Both sides include this header. Fields are in declaration order of the type
// library; fields marked "carried" are kept and handed back but never read by the control.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dravik {

// The value that marks a sensor, input or output without a valid reading.
inline constexpr double kNoReading = -999.9;

enum pTypeUnits : std::int32_t {
    Celsius = 0,
    Fahrenheit = 1,
    Kelvin = 2,
    Percent = 3,
    Volt = 4,
    Miliamper = 5,
    Nounit = 6,
    Pulse = 7,
    Switch = 8,
    DewPoint = 9,
    Pressure = 11,  // there is no 10
};

// Which value of an input or output is its alarm state.
enum pTypeAlarms : std::int32_t {
    NoAlarm = 0,
    AlarmOff = 1,  // the value 0 is the alarm
    AlarmOn = 2,   // the value 1 is the alarm
};

enum pHwDevType : std::int32_t {
    hwHalcyr = 1,
    hwTarvos = 2,
    hwVessik = 3,
};

// One analog sensor.
struct hwdSensors {
    std::string ID;         // carried
    std::string BorvaneID;  // carried
    std::string Name;
    double Value = 0;  // kNoReading: no valid reading
    pTypeUnits UnitID = Celsius;
    double Max = 0;  // a value above it is a high alarm
    double Min = 0;  // a value below it is a low alarm
    double Hysteresis = 0;  // carried
    std::int16_t OIDpos = 0;  // carried

    friend bool operator==(const hwdSensors&, const hwdSensors&) = default;
};

// One binary input: Value 1 on, 0 off, kNoReading no reading.
struct hwdInputs {
    std::string ID;
    std::string BorvaneID;
    std::string Name;
    double Value = 0;
    pTypeUnits UnitID = Celsius;  // Pulse adds " (s)" to the caption
    pTypeAlarms AlarmOnIN = NoAlarm;
    std::int16_t OIDpos = 0;

    friend bool operator==(const hwdInputs&, const hwdInputs&) = default;
};

// One relay output: the fields of an input, then Lock (locked against switching by the operator).
struct hwdOutputs {
    std::string ID;
    std::string BorvaneID;
    std::string Name;
    double Value = 0;
    pTypeUnits UnitID = Celsius;  // carried
    pTypeAlarms AlarmOnIN = NoAlarm;
    std::int16_t OIDpos = 0;
    bool Lock = false;

    friend bool operator==(const hwdOutputs&, const hwdOutputs&) = default;
};

// The display record of one device; item i of a list is shown at position i of its arm.
struct hwdHalcyr {
    static constexpr std::string_view recordName = "BorvaneHwDevices.hwdHalcyr";

    std::string DeviceIP;  // carried
    std::string Mac;       // carried
    std::string DeviceName;
    std::vector<hwdSensors> Sensors;
    std::vector<hwdInputs> Inputs;
    std::vector<hwdOutputs> Outputs;

    friend bool operator==(const hwdHalcyr&, const hwdHalcyr&) = default;
};

}  // namespace dravik
