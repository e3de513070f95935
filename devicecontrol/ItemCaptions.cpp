// Caption texts of the device control (see ItemCaptions.h).
#include "devicecontrol/ItemCaptions.h"

#include <algorithm>

#include "platform/runtime/Conversions.h"
#include "platform/text/CodePage.h"

namespace dravik {
namespace {

// The runtime's Trim: spaces only.
std::string_view trimSpaces(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// `text` when it has at most `limit` characters, else its first `keep` characters and ".".
std::string cutWithDot(std::string_view text, std::size_t limit, std::size_t keep) {
    // Every new value reloads every caption: most names are short or plain ASCII, which need
    // no conversion to count (a text has no more characters than bytes).
    if (text.size() <= limit) return std::string(text);
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(text.substr(0, keep)) + ".";
    const std::u16string units = platform::utf8ToUtf16(text);
    if (units.size() <= limit) return std::string(text);
    return platform::utf16ToUtf8(std::u16string_view(units).substr(0, keep)) + ".";
}

// The caption of a two-state item: " - ON" / " - OFF" after a name, " (s)" for pulse inputs.
std::string switchCaption(std::string_view name, double value, bool pulse) {
    std::string caption = itemNamePart(name);
    if (value != 1 && value != 0) return caption;
    if (!caption.empty()) caption += value == 1 ? " - ON" : " - OFF";
    if (pulse) caption += " (s)";
    return caption;
}

}  // namespace

std::string UnitText(std::string_view unitCode) {
    // The degree sign is U+00B0 in both temperature units.
    if (unitCode == "0") return "\u00B0C";
    if (unitCode == "1") return "\u00B0F";
    if (unitCode == "2") return "K";
    if (unitCode == "3") return "%RH";
    if (unitCode == "4") return "V";
    if (unitCode == "5") return "mA";
    if (unitCode == "7") return "s";
    if (unitCode == "9") return "DP C";
    if (unitCode == "11") return "kPa";
    return {};
}

std::string deviceNameCaption(std::string_view deviceName) {
    return cutWithDot(trimSpaces(deviceName), 23, 22);
}

std::string itemNamePart(std::string_view name) {
    return cutWithDot(trimSpaces(name), 10, 10);
}

std::string sensorCaption(const hwdSensors& sensor) {
    std::string caption = itemNamePart(sensor.Name);
    if (!caption.empty()) caption += "  ";
    std::string value = platform::CStr(sensor.Value);
    if (!value.starts_with('+') && !value.starts_with('-')) value.insert(0, "+");
    caption += value + " " + UnitText(std::to_string(sensor.UnitID));
    if (sensor.UnitID == Volt || sensor.UnitID == Miliamper) caption += " ";
    return caption;
}

std::string inputCaption(const hwdInputs& input) {
    return switchCaption(input.Name, input.Value, input.UnitID == Pulse);
}

std::string outputCaption(const hwdOutputs& output) {
    return switchCaption(output.Name, output.Value, false);
}

}  // namespace dravik
