// A scripted SNMP peer for the SNMP control's tests (and the walk's): a UDP socket on a loopback
// address that takes the control's requests one by one and answers exactly what a test asks,
// counting the bytes of every datagram it receives and sends.
//
//   SnmpTestAgent agent;                                   // 127.0.0.1, a free port
//   control.setRequestPort(std::to_string(agent.port()));
//   control.SNMPGetNext(7, ".1.3.6.1.4.1.21796.3.3.3.1.6");
//   auto request = agent.receive();                        // the decoded request
//   agent.respond(*request, {{".1.3.6.1.4.1.21796.3.3.3.1.6.1", SnmpTestValue::integer(215)}});
//
// Answers are encoded with net-snmp directly, so a test can also send what a well-behaved agent
// never would (a wrong request id, an identifier that goes back, an exception value). Header
// only; link net-snmp (PkgConfig) and the platform library.
#pragma once

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/controls/SnmpMessage.h"

namespace platform::testing {

// One value for a varbind. `type` decides which other field the encoder reads: `number` for
// integers, gauges and time ticks, `number64` for 64-bit counters, `bytes` for octet strings and
// addresses, `objectId` for identifiers. The functions below set the type and its field together.
struct SnmpTestValue {
    std::uint8_t type = ASN_NULL;
    long number = 0;
    std::uint64_t number64 = 0;
    std::string bytes;
    snmp::Oid objectId;

    static SnmpTestValue integer(long value) { return {ASN_INTEGER, value, 0, {}, {}}; }
    static SnmpTestValue gauge(std::uint32_t value) { return {ASN_GAUGE, static_cast<long>(value), 0, {}, {}}; }
    static SnmpTestValue counter64(std::uint64_t value) { return {ASN_COUNTER64, 0, value, {}, {}}; }
    static SnmpTestValue timeTicks(std::uint32_t value) { return {ASN_TIMETICKS, static_cast<long>(value), 0, {}, {}}; }
    static SnmpTestValue octets(std::string value) { return {ASN_OCTET_STR, 0, 0, std::move(value), {}}; }
    static SnmpTestValue ipAddress(std::string fourBytes) { return {ASN_IPADDRESS, 0, 0, std::move(fourBytes), {}}; }
    // `dotted` has to be a valid identifier such as ".1.3.6", because the parsed result is taken
    // as present.
    static SnmpTestValue objectIdentifier(const std::string& dotted) {
        return {ASN_OBJECT_ID, 0, 0, {}, *snmp::parseOid(dotted)};
    }
    static SnmpTestValue null() { return {}; }
    // `type` is the tag of an SNMPv2 exception such as SNMP_NOSUCHOBJECT. It falls to the
    // encoder's default case, which adds the varbind with an empty value.
    static SnmpTestValue exception(std::uint8_t type) { return {type, 0, 0, {}, {}}; }
};

struct SnmpTestBind {
    std::string oid;
    SnmpTestValue value;
};

// What a test peer received: the decoded message and where it came from.
struct SnmpTestRequest {
    snmp::Message message;
    sockaddr_in from{};
    std::size_t size = 0;

    // Looks at the first varbind only; a message without one gives an empty text rather than an
    // error.
    std::string oid() const { return message.varbinds.empty() ? std::string() : snmp::formatOid(message.varbinds[0].oid); }
};

// An SNMP message encoded by net-snmp: a response (or a trap) with the given fields.
struct SnmpTestMessage {
    int command = SNMP_MSG_RESPONSE;
    long version = SNMP_VERSION_1;
    std::string community = "public";
    long requestId = 0;
    long errorStatus = 0;
    long errorIndex = 0;
    std::string enterprise = ".1.3.6.1.4.1.21796.3.3";  // SNMPv1 traps
    std::vector<SnmpTestBind> binds;

