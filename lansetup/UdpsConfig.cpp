// Parsing of the protocol's configured values.
#include "lansetup/UdpsConfig.h"

#include "lansetup/SearchQuery.h"

#include "platform/ini/PrivateProfile.h"
#include "platform/runtime/App.h"

#include <arpa/inet.h>

#include <charconv>

namespace lorvik {
namespace {

// Turns INI text into a UdpsConfig, starting from the defaults and replacing a field only when its
// text passes a check. Settings are judged one by one, so a bad port does not discard a good
// address. parseKeyText also works on its own for key text from elsewhere.
constexpr const char* kSection = "Udps";

std::string readSetting(const std::string& file, const char* key) {
    char value[256] = "";
    // A missing key reads as empty text, which the address, port and key checks reject; longer
    // values are cut to 255 characters.
    GetPrivateProfileStringA(kSection, key, "", value, sizeof value, file.c_str());
    return value;
}

bool isAddress(const std::string& text) {
    // Accepts dotted IPv4 only, so host names are refused.
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

}  // namespace

std::string udpsSettingsFile() {
    return platform::App::Path() + "/Lorvik.ini";
}

UdpsConfig loadUdpsConfig(const std::string& iniFile) {
    UdpsConfig config;
    if (const std::string text = readSetting(iniFile, "BroadcastAddress"); isAddress(text))
        config.broadcastAddress = text;
    if (const std::string text = readSetting(iniFile, "BindAddress"); isAddress(text)) config.bindAddress = text;
    const std::string portText = readSetting(iniFile, "Port");
    unsigned port = 0;
    const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // The whole text must be consumed: "99x" stops early and is refused, as are 0 and 65536.
    if (error == std::errc() && end == portText.data() + portText.size() && port >= 1 && port <= 65535)
        config.port = static_cast<std::uint16_t>(port);
    TeaKeyWords words{};
    if (parseKeyText(readSetting(iniFile, "SearchKey"), words)) config.searchKey = words;
    if (const std::string marker = readSetting(iniFile, "QueryMarker"); validQueryMarker(marker))
        config.queryMarker = marker;
    return config;
}

bool parseKeyText(std::string_view text, TeaKeyWords& words) {
    TeaKeyWords parsed{};
    int digits = 0;
    for (const char c : text) {
        if (c == ' ' || c == '\t') continue;
        int value;
        if (c >= '0' && c <= '9')
            value = c - '0';
        else if (c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            value = c - 'A' + 10;
        else
            return false;
        if (digits == 32) return false;
        // Eight digits fill a word: digits 0 to 7 go to word 0, digit 8 starts word 1.
        auto& word = parsed[static_cast<std::size_t>(digits / 8)];
        word = (word << 4) | static_cast<std::uint32_t>(value);
        ++digits;
    }
    if (digits != 32) return false;
    // Assigned only after all 32 digits parsed, so a failure leaves the caller's words untouched.
    words = parsed;
    return true;
}

}  // namespace lorvik
