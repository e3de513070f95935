// The reader of the computer's network interface table (GetIfTable, platform/net/IpHelper.h),
// used by the network status panel (frmStatus.h) for its list of interfaces and its speeds.
//
// Every get of Interfaces reads the table anew into a fresh collection; BytesReceived and
// BytesSent report the byte totals over all interfaces of the latest read (0 before the first
// and after a read that failed). The totals are summed from the interfaces' 64-bit counters, so
// they neither wrap at 4 GiB nor stop counting at 2 GiB.
#pragma once

#include <cstdint>
#include <memory>

#include "mainwindow/CInterfaces.h"

namespace lantrix {

class CIpHelper {
public:
    CIpHelper();

    void setInterfaces(std::shared_ptr<CInterfaces> interfaces) { interfaces_ = std::move(interfaces); }
    std::shared_ptr<CInterfaces> Interfaces();

    double BytesReceived() const { return static_cast<double>(received_); }
    double BytesSent() const { return static_cast<double>(sent_); }

    // The same totals, exact.
    std::uint64_t TotalReceived() const { return received_; }
    std::uint64_t TotalSent() const { return sent_; }

private:
    void ReadInterfaceTable();
    void readTotals(std::uint64_t rowsReceived, std::uint64_t rowsSent);

    std::shared_ptr<CInterfaces> interfaces_;
    std::uint64_t received_ = 0;
    std::uint64_t sent_ = 0;
};

}  // namespace lantrix