    // Fills a net-snmp PDU from the fields, lets the library encode it and copies the bytes out.
    // The fields are not checked against each other, so a test can send a mismatched answer.
    // Throws when net-snmp does not encode the message.
    std::vector<std::uint8_t> encode() const {
        // snmp_free_pdu also releases the community, the enterprise and the variables attached to
        // the PDU, so this one owner covers them, on the throwing path too.
        struct PduDeleter {
            void operator()(netsnmp_pdu* pdu) const { snmp_free_pdu(pdu); }
        };
        std::unique_ptr<netsnmp_pdu, PduDeleter> pdu(snmp_pdu_create(command));
        pdu->version = version;
        pdu->reqid = requestId;
        pdu->errstat = errorStatus;
        pdu->errindex = errorIndex;
        // The PDU releases this buffer with free(), so it has to come from malloc. The terminator
        // is copied along but left out of community_len: "public" takes 7 bytes here and is sent
        // as 6.
        pdu->community = static_cast<u_char*>(std::malloc(community.size() + 1));
        std::memcpy(pdu->community, community.c_str(), community.size() + 1);
        pdu->community_len = community.size();
        // An SNMPv1 trap carries these fields in place of a request id and error fields, so they
        // are filled for that command alone.
        if (command == SNMP_MSG_TRAP) {
            const snmp::Oid arcs = *snmp::parseOid(enterprise);
            const std::vector<oid> name(arcs.begin(), arcs.end());
            pdu->enterprise = snmp_duplicate_objid(name.data(), name.size());
            pdu->enterprise_length = name.size();
            pdu->agent_addr[0] = 127;
            pdu->agent_addr[3] = 1;
            pdu->trap_type = 6;
            pdu->specific_type = 1;
            pdu->time = 4242;
        }
        for (const SnmpTestBind& bind : binds) add(pdu.get(), bind);
        // snmp_build wants a session, but none is opened: this one only supplies defaults and the
        // version.
        netsnmp_session session;
        snmp_sess_init(&session);
        session.version = version;
        // snmp_build may reallocate the buffer and then changes both pointer and capacity, so the
        // code after it, free() included, has to use the updated values.
        std::size_t capacity = 4096;
        std::size_t length = 0;
        u_char* packet = static_cast<u_char*>(std::malloc(capacity));
        std::vector<std::uint8_t> bytes;
        if (snmp_build(&packet, &capacity, &length, &session, pdu.get()) == 0) {
            // With reverse encoding net-snmp fills the buffer from its end, so the message is its
            // last `length` bytes: 40 bytes in a buffer of 4096 start at offset 4056. Otherwise it
            // starts at the front.
            const bool reverse = netsnmp_ds_get_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_REVERSE_ENCODE);
            const u_char* start = reverse ? packet + capacity - length : packet;
            bytes.assign(start, start + length);
        }
        std::free(packet);
        if (bytes.empty()) throw std::runtime_error("net-snmp could not encode the test message");
        return bytes;
    }

private:
    // Appends one varbind. net-snmp copies name and value into the PDU, so the local vectors may
    // go when this returns. Name lengths count arcs, while value lengths count bytes.
    static void add(netsnmp_pdu* pdu, const SnmpTestBind& bind) {
        const snmp::Oid arcs = *snmp::parseOid(bind.oid);
        const std::vector<oid> name(arcs.begin(), arcs.end());
        const SnmpTestValue& v = bind.value;
        switch (v.type) {
            case ASN_INTEGER:
            case ASN_GAUGE:
            case ASN_TIMETICKS:
                snmp_pdu_add_variable(pdu, name.data(), name.size(), v.type, &v.number, sizeof v.number);
                break;
            case ASN_COUNTER64: {
                // net-snmp keeps a 64-bit counter as two 32-bit halves: 0x100000002 gives high 1
                // and low 2.
                counter64 value{};
                value.high = static_cast<u_long>(v.number64 >> 32);
                value.low = static_cast<u_long>(v.number64 & 0xFFFFFFFFu);
                snmp_pdu_add_variable(pdu, name.data(), name.size(), ASN_COUNTER64, &value, sizeof value);
                break;
            }
            case ASN_OCTET_STR:
            case ASN_IPADDRESS:
                snmp_pdu_add_variable(pdu, name.data(), name.size(), v.type, v.bytes.data(), v.bytes.size());
                break;
            case ASN_OBJECT_ID: {
                const std::vector<oid> target(v.objectId.begin(), v.objectId.end());
                snmp_pdu_add_variable(pdu, name.data(), name.size(), ASN_OBJECT_ID, target.data(),
                                      target.size() * sizeof(oid));
                break;
            }
            default:
                snmp_pdu_add_variable(pdu, name.data(), name.size(), v.type, nullptr, 0);
                break;
        }
    }
};

