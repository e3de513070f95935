// Starting net-snmp with a private configuration and the project's MIB files (NetSnmpSetup.h).
#include "deviceaccess/NetSnmpSetup.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <filesystem>

#include "deviceaccess/ProcessLifetime.h"
#include "platform/com/ComModule.h"

namespace ventrel {
namespace {

std::string besideThisCode(const char* name) {
    const std::string self = platform::modulePathOf(reinterpret_cast<const void*>(&defaultMibsDir));
    if (self.empty()) return {};
    return (std::filesystem::path(self).parent_path() / name).string();
}

}  // namespace

namespace {
struct NetSnmpLock {
    std::mutex mutex;
};
}  // namespace

std::mutex& netSnmpLock() { return processLifetime<NetSnmpLock>().mutex; }

std::string defaultMibsDir() { return besideThisCode("mibs"); }

std::string privateSnmpConfigDir() { return besideThisCode("snmp"); }

void startNetSnmp(const std::string& mibsDir) {
    static bool started = false;
    if (started) return;
    started = true;

    // net-snmp's own messages (MIB modules of its default list that our folder does not hold)
    // are not the library's to print.
    netsnmp_register_loghandler(NETSNMP_LOGHANDLER_NONE, LOG_DEBUG);

    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_LOAD_HOST_FILES, 1);
    // Traps come as version 1 or 2c; version 3 would only answer strangers with reports.
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_V3, 1);
    netsnmp_ds_set_int(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIB_WARNINGS, 0);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIB_ERRORS, 0);
    const std::string config = privateSnmpConfigDir();
    if (!config.empty()) {
        set_configuration_directory(config.c_str());
        set_persistent_directory(config.c_str());
    }
    // The only MIB folder; an empty setting still keeps the system's folders out.
    netsnmp_set_mib_directory(mibsDir.empty() ? config.c_str() : mibsDir.c_str());
    init_snmp("snmptrapd");
}

}  // namespace ventrel
