// The simulated devices' side of the UDP setup protocol on loopback.
//
// Every device has a socket on its own address and the protocol port, and one more socket on
// 127.255.255.255 hears the broadcasts. A search query with the configured marker is answered by
// every device, in the order of the device list, from the device's own address to the sender.
// A setup datagram whose MAC names a device and whose check value verifies with the key changes
// what that device reports of itself (mask, gateway, filter, flags, port, name) and is announced
// on standard output as "devsim setup device N ...". A setup that asks for another address moves
// the device there when it can (an address inside 127.0.0.0/8 that no other device has, where
// its sockets can be bound): its UDP socket here, its SNMP and web sockets through `move`; when
// it cannot, the device keeps its address and the line says "(address kept)". A device with the
// fault udp-drop-setup drops its setups unheard ("devsim setup device N dropped"). What a setup
// gives a device beside its address and name is the device's networkSetup, which the server
// reports from the start when the device comes with one; `taken` hears of every setup taken.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tools/devsim/DeviceState.h"
#include "tools/devsim/EventLoop.h"
#include "tools/devsim/Sockets.h"
#include "tools/devsim/UdpSetupProtocol.h"

namespace devsim {

class UdpSetupServer {
public:
    // Moves device `index`'s other sockets to `address` and makes it the device's address; false
    // (and nothing changed) when it cannot.
    using MoveDevice = std::function<bool(std::size_t index, const std::string& address)>;

    UdpSetupServer(EventLoop& loop, std::vector<Device>& devices, std::vector<std::uint16_t> tcpPorts,
                   UdpProtocolSettings settings, std::FILE* out, MoveDevice move = {},
                   std::function<void()> taken = {});
    ~UdpSetupServer();
    UdpSetupServer(const UdpSetupServer&) = delete;
    UdpSetupServer& operator=(const UdpSetupServer&) = delete;

    // Binds the sockets (port 0: a free one); throws SocketError.
    void open();
    std::uint16_t port() const { return settings_.port; }

private:
    void onReadable(int fd);
    void answerSearch(const sockaddr_in& asker);
    // True when the sockets changed (a device moved): the caller stops reading its socket.
    bool takeSetup(std::span<const std::uint8_t> datagram);
    bool moveTo(std::size_t device, const std::string& address);
    UdpIdentity identityOf(std::size_t device) const;

    EventLoop& loop_;
    std::vector<Device>& devices_;
    UdpProtocolSettings settings_;
    std::FILE* out_;
    MoveDevice move_;
    std::function<void()> taken_;
    std::vector<UdpIdentity> reported_;  // what each device reports, changed by setups
    std::vector<UniqueFd> deviceSockets_;
    UniqueFd broadcastSocket_;
};

}  // namespace devsim
