// Ventrel's own settings: "Ventrel.ini" in the program's folder.
//
// Values that the library must not carry built into its code live here, each with the default
// the devices expect. Read where they are used, so a changed file takes effect at the next use.
//
//   [XmlEngine]
//   ManagerCommunity=public   community of the trap destination qvxml_set_snmp_manager posts
//   ExchangeSeconds=30        the longest a device may take to send its whole answer once the
//                             request is sent (network steps of one second; shorter in tests);
//                             a device that trickles its answer fails with 19 "Timeout" then
//   [DeviceLog]
//   MaxLogBytes=67108864      the largest device log a qvpld_ module receives; a longer answer
//                             fails with 12 and nothing of it is handed on
//   DownloadSeconds=0         the longest a whole device-log request may take once it is sent,
//                             0 for no bound (the default): a big log from a slow device arrives
//                             whole as long as it never falls silent for 10 s; a request that
//                             takes longer fails with 19 "Timeout"; at most a day (86400), which
//                             a larger setting gives
#pragma once

#include <string>

namespace ventrel {

// The settings file: App::Path() + "/Ventrel.ini".
std::string ventrelSettingsFile();

// [XmlEngine] ManagerCommunity, "public" when missing or empty.
std::string qvxml_manager_community();

// [XmlEngine] ExchangeSeconds: 30 when missing or outside 1 .. 3600.
int qvxml_exchange_seconds();

// [DeviceLog] MaxLogBytes: 64 MiB when missing or outside 1,024 .. 2^31 - 2.
int qvpld_max_log_bytes();

// [DeviceLog] DownloadSeconds: 0 (no bound) when missing, empty or negative; 86400 above that.
int qvpld_download_seconds();

}  // namespace ventrel
