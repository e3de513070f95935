// Reading Nerith's settings file (NerithSettings.h).
#include "httpclient/NerithSettings.h"

#include "platform/ini/PrivateProfile.h"
#include "platform/runtime/App.h"

namespace nerith {

std::string nerithSettingsFile() { return platform::App::Path() + "/Nerith.ini"; }

std::int64_t maxStringBody() {
    const UINT bytes = GetPrivateProfileIntA("BQsock", "MaxStringBody", 0, nerithSettingsFile().c_str());
    // The default of 0 passed above lands here too, so a missing key and a value like 1000 both
    // give 64 MiB, not the nearest bound.
    if (bytes < 1024 || bytes > 0x7FFFFFFFu) return kDefaultMaxStringBody;
    return bytes;
}

}  // namespace nerith
