// The SNMP control on the socket layer (platform/net), net-snmp's message codec
// (SnmpMessage.h) and the calling thread's message loop.
//
// Two non-blocking UDP sockets, each watched by an FdWatcher: the request socket (a free local
// port; requests leave from it and their answers come back to it) and the trap socket. Each
// readable turn takes one datagram and raises at most one event for it.
#include "platform/controls/SnmpC.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <random>
#include <unordered_map>

#include "platform/controls/SnmpMessage.h"
#include "platform/net/HostNameCache.h"
#include "platform/net/ReceiveQueue.h"
#include "platform/net/SocketState.h"
#include "platform/net/Winsock.h"
#include "platform/runtime/VbError.h"
#include "platform/win/FdWatcher.h"

namespace platform {
namespace {

constexpr const char* kSource = "SnmpC";
// Requests whose answer never came are forgotten, oldest first, beyond this many.
constexpr std::size_t kMaxOutstanding = 256;
constexpr std::size_t kMaxDatagram = 65535;
// How long a request waits for the first look-up of its target's name.
constexpr std::chrono::milliseconds kFirstLookUpWait{100};

[[noreturn]] void raiseSocketError(int number) {
    raiseError(number, kSource, net::winsockErrorDescription(number));
}

std::optional<std::uint16_t> portOf(const std::string& text) {
    if (text.empty() || text.size() > 5) return std::nullopt;
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value < 1 || value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

std::string dottedAddress(std::uint32_t networkOrder) {
    in_addr address{};
    address.s_addr = networkOrder;
    return inet_ntoa(address);
}

// A non-blocking UDP socket bound to any local address and `port` (0: a free one).
SOCKET openUdpSocket(std::uint16_t port, int& error) {
    const SOCKET s = winsock::socket(AF_INET, SOCK_DGRAM, 0);
    if (s == INVALID_SOCKET) {
        error = WSAGetLastError();
        return INVALID_SOCKET;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(port);
    ULONG nonBlocking = 1;
    if (winsock::bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        ioctlsocket(s, static_cast<LONG>(FIONBIO), &nonBlocking) != 0) {
        error = WSAGetLastError();
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

std::uint16_t boundPort(SOCKET s) {
    sockaddr_in local{};
    int length = sizeof local;
    if (winsock::getsockname(s, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
    return ntohs(local.sin_port);
}

// The error status the program sees (8 bits, non-zero where the walk must end the column).
std::uint8_t answerStatus(const snmp::Message& answer, const snmp::Oid& asked) {
    if (answer.errorStatus != snmp::kNoError) {
        return answer.errorStatus > 0 && answer.errorStatus <= 255 ? static_cast<std::uint8_t>(answer.errorStatus)
                                                                   : static_cast<std::uint8_t>(snmp::kGenErr);
    }
    if (answer.varbinds.empty()) return static_cast<std::uint8_t>(snmp::kGenErr);
    const snmp::VarBind& first = answer.varbinds.front();
    if (snmp::isException(first.type)) return static_cast<std::uint8_t>(snmp::kNoSuchName);
    if (!snmp::oidAfter(first.oid, asked)) return static_cast<std::uint8_t>(snmp::kGenErr);
    return 0;
}

}  // namespace

struct SnmpC::Sockets {
    SOCKET request = INVALID_SOCKET;
    SOCKET trap = INVALID_SOCKET;
    std::uint16_t trapPort = 0;
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(kMaxDatagram);
    FdWatcher requestWatch;
    FdWatcher trapWatch;

    ~Sockets() {
        requestWatch.stop();
        trapWatch.stop();
        if (request != INVALID_SOCKET) closesocket(request);
        if (trap != INVALID_SOCKET) closesocket(trap);
    }
};

// The requests sent and not yet answered, by the control's own request id.
struct SnmpC::Outstanding {
    struct Request {
        std::int32_t requestNumber = 0;  // the caller's
        std::uint32_t address = 0;       // network order
        std::uint16_t port = 0;
        long version = snmp::kVersion1;
        snmp::Oid asked;
    };

    std::unordered_map<std::int32_t, Request> byId;
    std::deque<std::int32_t> order;  // oldest first; may name ids already answered
    std::mt19937 random{std::random_device{}()};

    void add(std::int32_t id, Request request) {
        byId[id] = std::move(request);
        order.push_back(id);
        while (byId.size() > kMaxOutstanding && !order.empty()) {
            byId.erase(order.front());
            order.pop_front();
        }
        // Answered ids stay in `order` until they reach its front; keep it from growing.
        if (order.size() > 4 * kMaxOutstanding) {
            std::erase_if(order, [this](std::int32_t old) { return !byId.contains(old); });
        }
    }
    void clear() {
        byId.clear();
        order.clear();
    }
};

const DispatchTable<SnmpC>& SnmpC::dispatchTable() {
    static const auto table =
        DispatchTable<SnmpC>(progIdSnmpC)
            .property("Active", DispId::Active, &SnmpC::Active, &SnmpC::setActive)
            .property("RequestPort", DispId::RequestPort, &SnmpC::RequestPort, &SnmpC::setRequestPort)
            .property("TargetIP", DispId::TargetIP, &SnmpC::TargetIP, &SnmpC::setTargetIP)
            .get("TotalReceivedBytes", DispId::TotalReceivedBytes, &SnmpC::TotalReceivedBytes)
            .get("TotalSentBytes", DispId::TotalSentBytes, &SnmpC::TotalSentBytes)
            .get("TotalTrapBytes", DispId::TotalTrapBytes, &SnmpC::TotalTrapBytes)
            .get("TotalTrapsRefused", DispId::TotalTrapsRefused, &SnmpC::TotalTrapsRefused)
            .get("TotalTrapsDropped", DispId::TotalTrapsDropped, &SnmpC::TotalTrapsDropped)
            .method("SNMPGetNext", DispId::SNMPGetNext, &SnmpC::SNMPGetNext);
    return table;
}

SnmpC::SnmpC() : outstanding_(std::make_unique<Outstanding>()) {
    WSADATA data;
    WSAStartup(0x0101, &data);
}

SnmpC::~SnmpC() {
    sockets_.reset();
    WSACleanup();
}

bool SnmpC::Active() const { return active_; }

void SnmpC::setActive(bool on) {
    if (on == active_) return;
    if (on) {
        open();
    } else {
        close();
    }
}

void SnmpC::open() {
    auto sockets = std::make_unique<Sockets>();
    int error = 0;
    sockets->request = openUdpSocket(0, error);
    if (sockets->request == INVALID_SOCKET) raiseSocketError(error);
    sockets->requestWatch = FdWatcher(static_cast<int>(sockets->request), FdReadable,
                                      [this](unsigned) { onReadable(false); });
    if (activetraps_) {
        sockets->trap = openUdpSocket(trapPort_, error);
        if (sockets->trap == INVALID_SOCKET) {
            std::fprintf(stderr, "SnmpC: cannot receive traps on UDP port %u: %s\n", static_cast<unsigned>(trapPort_),
                         net::winsockErrorDescription(error).c_str());
        } else {
            sockets->trapPort = boundPort(sockets->trap);
            net::enlargeReceiveQueue(net::descriptorOf(sockets->trap));
            sockets->trapWatch = FdWatcher(static_cast<int>(sockets->trap), FdReadable,
                                           [this](unsigned) { onReadable(true); });
        }
    }
    sockets_ = std::move(sockets);
    active_ = true;
}

void SnmpC::close() {
    if (TrapsListening()) {
        if (const auto dropped = net::droppedDatagrams(net::descriptorOf(sockets_->trap))) trapsDroppedBefore_ += *dropped;
    }
    sockets_.reset();
    outstanding_->clear();
    active_ = false;
}

const std::string& SnmpC::RequestPort() const { return requestPort_; }
void SnmpC::setRequestPort(std::string port) { requestPort_ = std::move(port); }
const std::string& SnmpC::TargetIP() const { return targetIP_; }
void SnmpC::setTargetIP(std::string address) {
    // Answers are taken from the target only: a new target forgets what the old one still owes.
    if (address != targetIP_) outstanding_->clear();
    targetIP_ = std::move(address);
}
double SnmpC::TotalReceivedBytes() const { return static_cast<double>(received_); }
double SnmpC::TotalSentBytes() const { return static_cast<double>(sent_); }
double SnmpC::TotalTrapBytes() const { return static_cast<double>(trapBytes_); }
double SnmpC::TotalTrapsRefused() const { return static_cast<double>(trapsRefused_); }
double SnmpC::TotalTrapsDropped() const {
    std::uint64_t dropped = trapsDroppedBefore_;
    if (TrapsListening()) dropped += net::droppedDatagrams(net::descriptorOf(sockets_->trap)).value_or(0);
    return static_cast<double>(dropped);
}

const std::string& SnmpC::Community() const { return community_; }
void SnmpC::setCommunity(std::string community) { community_ = std::move(community); }
SnmpC::SnmpVersion SnmpC::Version() const { return version_; }
void SnmpC::setVersion(SnmpVersion version) { version_ = version == snmpVersion2c ? snmpVersion2c : snmpVersion1; }
std::uint16_t SnmpC::TrapPort() const { return trapPort_; }
void SnmpC::setTrapPort(std::uint16_t port) { trapPort_ = port; }
bool SnmpC::activetraps() const { return activetraps_; }
void SnmpC::setActivetraps(bool on) { activetraps_ = on; }
bool SnmpC::TrapsListening() const { return sockets_ && sockets_->trap != INVALID_SOCKET; }
std::uint16_t SnmpC::ListeningTrapPort() const { return TrapsListening() ? sockets_->trapPort : 0; }
std::size_t SnmpC::OutstandingRequests() const { return outstanding_->byId.size(); }

std::uint32_t SnmpC::targetAddress() {
    if (targetIP_.empty()) raiseSocketError(WSAHOST_NOT_FOUND);
    // Never a long wait for a name server here: the walk of a device whose name has no answer
    // yet ends at once, and the next device is read.
    const net::HostAddress found = net::cachedHostAddress(targetIP_, kFirstLookUpWait);
    if (!found.address) raiseSocketError(found.error);
    return *found.address;
}

std::int32_t SnmpC::newRequestId() {
    std::uniform_int_distribution<std::int32_t> draw(1, INT32_MAX);
    std::int32_t id = 0;
    do {
        id = draw(outstanding_->random);
    } while (outstanding_->byId.contains(id));
    return id;
}

void SnmpC::SNMPGetNext(const std::int32_t& requestNumber, const std::string& oid) {
    if (!active_) raiseError(vberr::InvalidProcedureCall, kSource, "The SNMP control is not active");
    const auto port = portOf(requestPort_);
    if (!port) raiseError(vberr::InvalidPropertyValue, kSource);
    const auto name = snmp::parseOid(oid);
    if (!name) raiseError(vberr::InvalidProcedureCall, kSource, "Not an object identifier: " + oid);
    const std::uint32_t address = targetAddress();

    const long version = version_ == snmpVersion2c ? snmp::kVersion2c : snmp::kVersion1;
    const std::int32_t id = newRequestId();
    const std::vector<std::uint8_t> datagram = snmp::encodeGetNext(version, community_, id, *name);
    if (datagram.empty()) raiseError(vberr::InvalidProcedureCall, kSource, "The request cannot be encoded");

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    to.sin_port = htons(*port);
    const int sentNow = winsock::sendto(sockets_->request, reinterpret_cast<const char*>(datagram.data()),
                                        static_cast<int>(datagram.size()), 0, reinterpret_cast<const sockaddr*>(&to),
                                        sizeof to);
    if (sentNow == SOCKET_ERROR) raiseSocketError(WSAGetLastError());
    sent_ += static_cast<std::uint64_t>(sentNow);
    outstanding_->add(id, Outstanding::Request{requestNumber, address, *port, version, *name});
}

// Takes one datagram from a socket, counts it and hands it to its reader. The loop calls again
// while more wait (its watchers are level-triggered), so an answer costs one read and no read
// that only finds the socket empty.
void SnmpC::onReadable(bool trapSocket) {
    sockaddr_in from{};
    int fromLength = sizeof from;
    auto& buffer = sockets_->buffer;
    const int got = winsock::recvfrom(trapSocket ? sockets_->trap : sockets_->request,
                                      reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0,
                                      reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (got == SOCKET_ERROR) return;  // nothing after all, or an error of an earlier datagram
    const auto length = static_cast<std::size_t>(got);
    if (trapSocket) {
        trapBytes_ += length;
        trapArrived(buffer.data(), length, from.sin_addr.s_addr, ntohs(from.sin_port));
    } else {
        received_ += length;
        answerArrived(buffer.data(), length, from.sin_addr.s_addr, ntohs(from.sin_port));
    }
    // Nothing is touched after the event: its handler may have destroyed the control.
}

void SnmpC::answerArrived(const std::uint8_t* data, std::size_t length, std::uint32_t fromAddress,
                          std::uint16_t fromPort) {
    const auto answer = snmp::decodeMessage(data, length);
    if (!answer || answer->kind != snmp::Message::Kind::Response) return;
    const auto found = outstanding_->byId.find(answer->requestId);
    if (found == outstanding_->byId.end()) return;
    const Outstanding::Request& request = found->second;
    if (request.address != fromAddress || request.port != fromPort || request.version != answer->version) return;
    const std::int32_t requestNumber = request.requestNumber;
    const std::uint8_t status = answerStatus(*answer, request.asked);
    outstanding_->byId.erase(found);

    std::vector<std::string> oids;
    std::vector<std::uint8_t> types;
    std::vector<std::string> values;
    for (const snmp::VarBind& bind : answer->varbinds) {
        oids.push_back(snmp::formatOid(bind.oid));
        types.push_back(bind.type);
        values.push_back(bind.text);
    }
    if (!onReceivedSNMP) return;
    auto handler = onReceivedSNMP;  // a handler may replace itself
    handler(dottedAddress(fromAddress), fromPort, requestNumber, static_cast<std::int32_t>(answer->errorIndex), status,
            oids, types, values);
}

void SnmpC::trapArrived(const std::uint8_t* data, std::size_t length, std::uint32_t fromAddress,
                        std::uint16_t fromPort) {
    const auto message = snmp::decodeMessage(data, length);
    // A trap is taken only with the community the control is set to, as an agent takes requests.
    if (!message || (message->kind != snmp::Message::Kind::TrapV1 && message->kind != snmp::Message::Kind::TrapV2) ||
        message->community != community_) {
        ++trapsRefused_;
        return;
    }

    tTrapSNMP trap;
    trap.SenderIP = dottedAddress(fromAddress);
    trap.SenderPort = fromPort;
    trap.Version = static_cast<std::int32_t>(message->version);
    if (message->kind == snmp::Message::Kind::TrapV1) {
        trap.Enterprise = snmp::formatOid(message->enterprise);
        trap.AgentAddress = message->agentAddress;
        trap.GenericTrap = static_cast<std::int32_t>(message->genericTrap);
        trap.SpecificTrap = static_cast<std::int32_t>(message->specificTrap);
        trap.TimeStamp = message->timeStamp;
    }
    for (const snmp::VarBind& bind : message->varbinds) trap.VarBinds.push_back({snmp::formatOid(bind.oid), bind.text, bind.type});
    if (!onReceivedSNMPTrap) return;
    auto handler = onReceivedSNMPTrap;
    handler(trap);
}

}  // namespace platform
