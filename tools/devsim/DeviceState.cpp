// Names and rules of the device state (DeviceState.h).
#include "tools/devsim/DeviceState.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace devsim {
namespace {

// Holds the name tables and the small rules that the rest of the simulator uses to read and judge
// a device's state. Each table pairs a value with its text and serves both directions: one
// template finds the value for a name, ignoring letter case, the other finds the text for a value.
// The public name functions only choose the table. The rest are pure functions without shared
// state, which derive a condition, a default or a normal form from their arguments alone.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Scans the table in order and returns the first match; an unknown name gives an empty optional,
// so the caller decides how to report it.
template <typename T, std::size_t N>
std::optional<T> lookup(const std::array<std::pair<T, std::string_view>, N>& table, std::string_view name) {
    for (const auto& [value, text] : table) {
        if (equalsIgnoringCase(text, name)) return value;
    }
    return std::nullopt;
}

// A value missing from the table yields "?" rather than an error, so a new enumerator or unit code
// needs its table entry too. The view points to a string literal and stays valid for the whole
// run.
template <typename T, std::size_t N>
std::string_view nameOf(const std::array<std::pair<T, std::string_view>, N>& table, T value) {
    for (const auto& [entry, text] : table) {
        if (entry == value) return text;
    }
    return "?";
}

constexpr std::array kFamilies{
    std::pair{Family::Halcyr, std::string_view("Halcyr")},
    std::pair{Family::Tarvos, std::string_view("Tarvos")},
    std::pair{Family::Vessik, std::string_view("Vessik")},
};

constexpr std::array kUnits{
    std::pair{unit::kCelsius, std::string_view("celsius")},
    std::pair{unit::kFahrenheit, std::string_view("fahrenheit")},
    std::pair{unit::kKelvin, std::string_view("kelvin")},
    std::pair{unit::kPercent, std::string_view("percent")},
    std::pair{unit::kVolt, std::string_view("volt")},
    std::pair{unit::kMilliampere, std::string_view("milliampere")},
    std::pair{unit::kNoUnit, std::string_view("nounit")},
    std::pair{unit::kPulse, std::string_view("pulse")},
    std::pair{unit::kSwitch, std::string_view("switch")},
    std::pair{unit::kDewPoint, std::string_view("dewpoint")},
    std::pair{unit::kPressure, std::string_view("pressure")},
};

constexpr std::array kSensorStates{
    std::pair{SensorState::Auto, std::string_view("auto")},
    std::pair{SensorState::Invalid, std::string_view("invalid")},
    std::pair{SensorState::Normal, std::string_view("normal")},
    std::pair{SensorState::OutOfRangeLow, std::string_view("out-of-range-low")},
    std::pair{SensorState::OutOfRangeHigh, std::string_view("out-of-range-high")},
    std::pair{SensorState::AlarmLow, std::string_view("alarm-low")},
    std::pair{SensorState::AlarmHigh, std::string_view("alarm-high")},
};

constexpr std::array kInputAlarms{
    std::pair{InputAlarm::None, std::string_view("none")},
    std::pair{InputAlarm::WhenOn, std::string_view("when-on")},
    std::pair{InputAlarm::WhenOff, std::string_view("when-off")},
};

}  // namespace

std::string_view familyName(Family family) { return nameOf(kFamilies, family); }
std::optional<Family> familyFromName(std::string_view name) { return lookup(kFamilies, name); }

// Has to agree with defaultModel: the codes 2, 33 and 10 returned there map back to the family
// they were chosen for.
Family familyOfModel(int model) {
    if (model == 2 || model == 15) return Family::Tarvos;
    if (model == 33 || model == 52) return Family::Vessik;
    return Family::Halcyr;
}

int defaultModel(Family family) {
    switch (family) {
        case Family::Tarvos:
            return 2;    // "Tarvos"
        case Family::Vessik:
            return 33;   // "Zerak-Vessik"
        case Family::Halcyr:
            break;
    }
    return 10;  // "Halcyr 6934"
}

// The range check covers 0 to 11, and the gap at 10 has to be excluded by hand.
bool isUnitCode(int code) { return code >= unit::kCelsius && code <= unit::kPressure && code != 10; }
std::optional<int> unitFromName(std::string_view name) { return lookup(kUnits, name); }
std::string_view unitName(int code) { return nameOf(kUnits, code); }

std::string_view sensorStateName(SensorState state) { return nameOf(kSensorStates, state); }
std::optional<SensorState> sensorStateFromName(std::string_view name) { return lookup(kSensorStates, name); }

std::string_view inputAlarmName(InputAlarm alarm) { return nameOf(kInputAlarms, alarm); }
std::optional<InputAlarm> inputAlarmFromName(std::string_view name) { return lookup(kInputAlarms, name); }

// A state other than Auto wins over the value, which lets a command force an alarm whatever the
// reading is. The limits themselves count as normal: with min 10 and max 30, a value of 30 is
// Normal and 30.1 is AlarmHigh. The lower limit is tested first, so it decides when min is larger
// than max.
SensorState effectiveState(const Sensor& sensor) {
    if (sensor.state != SensorState::Auto) return sensor.state;
    if (sensor.value < sensor.min) return SensorState::AlarmLow;
    if (sensor.value > sensor.max) return SensorState::AlarmHigh;
    return SensorState::Normal;
}

// An input whose alarm is None matches neither half and is never in alarm.
bool inputInAlarm(const Input& input) {
    return (input.alarm == InputAlarm::WhenOn && input.on) || (input.alarm == InputAlarm::WhenOff && !input.on);
}

std::optional<std::string> normalizeMac(std::string_view text) {
    // Six pairs of hex digits with five separators: 17 characters.
    if (text.size() != 17) return std::nullopt;
    std::string mac;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Separators stand at positions 2, 5, 8, 11 and 14, which are those with remainder 2. Each
        // is checked by itself, so mixed ":" and "-" pass, and each is written as ":". For
        // example, "0a-1b-2c-3d-4e-5f" becomes "0A:1B:2C:3D:4E:5F".
        if (i % 3 == 2) {
            if (c != ':' && c != '-') return std::nullopt;
            mac += ':';
        } else {
            // The cast to unsigned char is required, since the character functions are undefined
            // for negative char values.
            if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
            mac += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return mac;
}

std::string defaultXmlVersion(Family family) {
    // The newer document layout of each family: Halcyr "2.34", Tarvos "2.0"; Vessik documents
    // always use it.
    switch (family) {
        case Family::Tarvos:
            return "2.0";
        case Family::Vessik:
            return "1.00";
        case Family::Halcyr:
            break;
    }
    return "2.34";
}

}  // namespace devsim
