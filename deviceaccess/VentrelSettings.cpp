// Reading Ventrel's settings file (VentrelSettings.h).
#include "deviceaccess/VentrelSettings.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/ini/PrivateProfile.h"
#include "platform/runtime/App.h"

namespace ventrel {

std::string ventrelSettingsFile() { return platform::App::Path() + "/Ventrel.ini"; }

std::string qvxml_manager_community() {
    char value[256] = "";
    GetPrivateProfileStringA("XmlEngine", "ManagerCommunity", "", value, sizeof value, ventrelSettingsFile().c_str());
    return value[0] != '\0' ? value : "public";
}

int qvxml_exchange_seconds() {
    constexpr int kDefault = 30;
    const UINT seconds = GetPrivateProfileIntA("XmlEngine", "ExchangeSeconds", kDefault, ventrelSettingsFile().c_str());
    return seconds >= 1 && seconds <= 3600 ? static_cast<int>(seconds) : kDefault;
}

int qvpld_max_log_bytes() {
    constexpr long long kDefault = 64LL * 1024 * 1024;
    char value[32] = "";
    GetPrivateProfileStringA("DeviceLog", "MaxLogBytes", "", value, sizeof value, ventrelSettingsFile().c_str());
    char* end = nullptr;
    errno = 0;
    const long long bytes = std::strtoll(value, &end, 10);
    // Below one piece nothing could be read; above 2 GiB the interface's lengths overflow.
    if (end == value || *end != '\0' || errno != 0 || bytes < 1024 || bytes > 0x7FFFFFFE) return static_cast<int>(kDefault);
    return static_cast<int>(bytes);
}

int qvpld_download_seconds() {
    constexpr UINT kLongest = 86400;
    const UINT seconds = GetPrivateProfileIntA("DeviceLog", "DownloadSeconds", 0, ventrelSettingsFile().c_str());
    // A larger setting asks for a looser bound, never for none.
    return static_cast<int>(std::min(seconds, kLongest));
}

}  // namespace ventrel
