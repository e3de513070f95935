// Look-ups in the table of found devices, for the search (a device that answers twice is listed
// once) and the setup (which device a setup record names).
#include "lansetup/DeviceTable.h"

#include <cctype>
#include <cstring>

namespace lorvik {
namespace {

constexpr std::size_t kMacTextLength = 17;

char normalised(char c) {
    if (c == '-') return ':';
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

}  // namespace

bool sameMacText(const char* a, const char* b) {
    for (std::size_t i = 0; i < kMacTextLength; ++i) {
        if (normalised(a[i]) != normalised(b[i])) return false;
        if (a[i] == '\0') return true;
    }
    return true;  // 17 characters matched; anything after is not part of a MAC text
}

void DeviceTable::clearRecords() {
    records.fill(qvudps_module{});
    macs.fill(MacBytes{});
}

int DeviceTable::qvudps_mac_known(const std::uint8_t* reply) const {
    char text[sizeof(qvudps_module::mac)] = "";
    qvudps_bytes_to_text(reply, text, sizeof text, 6);
    return qvudps_find_mac(text);
}

int DeviceTable::qvudps_find_mac(const char* mac) const {
    if (mac == nullptr) return -1;
    const int found = count.load();
    for (int i = 0; i < found && i < MAX_MODULES; ++i)
        if (sameMacText(records[static_cast<std::size_t>(i)].mac, mac)) return i;
    return -1;
}

}  // namespace lorvik
