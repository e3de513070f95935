// Reading Ventrel's settings file (VentrelSettings.h).
#include "deviceaccess/VentrelSettings.h"

#include "platform/ini/PrivateProfile.h"
#include "platform/runtime/App.h"

namespace ventrel {

std::string ventrelSettingsFile() { return platform::App::Path() + "/Ventrel.ini"; }

std::string qvxml_manager_community() {
    char value[256] = "";
    GetPrivateProfileStringA("XmlEngine", "ManagerCommunity", "", value, sizeof value, ventrelSettingsFile().c_str());
    return value[0] != '\0' ? value : "public";
}

}  // namespace ventrel
