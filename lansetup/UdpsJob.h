// One job of the discovery engine's worker: a search, a setup, or both, on one UDP socket.
//
// The socket is opened per job with the broadcast option, bound to the configured address on the
// configured port or, when that port is taken, on the next lower one (99 ports in all), and made
// non-blocking; it is closed when the job ends, also after a failure. A search broadcasts the
// query and collects replies until none has come for replyWaitMs; a setup broadcasts one signed
// setup datagram, awaits no answer, and gives the device setupSettleMs to apply it. When asked,
// a search then reads the names of the found devices of the name table over HTTP, and a setup
// writes the new name to such a device (UdpsHttpName.h). The collection of replies ends at
// searchDeadlineMs whatever still arrives (a device, or a sender of junk, that keeps sending
// would otherwise hold the search and the worker for as long as it sends). Every failure leaves
// its text in the engine's last-error record. A stop through the job's control ends its waits
// early.
#pragma once

#include "lansetup/DeviceTable.h"
#include "lansetup/UdpsJobControl.h"
#include "lansetup/Tea.h"
#include "lansetup/UdpsConfig.h"
#include "lansetup/UdpsLastError.h"

#include "deviceaccess/common/QvSockets.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace lorvik {

class UdpsJob {
public:
    UdpsJob(const UdpsConfig& config, UdpsLastError& lastError, const UdpsJobControl* control = nullptr)
        : config_(config), lastError_(lastError), control_(control) {}
    ~UdpsJob() { qvudps_close_socket(); }
    UdpsJob(const UdpsJob&) = delete;
    UdpsJob& operator=(const UdpsJob&) = delete;

    // Opens and binds the job's socket; 0 or -1.
    int qvudps_open_socket();

    // One datagram to the broadcast address and port; 0 or -1 ("Sendto failed").
    int qvudps_send_broadcast(const std::uint8_t* bytes, std::size_t length);

    // Broadcasts the search query; -1 when no valid marker is configured.
    int sendSearchQuery();

    // Clears the table and collects replies into it in arrival order, then, with `readNames`,
    // reads the names of the devices of the name table; -1 when waiting fails.
    int qvudps_receive_replies(DeviceTable& table, const qvudps_tea_key& searchKey, bool readNames = false);

    // Sends the setup datagram for the found device named by request.mac, waits for the device,
    // then, with `writeName`, writes the new name to a device of the name table; -1 when the
    // device is unknown, an address text is not valid, or the send fails.
    int qvudps_send_setup(DeviceTable& table, const qvudps_module& request, const qvudps_tea_key& searchKey,
                          const qvudps_tea_key& setupKey, bool writeName = false);

    void qvudps_close_socket();

    // The local port the socket is bound to (0 when closed).
    std::uint16_t localPort() const { return localPort_; }

    // How many datagrams the last collection took off the socket, answers or not: a test that
    // moves the clock waits for every reply its devices sent to be taken before it ends the
    // quiet time (a datagram on loopback may reach the socket after its sendto has returned).
    int datagramsTaken() const { return datagramsTaken_.load(); }

private:
    int failOpen(const char* message);
    int waitForDatagram(std::uint64_t deadline);
    int collectReplies(DeviceTable& table, const qvudps_tea_key& searchKey);
    void readDeviceNames(DeviceTable& table);
    void settle();

    const UdpsConfig& config_;
    UdpsLastError& lastError_;
    const UdpsJobControl* control_;
    qv_socket_t socket_ = INVALID_SOCKET;
    std::uint16_t localPort_ = 0;
    std::atomic<int> datagramsTaken_{0};
};

}  // namespace lorvik
