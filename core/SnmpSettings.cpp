// The SNMP control's settings in section DEF (SnmpSettings.h).
#include "core/SnmpSettings.h"

#include <algorithm>
#include <cctype>

#include "core/modINI.h"
#include "platform/controls/SnmpC.h"
#include "platform/runtime/App.h"

namespace lantrix {
namespace {

// Reads three texts of the settings file into a DefinicoesSNMP and hands the result to the SNMP
// control; the version and port texts go through trimmedLower first, so blanks around them and
// letter case do not matter, while the community is taken exactly as GetSetting returns it.
std::string trimmedLower(std::string text) {
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blank));
    text.erase(std::find_if_not(text.rbegin(), text.rend(), blank).base(), text.end());
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

DefinicoesSNMP LerDefinicoesSNMP() {
    const std::string program = platform::App::EXEName();
    DefinicoesSNMP settings;
    settings.community = GetSetting(program, "DEF", "SNMPcommunity", "public");

    const std::string version = trimmedLower(GetSetting(program, "DEF", "SNMPversion", "1"));
    settings.version2c = version == "2c" || version == "2" || version == "v2c";

    const std::string port = trimmedLower(GetSetting(program, "DEF", "SNMPtrapPort", "162"));
    // At most five digits keep the number at 99999 or less, so std::stoi cannot overflow. The
    // range test then turns away 0 and 65536 to 99999, which leaves the struct's default in place;
    // "00162" passes as 162.
    if (!port.empty() && port.size() <= 5 && std::all_of(port.begin(), port.end(), ::isdigit)) {
        const int value = std::stoi(port);
        if (value >= 1 && value <= 65535) settings.trapPort = static_cast<std::uint16_t>(value);
    }
    return settings;
}

void AplicarDefinicoesSNMP(platform::SnmpC& control) {
    const DefinicoesSNMP settings = LerDefinicoesSNMP();
    control.setCommunity(settings.community);
    control.setVersion(settings.version2c ? platform::SnmpC::snmpVersion2c : platform::SnmpC::snmpVersion1);
    control.setTrapPort(settings.trapPort);
}

}  // namespace lantrix
