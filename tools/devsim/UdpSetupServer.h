// The simulated devices' side of the UDP setup protocol on loopback.
//
// Every device has a socket on its own address and the protocol port, and one more socket on
// 127.255.255.255 hears the broadcasts. A search query with the configured marker is answered by
// every device, in the order of the device list, from the device's own address to the sender.
// A setup datagram whose MAC names a device and whose check value verifies with the key changes
// what that device reports of itself (mask, gateway, filter, flags, port, name) and is announced
// on standard output as "devsim setup device N ...". The device keeps its address: its SNMP and
// web sockets stay where they are, and the line says so when a setup asked for another one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "tools/devsim/DeviceState.h"
#include "tools/devsim/EventLoop.h"
#include "tools/devsim/Sockets.h"
#include "tools/devsim/UdpSetupProtocol.h"

namespace devsim {

class UdpSetupServer {
public:
    UdpSetupServer(EventLoop& loop, std::vector<Device>& devices, std::vector<std::uint16_t> tcpPorts,
                   UdpProtocolSettings settings, std::FILE* out);
    ~UdpSetupServer();
    UdpSetupServer(const UdpSetupServer&) = delete;
    UdpSetupServer& operator=(const UdpSetupServer&) = delete;

    // Binds the sockets (port 0: a free one); throws SocketError.
    void open();
    std::uint16_t port() const { return settings_.port; }

private:
    void onReadable(int fd);
    void answerSearch(const sockaddr_in& asker);
    void takeSetup(std::span<const std::uint8_t> datagram);
    UdpIdentity identityOf(std::size_t device) const;

    EventLoop& loop_;
    std::vector<Device>& devices_;
    UdpProtocolSettings settings_;
    std::FILE* out_;
    std::vector<UdpIdentity> reported_;  // what each device reports, changed by setups
    std::vector<UniqueFd> deviceSockets_;
    UniqueFd broadcastSocket_;
};

}  // namespace devsim
