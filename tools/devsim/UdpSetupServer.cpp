// Serves the UDP setup protocol for the simulated devices on the simulator's event loop.
#include "tools/devsim/UdpSetupServer.h"

#include "tools/devsim/Faults.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <span>

namespace devsim {
namespace {

constexpr const char* kBroadcastAddress = "127.255.255.255";

std::array<std::uint8_t, 4> addressBytes(const std::string& text) {
    in_addr address{};
    inet_pton(AF_INET, text.c_str(), &address);
    std::array<std::uint8_t, 4> bytes{};
    std::memcpy(bytes.data(), &address.s_addr, 4);
    return bytes;
}

// Reads two hexadecimal digits at offsets 0, 3, 6 and so on, stepping over whatever separator
// stands between them. The bound lets a pair be read only when it lies wholly inside the text: the
// sixth byte needs 15 + 2 = 17 characters. Bytes that a shorter text does not reach stay 0.
std::array<std::uint8_t, 6> macBytes(const std::string& text) {
    std::array<std::uint8_t, 6> bytes{};
    for (std::size_t i = 0; i < 6 && i * 3 + 2 <= text.size(); ++i)
        std::from_chars(text.data() + i * 3, text.data() + i * 3 + 2, bytes[i], 16);
    return bytes;
}

// "3.4.2" into its three numbers; missing parts are 0.
void parseFirmware(const std::string& text, UdpIdentity& identity) {
    int parts[3] = {0, 0, 0};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    // from_chars returns where it stopped, and one dot after that is skipped, so "3.4.2" is read
    // as 3, 4, 2 and "3.4" leaves the patch at 0. At a character that is no number the position
    // does not advance, and the remaining parts stay 0.
    for (int i = 0; i < 3 && at < end; ++i) {
        at = std::from_chars(at, end, parts[i]).ptr;
        if (at < end && *at == '.') ++at;
    }
    identity.firmwareMajor = parts[0];
    identity.firmwareMinor = parts[1];
    identity.firmwarePatch = parts[2];
}

}  // namespace

UdpSetupServer::UdpSetupServer(EventLoop& loop, std::vector<Device>& devices, std::vector<std::uint16_t> tcpPorts,
                               UdpProtocolSettings settings, std::FILE* out, MoveDevice move,
                               std::function<void()> taken)
    : loop_(loop),
      devices_(devices),
      settings_(std::move(settings)),
      out_(out),
      move_(std::move(move)),
      taken_(std::move(taken)) {
    // reported_ gets one entry per device in list order. The same index is used for devices_,
    // reported_ and deviceSockets_ everywhere, so the device list must keep its order and length
    // while the server lives.
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        UdpIdentity identity;
        const Device& device = devices_[i];
        identity.mac = macBytes(device.mac);
        identity.ip = addressBytes(device.address);
        identity.model = device.model;
        parseFirmware(device.firmware, identity);
        identity.port = i < tcpPorts.size() ? tcpPorts[i] : 80;
        // A setup kept from earlier wins over the start values, including the web port just set
        // from tcpPorts. The name is left out here because identityOf fetches it for each reply.
        if (const std::optional<NetworkSetup>& kept = device.networkSetup) {
            identity.mask = kept->mask;
            identity.gateway = kept->gateway;
            identity.filterIp = kept->filterIp;
            identity.filterMask = kept->filterMask;
            identity.port = kept->port;
            identity.flags = kept->flags;
        }
        reported_.push_back(identity);
    }
}

UdpSetupServer::~UdpSetupServer() {
    // The callbacks hold this and the descriptors, so they must leave the loop while the sockets
    // are still members; the members are destroyed only after this body.
    for (const UniqueFd& fd : deviceSockets_) loop_.unwatch(fd.get());
    if (broadcastSocket_) loop_.unwatch(broadcastSocket_.get());
}

void UdpSetupServer::open() {
    std::vector<std::string> addresses;
    for (const Device& device : devices_) addresses.push_back(device.address);
    // The broadcast address goes last, so its socket is the last one returned. Once it is taken
    // off the end, socket i belongs to device i.
    addresses.push_back(kBroadcastAddress);
    std::vector<UniqueFd> sockets = openOnSharedPort(addresses, SOCK_DGRAM, settings_.port);
    broadcastSocket_ = std::move(sockets.back());
    sockets.pop_back();
    deviceSockets_ = std::move(sockets);
    for (const UniqueFd& fd : deviceSockets_) {
        setNonBlocking(fd.get());
        // The callback keeps the descriptor number, not a reference into deviceSockets_, so it
        // stays right when the vector's elements are replaced.
        loop_.watch(fd.get(), POLLIN, [this, fd = fd.get()](short) { onReadable(fd); });
    }
    setNonBlocking(broadcastSocket_.get());
    loop_.watch(broadcastSocket_.get(), POLLIN, [this, fd = broadcastSocket_.get()](short) { onReadable(fd); });
}

UdpIdentity UdpSetupServer::identityOf(std::size_t device) const {
    UdpIdentity identity = reported_[device];
    identity.name = devices_[device].name;  // the name follows the device, also when HTTP renames it
    return identity;
}

