// The socket side of a search or setup job; the discovery engine's worker runs it.
#include "lansetup/UdpsJob.h"

#include "lansetup/SearchQuery.h"
#include "lansetup/DeviceTypes.h"
#include "lansetup/SetupDatagram.h"
#include "lansetup/UdpsHttpName.h"
#include "platform/base/Clock.h"

#include <algorithm>
#include <span>

namespace lorvik {
namespace {

// The longest real pause between two looks at the process clock and the stop flag.
constexpr std::uint64_t kWaitSliceMs = 100;

bool toAddress(const std::string& text, std::uint16_t port, sockaddr_in& out) {
    out = sockaddr_in{};
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    return inet_pton(AF_INET, text.c_str(), &out.sin_addr) == 1;
}

}  // namespace

int UdpsJob::failOpen(const char* message) {
    lastError_.recordSocket(message);
    qvudps_close_socket();
    return -1;
}

int UdpsJob::qvudps_open_socket() {
    qvudps_close_socket();
    if (qv_socket_startup() != 0) return failOpen("Init socket failed");
    socket_ = winsock::socket(AF_INET, SOCK_DGRAM, 0);
    if (socket_ == INVALID_SOCKET) return failOpen("Create socket failed");
    const int on = 1;
    if (winsock::setsockopt(socket_, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on) != 0)
        return failOpen("Socket option setup failed");

    bool bound = false;
    for (int attempt = 0; attempt < kBindAttempts && !bound; ++attempt) {
        const int port = config_.port - attempt;
        if (port < 1) break;
        sockaddr_in local{};
        if (!toAddress(config_.bindAddress, static_cast<std::uint16_t>(port), local)) {
            WSASetLastError(WSAEINVAL);
            break;
        }
        if (winsock::bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0) {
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
        WSASetLastError(WSAEINVAL);
        lastError_.recordSocket("Sendto failed");
        return -1;
    }
    const int sent = winsock::sendto(socket_, reinterpret_cast<const char*>(bytes), static_cast<int>(length), 0,
                                     reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
    if (sent != static_cast<int>(length)) {
        lastError_.recordSocket("Sendto failed");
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

int UdpsJob::qvudps_receive_replies(DeviceTable& table, const qvudps_tea_key& searchKey, bool readNames) {
    const int result = collectReplies(table, searchKey);
    if (result == 0 && readNames) readDeviceNames(table);
    return result;
}

// The names of the devices of the name table, one device after another; a device whose name
// cannot be read keeps the name it has.
void UdpsJob::readDeviceNames(DeviceTable& table) {
    UdpsHttpName http(config_, lastError_, control_);
    const int count = table.count.load();
    for (int i = 0; i < count && !stopRequested(control_); ++i) {
        qvudps_module& record = table.records[static_cast<std::size_t>(i)];
        if (inNameTable(record.type)) http.qvudps_read_xml_name(record.ip, record.port, record.name);
    }
}

// Waits until a datagram is there (1), the reply wait has passed without one or the search's
// deadline has come (0), or the select fails (SOCKET_ERROR). The deadline ends the search even
// while datagrams keep coming; the quiet time ends it only once the socket holds nothing more.
// The wait is made in slices so that a job stop ends the collection at once.
int UdpsJob::waitForDatagram(std::uint64_t deadline) {
    const std::uint64_t quietEnd = platform::monotonicMs() + clockMs(config_.replyWaitMs);
    while (!stopRequested(control_)) {
        const std::uint64_t now = platform::monotonicMs();
        if (now >= deadline) return 0;
        const bool quietOver = now >= quietEnd;
        const auto slice = quietOver ? 0L : static_cast<long>(std::min({quietEnd - now, deadline - now, kWaitSliceMs}));
        winsock::fd_set readable;
        readable.add(socket_);
        const timeval wait{slice / 1000, (slice % 1000) * 1000};
        const int ready = winsock::select(0, &readable, nullptr, nullptr, &wait);
        if (ready != 0 || quietOver) return ready;
    }
    return 0;
}

int UdpsJob::collectReplies(DeviceTable& table, const qvudps_tea_key& searchKey) {
    table.clearRecords();
    datagramsTaken_ = 0;
    std::uint8_t buffer[kReceiveBufferSize];
    const std::uint64_t deadline = platform::monotonicMs() + clockMs(config_.searchDeadlineMs);
    for (;;) {
        // Quiet for the whole reply wait, or the search has had its time: what was found stays.
        const int ready = waitForDatagram(deadline);
        if (ready == 0) return 0;
        if (ready == SOCKET_ERROR) {
            if (WSAGetLastError() == WSAEINTR) continue;
            lastError_.recordSocket("Select failed");
            return -1;
        }

        sockaddr_in source{};
        int sourceLength = sizeof source;
        // A datagram longer than the buffer fails with WSAEMSGSIZE: a failed receive.
        const int received = winsock::recvfrom(socket_, reinterpret_cast<char*>(buffer), sizeof buffer, 0,
                                               reinterpret_cast<sockaddr*>(&source), &sourceLength);
        if (received == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) continue;
        ++datagramsTaken_;
        if (received == SOCKET_ERROR) {
            lastError_.recordSocket("Recv failed");
            continue;
        }
        if (received == 0) continue;

        const std::span<const std::uint8_t> datagram(buffer, static_cast<std::size_t>(received));
        if (checkDeviceReply(datagram, source.sin_addr, searchKey) != ReplyVerdict::Accepted) continue;
        if (table.qvudps_mac_known(buffer) >= 0) continue;  // a device that answers twice is listed once
        const int count = table.count.load();
        if (count >= MAX_MODULES) {
            lastError_.recordSocket("Count modules >= MAX_MODULES");
            return 0;
        }
        const auto index = static_cast<std::size_t>(count);
        fillDeviceRecord(datagram, table.records[index], table.macs[index]);
        table.count.store(count + 1);
    }
}

int UdpsJob::qvudps_send_setup(DeviceTable& table, const qvudps_module& request, const qvudps_tea_key& searchKey,
                               const qvudps_tea_key& setupKey, bool writeName) {
    const int index = table.qvudps_find_mac(request.mac);
    if (index < 0) {
        lastError_.recordSocket("Module not exist");
        return -1;
    }
    const auto i = static_cast<std::size_t>(index);
    const SetupDatagram setup = buildSetupDatagram(table.records[i], table.macs[i], request, searchKey, setupKey);
    if (setup.refusal != nullptr) {
        lastError_.recordPlain(setup.refusal);
        return -1;
    }
    if (qvudps_send_broadcast(setup.bytes.data(), setup.bytes.size()) != 0) return -1;
    settle();
    // The outcome of the name write does not change the outcome of the setup.
    if (writeName && inNameTable(table.records[i].type_byte >> 3) && !stopRequested(control_)) {
        UdpsHttpName http(config_, lastError_, control_);
        http.qvudps_write_xml_name(request.ip, request.port, request.name);
    }
    return 0;
}

void UdpsJob::settle() {
    if (config_.setupSettleMs <= 0) return;
    const UdpsJobControl neverStopped;
    (control_ != nullptr ? *control_ : neverStopped).waitUnlessStopped(static_cast<std::uint64_t>(config_.setupSettleMs));
}

void UdpsJob::qvudps_close_socket() {
    if (socket_ != INVALID_SOCKET) qv_socket_close(socket_);
    socket_ = INVALID_SOCKET;
    localPort_ = 0;
}

}  // namespace lorvik
