// The SNMP control (class "Lantrix.SnmpC"): get-next requests to one target, traps and byte
// totals, served by the user-interface thread's message loop.
//
// The main window holds one; the table walk sets TargetIP before each device and asks for one
// object at a time with SNMPGetNext, the answer coming back later as the ReceivedSNMP event;
// traps arrive as the ReceivedSNMPTrap event. Both events are raised from the message loop of
// the thread that created the control (its sockets are watched there), never from inside a call
// of its own; a handler may call any member, switch the control off or destroy it.
//
// Matching: every request carries a fresh random request id of the control's own. An answer is
// raised only when it is a response to a request still outstanding with that id, in the same
// version, and comes from the address and port the request went to; anything else is dropped
// (its bytes still count). Writing another TargetIP forgets the requests still outstanding, so
// a late answer of the previous device is never raised during the next one's walk. The caller's
// request number travels beside it and comes back as the third argument of ReceivedSNMP. A
// duplicated answer is raised once.
//
// Error status (fifth argument): the agent's own, and also non-zero where the walk has to end
// its column although the agent reported no error: noSuchName (2) when the first value is an
// exception (noSuchObject, noSuchInstance, endOfMibView), genErr (5) when the first identifier
// does not come after the one asked for (an agent that repeats or goes back would otherwise
// keep a walk going for ever).
//
// Settings: Community ("public"), Version (SNMPv1; SNMPv2c possible) and TrapPort (162; 0 picks
// a free port, for tests) are properties the program sets from its settings file before it
// switches the control on. The community is never written to any output. RequestPort is the
// text the program stores ("161"); a text that is not a port from 1 to 65535 makes SNMPGetNext
// fail with 380. Changes of the ports take effect when the control is switched off and on.
//
// Active switches the control on (a request socket on a free local port, and the trap socket
// when activetraps is True) and off (sockets closed, requests not yet answered forgotten). A
// trap port that cannot be bound (162 needs privileges) leaves the control working without
// traps: TrapsListening() tells, and one line on standard error says why.
//
// Floods of traps: the trap socket's receive queue is made large (platform/net/ReceiveQueue.h),
// and beside the byte totals the control counts the trap datagrams it refused (not a trap, another
// community, malformed: no event, no output) and those the kernel dropped from the full queue.
//
// A TargetIP that is a host name is looked up off this thread (platform/net/HostNameCache.h): the
// first request waits for the answer at most 100 ms, and while there is none, or when the name
// did not resolve, SNMPGetNext fails at once; a name server that does not answer never holds the
// user-interface thread.
//
// Failures of SNMPGetNext raise VbError with source "SnmpC": 5 when the control is off or the
// identifier text is malformed, 380 for a bad RequestPort, a Windows sockets number (11001 host
// not found, 11002 its look-up has not answered yet, 10013 a destination the loopback-only test
// switch refuses...) otherwise.
//
// A host reaches the members the program uses also late-bound, by the dispatch ids below
// (makeObject<SnmpC>() gives a counted object; a plain C++ owner may hold it directly); the
// events are C++ handlers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/DispatchTable.h"

namespace platform {

inline constexpr const char* progIdSnmpC = "Lantrix.SnmpC";

// One object of a trap: identifier and value as texts (see SnmpMessage.h for their forms).
struct tVarBind {
    std::string OID;
    std::string Value;
    std::uint8_t Type = 0;  // ASN.1 type of the value
};

// One received trap.
struct tTrapSNMP {
    std::string SenderIP;  // source address of the datagram
    std::int32_t SenderPort = 0;
    std::int32_t Version = 0;   // 0 SNMPv1, 1 SNMPv2c
    std::string Enterprise;     // SNMPv1: the enterprise; SNMPv2c: empty
    std::string AgentAddress;   // SNMPv1: the agent address field; SNMPv2c: empty
    std::int32_t GenericTrap = 0;
    std::int32_t SpecificTrap = 0;
    std::uint32_t TimeStamp = 0;
    std::vector<tVarBind> VarBinds;  // in the order of the message, from element 0
};

class _SnmpC : public IDispatch {
public:
    static constexpr IID iid = "{6B0E3A51-2C7D-4E89-A1F4-93D5C8B207E6}"_guid;
    using Base = IDispatch;

protected:
    ~_SnmpC() = default;
};

class SnmpC final : public DispatchObject<SnmpC, _SnmpC> {
public:
    // The dispatch identifiers of the members the program uses.
    struct DispId {
        static constexpr std::int32_t Active = 0x68030002;
        static constexpr std::int32_t RequestPort = 0x68030003;
        static constexpr std::int32_t TargetIP = 0x68030005;
        static constexpr std::int32_t TotalReceivedBytes = 0x68030006;
        static constexpr std::int32_t TotalSentBytes = 0x6803000A;
        static constexpr std::int32_t TotalTrapBytes = 0x6803000B;
        static constexpr std::int32_t TotalTrapsRefused = 0x6803000C;
        static constexpr std::int32_t TotalTrapsDropped = 0x6803000D;
        static constexpr std::int32_t SNMPGetNext = 0x60030011;
    };