// Nothing runs in the background: a request waits in the socket's queue until the test calls
// receive(), and an answer leaves only when the test sends one. The counters are plain fields
// without locking.
class SnmpTestAgent {
public:
    // Port 0 lets the system choose a free port; getsockname() then reads back the one in use, so
    // port() is right in both cases.
    explicit SnmpTestAgent(const std::string& address = "127.0.0.1", std::uint16_t port = 0) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(port);
        ::inet_pton(AF_INET, address.c_str(), &local.sin_addr);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
            throw std::runtime_error("cannot bind the test agent to " + address);
        socklen_t length = sizeof local;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length);
        port_ = ntohs(local.sin_port);
    }
    ~SnmpTestAgent() { ::close(fd_); }
    SnmpTestAgent(const SnmpTestAgent&) = delete;
    SnmpTestAgent& operator=(const SnmpTestAgent&) = delete;

    std::uint16_t port() const { return port_; }

    // True when a datagram waits.
    bool pending() const {
        // A zero timeout makes poll() answer at once, and the datagram stays queued for receive().
        pollfd fd{fd_, POLLIN, 0};
        return ::poll(&fd, 1, 0) > 0;
    }

    // The next datagram, decoded (a datagram that does not decode gives an empty message);
    // nothing when none came in time.
    std::optional<SnmpTestRequest> receive(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        pollfd fd{fd_, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
        // Larger than the biggest UDP payload over IPv4 (65507 bytes), so a datagram is not cut
        // short.
        std::uint8_t buffer[65536];
        SnmpTestRequest request;
        socklen_t length = sizeof request.from;
        const ssize_t got =
            ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&request.from), &length);
        if (got < 0) return std::nullopt;
        request.size = static_cast<std::size_t>(got);
        // Counted before decoding, so a malformed datagram adds to the totals too.
        bytesReceived += request.size;
        ++datagramsReceived;
        if (auto message = snmp::decodeMessage(buffer, request.size)) request.message = std::move(*message);
        return request;
    }

    // Sends raw bytes to where `request` came from.
    void sendTo(const sockaddr_in& to, const std::vector<std::uint8_t>& bytes) {
        const ssize_t sent = ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        if (sent != static_cast<ssize_t>(bytes.size())) throw std::runtime_error("the test agent could not send");
        bytesSent += bytes.size();
    }

    // The answer a well-behaved agent gives: the request's version, community and id.
    SnmpTestMessage answerTo(const SnmpTestRequest& request, std::vector<SnmpTestBind> binds, long errorStatus = 0) const {
        SnmpTestMessage answer;
        answer.version = request.message.version == snmp::kVersion2c ? SNMP_VERSION_2c : SNMP_VERSION_1;
        answer.community = request.message.community;
        answer.requestId = request.message.requestId;
        answer.errorStatus = errorStatus;
        // Error indexes count from 1, so an error is blamed on the first varbind; 0 goes with
        // success.
        answer.errorIndex = errorStatus != 0 ? 1 : 0;
        answer.binds = std::move(binds);
        return answer;
    }
    void respond(const SnmpTestRequest& request, std::vector<SnmpTestBind> binds, long errorStatus = 0) {
        sendTo(request.from, answerTo(request, std::move(binds), errorStatus).encode());
    }

    std::size_t bytesReceived = 0;
    std::size_t bytesSent = 0;
    int datagramsReceived = 0;

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace platform::testing
