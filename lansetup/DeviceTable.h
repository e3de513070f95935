// The table of devices found by the latest search: MAX_MODULES records in reply order, the six
// MAC bytes of each reply beside its record (a setup datagram takes them from there), and the
// count. The search worker writes it; callers read it between searches.
#pragma once

#include "lansetup/DeviceReply.h"
#include "lansetup/QvUdps.h"

#include <array>
#include <atomic>

namespace lorvik {

struct DeviceTable {
    std::array<qvudps_module, MAX_MODULES> records{};
    std::array<MacBytes, MAX_MODULES> macs{};
    std::atomic<int> count{0};

    // Zeroes all records and MAC bytes (the count is the engine's to reset).
    void clearRecords();

    // Index of the found device whose MAC text equals that of the reply's bytes 0-5, or -1.
    int qvudps_mac_known(const std::uint8_t* reply) const;

    // Index of the found device with this MAC text, or -1. Compared as MAC texts are everywhere:
    // hexadecimal digits in either case, ":" and "-" alike; `mac` is read at most 17 characters.
    int qvudps_find_mac(const char* mac) const;
};

// The same MAC, written with either case and either separator.
bool sameMacText(const char* a, const char* b);

}  // namespace lorvik
