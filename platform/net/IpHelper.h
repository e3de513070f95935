// The interface table of the IP support library, read from Linux.
//
// GetIfTable fills an MIB_IFTABLE: a row count followed by 860-byte MIB_IFROW rows, laid out as
// callers that walk the buffer by offsets expect. Its counters are 32 bits wide, the low halves
// of the kernel's 64-bit counters; GetIfTable2 gives the full 64-bit octet counters, so a caller
// that takes differences over a long run never sees them wrap. Both are read from one source:
// the system's interfaces (/sys/class/net/<name>/ for the list and each one's index, type, MTU,
// speed, address, state and statistics; getifaddrs for each one's IPv4 addresses),
// or what a test installs in its place. The same list answers the workstation's own host name
// (HostLookup.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/WinTypes.h"
#include "platform/thread/LastError.h"    // NO_ERROR, ERROR_NOT_SUPPORTED
#include "platform/win/SystemMessage.h"  // ERROR_INSUFFICIENT_BUFFER

constexpr std::size_t MAX_INTERFACE_NAME_LEN = 256;
constexpr std::size_t MAXLEN_PHYSADDR = 8;
constexpr std::size_t MAXLEN_IFDESCR = 256;

// Interface types (dwType) and operational states (dwOperStatus) the table uses.
constexpr DWORD IF_TYPE_OTHER = 1;
constexpr DWORD IF_TYPE_ETHERNET_CSMACD = 6;
constexpr DWORD IF_TYPE_PPP = 23;
constexpr DWORD IF_TYPE_SOFTWARE_LOOPBACK = 24;
constexpr DWORD IF_TYPE_IEEE80211 = 71;
constexpr DWORD IF_TYPE_TUNNEL = 131;
constexpr DWORD MIB_IF_ADMIN_STATUS_UP = 1;
constexpr DWORD MIB_IF_ADMIN_STATUS_DOWN = 2;
constexpr DWORD IF_OPER_STATUS_NON_OPERATIONAL = 0;
constexpr DWORD IF_OPER_STATUS_DISCONNECTED = 2;
constexpr DWORD IF_OPER_STATUS_CONNECTING = 3;
constexpr DWORD IF_OPER_STATUS_OPERATIONAL = 5;

struct MIB_IFROW {
    WCHAR wszName[MAX_INTERFACE_NAME_LEN];
    DWORD dwIndex;
    DWORD dwType;
    DWORD dwMtu;
    DWORD dwSpeed;
    DWORD dwPhysAddrLen;
    BYTE bPhysAddr[MAXLEN_PHYSADDR];
    DWORD dwAdminStatus;
    DWORD dwOperStatus;
    DWORD dwLastChange;
    DWORD dwInOctets;
    DWORD dwInUcastPkts;
    DWORD dwInNUcastPkts;
    DWORD dwInDiscards;
    DWORD dwInErrors;
    DWORD dwInUnknownProtos;
    DWORD dwOutOctets;
    DWORD dwOutUcastPkts;
    DWORD dwOutNUcastPkts;
    DWORD dwOutDiscards;
    DWORD dwOutErrors;
    DWORD dwOutQLen;
    DWORD dwDescrLen;
    BYTE bDescr[MAXLEN_IFDESCR];
};
static_assert(sizeof(MIB_IFROW) == 860);

struct MIB_IFTABLE {
    DWORD dwNumEntries;
    MIB_IFROW table[1];  // dwNumEntries rows follow the count
};
using PMIB_IFTABLE = MIB_IFTABLE*;
using PULONG = ULONG*;

// Fills `table` (`*size` bytes) with the interface table. With no buffer or one too small it
// answers ERROR_INSUFFICIENT_BUFFER and sets `*size` to the size needed; ERROR_NOT_SUPPORTED
// when the interfaces cannot be listed; NO_ERROR (0) when the table was written. `order`
// (sort by index) is accepted; rows come in index order either way.
DWORD GetIfTable(PMIB_IFTABLE table, PULONG size, BOOL order);

// The 64-bit counters of each interface (the fields of the platform's MIB_IF_ROW2 that callers
// here read). GetIfTable2 allocates the table; FreeMibTable releases it.
struct MIB_IF_ROW2 {
    ULONG InterfaceIndex;
    std::uint64_t InOctets;
    std::uint64_t OutOctets;
};
struct MIB_IF_TABLE2 {
    ULONG NumEntries;
    MIB_IF_ROW2 Table[1];
};
using PMIB_IF_TABLE2 = MIB_IF_TABLE2*;

DWORD GetIfTable2(PMIB_IF_TABLE2* table);
void FreeMibTable(void* memory);

namespace platform::net {

// One interface as the system describes it.
struct NetworkInterface {
    std::string name;
    DWORD index = 0;
    DWORD type = IF_TYPE_OTHER;
    DWORD mtu = 0;
    DWORD speed = 0;  // bits per second, 0 when unknown
    std::vector<BYTE> address;
    bool adminUp = false;
    DWORD operStatus = IF_OPER_STATUS_NON_OPERATIONAL;
    std::uint64_t inOctets = 0, inPackets = 0, inMulticast = 0, inDiscards = 0, inErrors = 0;
    std::uint64_t outOctets = 0, outPackets = 0, outDiscards = 0, outErrors = 0;
    DWORD outQueueLength = 0;
    std::vector<std::uint32_t> ipv4Addresses;  // network byte order, as the system lists them
};

// The interfaces, or nothing when they cannot be listed.
using InterfaceSource = std::function<std::optional<std::vector<NetworkInterface>>()>;

// The system's interfaces, read from `sysfsRoot` ("/sys/class/net" unless a test points it at a
// folder of its own).
std::optional<std::vector<NetworkInterface>> systemInterfaces(const std::string& sysfsRoot = "/sys/class/net");

// The interfaces as GetIfTable sees them: the installed source's, else the system's, in index
// order; nothing when they cannot be listed.
std::optional<std::vector<NetworkInterface>> currentInterfaces();

// Installs `source` in place of the system's interfaces (an empty one restores the system) and
// returns the one it replaces.
InterfaceSource setInterfaceSource(InterfaceSource source);

// Installs a source for the life of a test.
class ScopedInterfaceSource {
public:
    explicit ScopedInterfaceSource(InterfaceSource source) : previous_(setInterfaceSource(std::move(source))) {}
    ~ScopedInterfaceSource() { setInterfaceSource(std::move(previous_)); }
    ScopedInterfaceSource(const ScopedInterfaceSource&) = delete;
    ScopedInterfaceSource& operator=(const ScopedInterfaceSource&) = delete;

private:
    InterfaceSource previous_;
};

}  // namespace platform::net