// Drains the socket, so several datagrams that arrived together are handled in one call. The loop
// ends when recvfrom has nothing left, which needs the socket to be non-blocking; an empty
// datagram ends it too.
void UdpSetupServer::onReadable(int fd) {
    std::uint8_t buffer[2048];
    for (;;) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t received =
            recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (received <= 0) return;
        const std::span<const std::uint8_t> datagram(buffer, static_cast<std::size_t>(received));
        if (isSearchQuery(datagram, settings_.marker))
            answerSearch(from);
        else if (takeSetup(datagram))
            return;  // a device moved: this socket may be gone
    }
}

void UdpSetupServer::answerSearch(const sockaddr_in& asker) {
    // Answers go only to loopback askers: the simulator never sends off the machine.
    if ((ntohl(asker.sin_addr.s_addr) >> 24) != 127) return;
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        // The reply goes out through the device's own socket, so its source address tells the
        // asker which device speaks. The send result is ignored: a reply that cannot be sent is
        // lost like any other datagram, and the next device still answers.
        const std::vector<std::uint8_t> reply = encodeReply(identityOf(i), settings_.key);
        sendto(deviceSockets_[i].get(), reply.data(), reply.size(), MSG_NOSIGNAL,
               reinterpret_cast<const sockaddr*>(&asker), sizeof asker);
    }
}

bool UdpSetupServer::takeSetup(std::span<const std::uint8_t> datagram) {
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        const std::optional<UdpSetup> setup = decodeSetup(datagram, reported_[i].mac, settings_.key);
        if (!setup) continue;
        // The fault is checked before anything is written, so a dropped setup leaves the device as
        // it was.
        if (findFault(devices_[i].faults, FaultKind::UdpDropSetup) != nullptr) {
            std::fprintf(out_, "devsim setup device %zu dropped\n", i + 1);
            std::fflush(out_);
            return false;
        }
        // These values are taken even when the address change below fails. The flags are merged: a
        // device at 0x09 that is sent 0x26 keeps 0x08 and takes 0x26, which gives 0x2E.
        UdpIdentity& reported = reported_[i];
        reported.mask = setup->mask;
        reported.gateway = setup->gateway;
        reported.filterIp = setup->filterIp;
        reported.filterMask = setup->filterMask;
        reported.port = setup->port;
        // Bit 3 (DHCP supported) and bits 6-7 belong to the device; the rest follows the setup.
        reported.flags = static_cast<std::uint8_t>((reported.flags & 0xC8) | (setup->flags & 0x37));
        if (setup->name) devices_[i].name = *setup->name;
        const std::string askedIp = dottedText(setup->ip);
        // Asking for the address the device already has is no move, so its sockets stay open and
        // the caller goes on reading.
        const bool moved = askedIp != devices_[i].address && moveTo(i, askedIp);
        if (moved) reported.ip = setup->ip;
        // Stored from the merged values, not from the datagram, so a server started with this
        // device reports the same flags again.
        devices_[i].networkSetup =
            NetworkSetup{reported.mask, reported.gateway, reported.filterIp, reported.filterMask, reported.port,
                         reported.flags};
        if (taken_) taken_();  // kept before it is announced
        std::fprintf(out_, "devsim setup device %zu mac=%s ip=%s%s mask=%s gateway=%s port=%u flags=0x%02X name=%s\n",
                     i + 1, devices_[i].mac.c_str(), askedIp.c_str(),
                     askedIp == devices_[i].address ? "" : " (address kept)", dottedText(setup->mask).c_str(),
                     dottedText(setup->gateway).c_str(), setup->port, setup->flags, devices_[i].name.c_str());
        std::fflush(out_);
        return moved;
    }
    return false;
}

// Prepares everything that can fail first: the address checks, the new UDP socket, then the
// device's other sockets. Until move_ succeeds, nothing of this server's own state has changed,
// and the new socket is simply given up on failure.
bool UdpSetupServer::moveTo(std::size_t device, const std::string& address) {
    if (!move_ || !isLoopbackAddress(address) || address == kBroadcastAddress) return false;
    for (const Device& other : devices_)
        if (other.address == address) return false;
    UniqueFd socket;
    try {
        // A copy, so that the call cannot alter the port the whole server uses.
        std::uint16_t port = settings_.port;
        socket = std::move(openOnSharedPort({address}, SOCK_DGRAM, port).front());
    } catch (const SocketError&) {
        return false;
    }
    // The other sockets move first; the device's address changes with them.
    if (!move_(device, address)) return false;
    setNonBlocking(socket.get());
    // The old descriptor leaves the loop before the assignment replaces its owner, since a closed
    // descriptor's number can be given out again. The new socket needs its own watch with its own
    // number.
    loop_.unwatch(deviceSockets_[device].get());
    deviceSockets_[device] = std::move(socket);
    loop_.watch(deviceSockets_[device].get(), POLLIN, [this, fd = deviceSockets_[device].get()](short) { onReadable(fd); });
    return true;
}

}  // namespace devsim
