// The socket side of a search or setup job; the discovery engine's worker runs it.
#include "lansetup/UdpsJob.h"

#include "lansetup/SearchQuery.h"
#include "lansetup/SetupDatagram.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <span>
#include <thread>

namespace lorvik {
namespace {

bool toAddress(const std::string& text, std::uint16_t port, sockaddr_in& out) {
    out = sockaddr_in{};
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    return inet_pton(AF_INET, text.c_str(), &out.sin_addr) == 1;
}

}  // namespace

int UdpsJob::failOpen(const char* message) {
    lastError_.recordSystem(message);
    qvudps_close_socket();
    return -1;
}

int UdpsJob::qvudps_open_socket() {
    qvudps_close_socket();
    if (qv_socket_startup() != 0) return failOpen("Init socket failed");
    socket_ = socket(AF_INET, SOCK_DGRAM, 0);
    if (socket_ == QV_INVALID_SOCKET) return failOpen("Create socket failed");
    const int on = 1;
    if (setsockopt(socket_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
        return failOpen("Socket option setup failed");

    bool bound = false;
    for (int attempt = 0; attempt < kBindAttempts && !bound; ++attempt) {
        const int port = config_.port - attempt;
        if (port < 1) break;
        sockaddr_in local{};
        if (!toAddress(config_.bindAddress, static_cast<std::uint16_t>(port), local)) {
            errno = EINVAL;
            break;
        }
        if (bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0) {
            bound = true;
            localPort_ = static_cast<std::uint16_t>(port);
        }
    }
    if (!bound) return failOpen("Bind socket failed");
    if (qv_socket_option(socket_, QV_SOCKET_NONBLOCK) != 0) return failOpen("Socket nonblock setup failed");
    return 0;
}

int UdpsJob::qvudps_send_broadcast(const std::uint8_t* bytes, std::size_t length) {
    sockaddr_in destination{};
    if (!toAddress(config_.broadcastAddress, config_.port, destination)) {
        errno = EINVAL;
        lastError_.recordSystem("Sendto failed");
        return -1;
    }
    if (qv_sendto(socket_, bytes, length, destination) != static_cast<ssize_t>(length)) {
        lastError_.recordSystem("Sendto failed");
        return -1;
    }
    return 0;
}

int UdpsJob::sendSearchQuery() {
    if (!validQueryMarker(config_.queryMarker)) {
        lastError_.recordPlain("Search query marker not configured");
        return -1;
    }
    const auto query = buildSearchQuery(config_.queryMarker);
    return qvudps_send_broadcast(query.data(), query.size());
}

int UdpsJob::qvudps_receive_replies(DeviceTable& table, const qvudps_tea_key& searchKey) {
    table.clearRecords();
    std::uint8_t buffer[kReceiveBufferSize];
    for (;;) {
        pollfd wanted{socket_, POLLIN, 0};
        const int ready = poll(&wanted, 1, config_.replyWaitMs);
        if (ready == 0) return 0;  // quiet for the whole wait: the collection is over
        if (ready < 0) {
            if (errno == EINTR) continue;
            lastError_.recordSystem("Select failed");
            return -1;
        }

        sockaddr_in source{};
        socklen_t sourceLength = sizeof source;
        // MSG_TRUNC answers the datagram's real length, so a longer one is told from a full buffer.
        const ssize_t received = recvfrom(socket_, buffer, sizeof buffer, MSG_TRUNC,
                                          reinterpret_cast<sockaddr*>(&source), &sourceLength);
        if (received < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
            lastError_.recordSystem("Recv failed");
            continue;
        }
        if (static_cast<std::size_t>(received) > sizeof buffer) {
            errno = EMSGSIZE;
            lastError_.recordSystem("Recv failed");
            continue;
        }
        if (received == 0) continue;

        const std::span<const std::uint8_t> datagram(buffer, static_cast<std::size_t>(received));
        if (checkDeviceReply(datagram, source.sin_addr, searchKey) != ReplyVerdict::Accepted) continue;
        if (table.qvudps_mac_known(buffer) >= 0) continue;  // a device that answers twice is listed once
        const int count = table.count.load();
        if (count >= MAX_MODULES) {
            lastError_.recordSystem("Count modules >= MAX_MODULES");
            return 0;
        }
        const auto index = static_cast<std::size_t>(count);
        fillDeviceRecord(datagram, table.records[index], table.macs[index]);
        table.count.store(count + 1);
    }
}

int UdpsJob::qvudps_send_setup(DeviceTable& table, const qvudps_module& request, const qvudps_tea_key& searchKey,
                               const qvudps_tea_key& setupKey) {
    const int index = table.qvudps_find_mac(request.mac);
    if (index < 0) {
        lastError_.recordSystem("Module not exist");
        return -1;
    }
    const auto i = static_cast<std::size_t>(index);
    const SetupDatagram setup = buildSetupDatagram(table.records[i], table.macs[i], request, searchKey, setupKey);
    if (setup.refusal != nullptr) {
        lastError_.recordPlain(setup.refusal);
        return -1;
    }
    if (qvudps_send_broadcast(setup.bytes.data(), setup.bytes.size()) != 0) return -1;
    if (config_.setupSettleMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(config_.setupSettleMs));
    return 0;
}

void UdpsJob::qvudps_close_socket() {
    if (socket_ != QV_INVALID_SOCKET) qv_socket_close(socket_);
    socket_ = QV_INVALID_SOCKET;
    localPort_ = 0;
}

}  // namespace lorvik