    enum SnmpVersion : std::int32_t { snmpVersion1 = 0, snmpVersion2c = 1 };

    // ReceivedSNMP(sender address, sender port, request number, error index, error status,
    // identifiers, value types, values): one answer; the identifier and value arrays hold one
    // element per object of the answer, from element 0.
    using ReceivedSNMPHandler = std::function<void(
        const std::string& senderIP, std::int32_t senderPort, std::int32_t requestNumber, std::int32_t errorIndex,
        std::uint8_t errorStatus, const std::vector<std::string>& oids, const std::vector<std::uint8_t>& valueTypes,
        const std::vector<std::string>& values)>;
    using ReceivedSNMPTrapHandler = std::function<void(tTrapSNMP& trap)>;

    static const DispatchTable<SnmpC>& dispatchTable();

    SnmpC();  // switched off, with the default settings
    ~SnmpC() override;
    SnmpC(const SnmpC&) = delete;
    SnmpC& operator=(const SnmpC&) = delete;

    // Properties the program uses.
    bool Active() const;
    void setActive(bool on);
    const std::string& RequestPort() const;
    void setRequestPort(std::string port);
    const std::string& TargetIP() const;
    void setTargetIP(std::string address);  // a dotted address or a host name
    double TotalReceivedBytes() const;      // every datagram that reached the request socket
    double TotalSentBytes() const;          // every request sent
    double TotalTrapBytes() const;          // every datagram that reached the trap socket
    double TotalTrapsRefused() const;       // datagrams of the trap socket that raised no event
    double TotalTrapsDropped() const;       // datagrams the kernel dropped, the trap queue full

    // Sends one get-next request for `oid` (dotted, leading dot optional) to TargetIP and
    // RequestPort and returns at once; the answer comes as ReceivedSNMP with `requestNumber`.
    void SNMPGetNext(const std::int32_t& requestNumber, const std::string& oid);

    // Settings and design-time switches.
    const std::string& Community() const;
    void setCommunity(std::string community);
    SnmpVersion Version() const;
    void setVersion(SnmpVersion version);
    std::uint16_t TrapPort() const;
    void setTrapPort(std::uint16_t port);
    bool activetraps() const;  // receive traps while active (True by default)
    void setActivetraps(bool on);

    // Whether traps are being received, and on which port (the bound one when TrapPort is 0).
    bool TrapsListening() const;
    std::uint16_t ListeningTrapPort() const;
    // How many requests wait for their answer.
    std::size_t OutstandingRequests() const;

    // Events.
    ReceivedSNMPHandler onReceivedSNMP;
    ReceivedSNMPTrapHandler onReceivedSNMPTrap;

private:
    struct Sockets;
    struct Outstanding;

    void open();
    void close();
    void onReadable(bool trapSocket);
    void answerArrived(const std::uint8_t* data, std::size_t length, std::uint32_t fromAddress,
                       std::uint16_t fromPort);
    void trapArrived(const std::uint8_t* data, std::size_t length, std::uint32_t fromAddress,
                     std::uint16_t fromPort);
    std::uint32_t targetAddress();
    std::int32_t newRequestId();

    bool active_ = false;
    std::string requestPort_ = "161";
    std::string targetIP_;
    std::string community_ = "public";
    SnmpVersion version_ = snmpVersion1;
    std::uint16_t trapPort_ = 162;
    bool activetraps_ = true;
    std::uint64_t received_ = 0;
    std::uint64_t sent_ = 0;
    std::uint64_t trapBytes_ = 0;
    std::uint64_t trapsRefused_ = 0;
    std::uint64_t trapsDroppedBefore_ = 0;  // by trap sockets closed since
    std::unique_ptr<Sockets> sockets_;
    std::unique_ptr<Outstanding> outstanding_;
};

}  // namespace platform
