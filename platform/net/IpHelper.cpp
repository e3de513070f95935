// The interface table (see IpHelper.h).
#include "platform/net/IpHelper.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>

#include "platform/text/CodePage.h"

#include <ifaddrs.h>
#include <netinet/in.h>

namespace platform::net {
namespace {

namespace fs = std::filesystem;

// Kernel link types (ARPHRD_*) that have an interface type of their own.
constexpr long kLinkEther = 1;
constexpr long kLinkPpp = 512;
constexpr long kLinkTunnel = 768;
constexpr long kLinkTunnel6 = 769;
constexpr long kLinkLoopback = 772;
constexpr long kLinkSit = 776;
constexpr long kLinkIpGre = 778;
constexpr long kLinkNone = 65534;  // tun devices
// The lowest bit of the interface's flags: 0x1003 has it set, 0x1002 does not.
constexpr unsigned long kFlagUp = 0x1;

// Guards installedSource only; the source itself is called without it.
std::mutex sourceLock;
InterfaceSource installedSource;

// The first line of a file, without its line end; nothing when it cannot be read (some
// attributes, such as the speed of a link that is down, refuse to be read).
std::optional<std::string> readLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    return line;
}

// Reads the number at the start of the line and ignores what follows it. A value out of range for
// Number, or a minus sign with an unsigned Number, gives nothing, so callers choose their own
// fallback.
template <typename Number>
std::optional<Number> readNumber(const fs::path& file, int base = 10) {
    const auto line = readLine(file);
    if (!line) return std::nullopt;
    std::string_view text = *line;
    // std::from_chars takes no "0x" prefix: left in place, "0x1003" would parse as 0 and stop at
    // the x.
    if (base == 16 && text.starts_with("0x")) text.remove_prefix(2);
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end == text.data()) return std::nullopt;
    return value;
}

// The wireless mark matters only for Ethernet links, because Linux wireless cards commonly report
// the Ethernet link type too. A type that could not be read arrives as 0 and falls to the default.
DWORD interfaceType(long linkType, bool wireless) {
    switch (linkType) {
        case kLinkEther: return wireless ? IF_TYPE_IEEE80211 : IF_TYPE_ETHERNET_CSMACD;
        case kLinkLoopback: return IF_TYPE_SOFTWARE_LOOPBACK;
        case kLinkPpp: return IF_TYPE_PPP;
        case kLinkTunnel:
        case kLinkTunnel6:
        case kLinkSit:
        case kLinkIpGre:
        case kLinkNone: return IF_TYPE_TUNNEL;
        default: return IF_TYPE_OTHER;
    }
}

// The kernel's operational state; "unknown" (loopback, many virtual links) follows the
// administrative switch.
DWORD operationalStatus(const std::string& state, bool adminUp) {
    if (state == "up") return IF_OPER_STATUS_OPERATIONAL;
    if (state == "dormant" || state == "testing") return IF_OPER_STATUS_CONNECTING;
    if (state == "unknown") return adminUp ? IF_OPER_STATUS_OPERATIONAL : IF_OPER_STATUS_DISCONNECTED;
    // Empty means that the state file could not be read or its first line was blank. Other states,
    // such as "down" or "lowerlayerdown", count as disconnected.
    if (state.empty()) return IF_OPER_STATUS_NON_OPERATIONAL;
    return IF_OPER_STATUS_DISCONNECTED;
}

// "02:4f:53:00:00:02" as bytes; nothing left of a text that is no address.
std::vector<BYTE> hardwareAddress(const std::string& text) {
    std::vector<BYTE> bytes;
    // Each step covers two digits and a separator, whose character is not checked: 17 characters
    // give positions 0, 3, 6, 9, 12 and 15, so six bytes.
    for (std::size_t at = 0; at + 2 <= text.size(); at += 3) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(text.data() + at, text.data() + at + 2, value, 16);
        // Both characters must be hex digits. In "2:" parsing stops after one, and the whole
        // address is given up rather than returned in part.
        if (error != std::errc() || end != text.data() + at + 2) return {};
        bytes.push_back(static_cast<BYTE>(value));
    }
    return bytes;
}

// Limits the value before narrowing, since a plain cast would wrap: 1000 Mbit/s fits as
// 1000000000, while 10000 Mbit/s exceeds the 32-bit range and becomes 4294967295.
DWORD clampToDword(std::uint64_t value) {
    return static_cast<DWORD>(std::min<std::uint64_t>(value, std::numeric_limits<DWORD>::max()));
}

// Each attribute is read on its own, and one that is missing or unreadable gets a fallback, so an
// interface that vanishes halfway still yields an item. The values are not one atomic snapshot.
NetworkInterface readInterface(const fs::path& folder) {
    NetworkInterface item;
    item.name = folder.filename().string();
    item.index = readNumber<DWORD>(folder / "ifindex").value_or(0);
    item.type = interfaceType(readNumber<long>(folder / "type").value_or(0), fs::exists(folder / "wireless"));
    item.mtu = readNumber<DWORD>(folder / "mtu").value_or(0);
    // The kernel can report -1 for an unknown speed, hence the signed type; zero and negative
    // values leave the speed at 0.
    if (const auto megabits = readNumber<long long>(folder / "speed"); megabits && *megabits > 0)
        item.speed = clampToDword(static_cast<std::uint64_t>(*megabits) * 1'000'000);
    const auto addressLength = readNumber<std::size_t>(folder / "addr_len").value_or(0);
    if (addressLength > 0) {
        item.address = hardwareAddress(readLine(folder / "address").value_or(""));
        if (item.address.size() > addressLength) item.address.resize(addressLength);
    }
    item.adminUp = (readNumber<unsigned long>(folder / "flags", 16).value_or(0) & kFlagUp) != 0;
    // Needs adminUp from the line above, because the "unknown" state is decided by it.
    item.operStatus = operationalStatus(readLine(folder / "operstate").value_or(""), item.adminUp);
    item.outQueueLength = readNumber<DWORD>(folder / "tx_queue_len").value_or(0);

    const fs::path statistics = folder / "statistics";
    const auto counter = [&](const char* name) { return readNumber<std::uint64_t>(statistics / name).value_or(0); };
    item.inOctets = counter("rx_bytes");
    item.inPackets = counter("rx_packets");
    item.inMulticast = counter("multicast");
    item.inDiscards = counter("rx_dropped");
    item.inErrors = counter("rx_errors");
    item.outOctets = counter("tx_bytes");
    item.outPackets = counter("tx_packets");
    item.outDiscards = counter("tx_dropped");
    item.outErrors = counter("tx_errors");
    return item;
}

// The IPv4 addresses of every interface, by name, in the order the system lists them.
std::map<std::string, std::vector<std::uint32_t>> ipv4AddressesByName() {
    std::map<std::string, std::vector<std::uint32_t>> addresses;
    ifaddrs* list = nullptr;
    // A failure gives an empty map, so the interfaces are still listed, just without IPv4
    // addresses.
    if (::getifaddrs(&list) != 0) return addresses;
    for (const ifaddrs* each = list; each != nullptr; each = each->ifa_next) {
        // An interface may be listed without an address, so the pointer is checked before its
        // family is read.
        if (each->ifa_name == nullptr || each->ifa_addr == nullptr || each->ifa_addr->sa_family != AF_INET) continue;
        sockaddr_in address{};
        std::memcpy(&address, each->ifa_addr, sizeof address);
        addresses[each->ifa_name].push_back(address.sin_addr.s_addr);
    }
    ::freeifaddrs(list);
    return addresses;
}

// Counters are the low 32 bits of the kernel's, as the 32-bit table holds them.
DWORD low32(std::uint64_t value) { return static_cast<DWORD>(value); }

// Starts from a zeroed row: fields not set here, such as dwInUnknownProtos and dwOutNUcastPkts,
// stay 0, and the shortened texts keep a terminating zero.
MIB_IFROW makeRow(const NetworkInterface& item) {
    MIB_IFROW row{};
    const std::u16string name = utf8ToUtf16(item.name);
    // At most 255 UTF-16 units are copied, which leaves the last one as the terminator.
    std::copy_n(name.begin(), std::min(name.size(), MAX_INTERFACE_NAME_LEN - 1), row.wszName);
    row.dwIndex = item.index;
    row.dwType = item.type;
    row.dwMtu = item.mtu;
    row.dwSpeed = item.speed;
    // The row has room for 8 bytes, so a longer hardware address, such as InfiniBand's 20 bytes,
    // is cut to its first 8.
    row.dwPhysAddrLen = static_cast<DWORD>(std::min(item.address.size(), MAXLEN_PHYSADDR));
    std::copy_n(item.address.begin(), row.dwPhysAddrLen, row.bPhysAddr);
    row.dwAdminStatus = item.adminUp ? MIB_IF_ADMIN_STATUS_UP : MIB_IF_ADMIN_STATUS_DOWN;
    row.dwOperStatus = item.operStatus;
    row.dwLastChange = 0;
    row.dwInOctets = low32(item.inOctets);
    row.dwInNUcastPkts = low32(item.inMulticast);
    // Unicast is the total less multicast, subtracted in 64 bits before narrowing. The inner
    // minimum stops it going below zero when the counters were read at different moments: 100 and
    // 30 give 70, 10 and 12 give 0.
    row.dwInUcastPkts = low32(item.inPackets - std::min(item.inPackets, item.inMulticast));
    row.dwInDiscards = low32(item.inDiscards);
    row.dwInErrors = low32(item.inErrors);
    row.dwOutOctets = low32(item.outOctets);
    row.dwOutUcastPkts = low32(item.outPackets);
    row.dwOutDiscards = low32(item.outDiscards);
    row.dwOutErrors = low32(item.outErrors);
    row.dwOutQLen = item.outQueueLength;
    // Linux keeps no description apart from the name; the name is what the operator knows.
    const std::string description = utf8ToAnsi(item.name);
    // The length leaves out the terminating zero and is at most 255.
    row.dwDescrLen = static_cast<DWORD>(std::min(description.size(), MAXLEN_IFDESCR - 1));
    std::memcpy(row.bDescr, description.data(), row.dwDescrLen);
    return row;
}

}  // namespace

std::optional<std::vector<NetworkInterface>> systemInterfaces(const std::string& sysfsRoot) {
    std::error_code error;
    fs::directory_iterator entries(sysfsRoot, error);
    if (error) return std::nullopt;
    // These addresses come from the running machine even when sysfsRoot points elsewhere; they are
    // matched to folders by name alone.
    auto addresses = ipv4AddressesByName();
    std::vector<NetworkInterface> interfaces;
    for (const fs::directory_entry& entry : entries) {
        if (!entry.is_directory(error)) continue;  // follows the links /sys keeps there
        interfaces.push_back(readInterface(entry.path()));
        if (const auto found = addresses.find(interfaces.back().name); found != addresses.end())
            interfaces.back().ipv4Addresses = std::move(found->second);
    }
    return interfaces;
}

std::optional<std::vector<NetworkInterface>> currentInterfaces() {
    InterfaceSource source;
    {
        // The source is copied under the lock and called after it is released, so a slow source
        // blocks nobody and may itself call setInterfaceSource() without deadlock.
        std::lock_guard lock(sourceLock);
        source = installedSource;
    }
    auto interfaces = source ? source() : systemInterfaces();
    if (interfaces)
        std::stable_sort(interfaces->begin(), interfaces->end(),
                         [](const NetworkInterface& a, const NetworkInterface& b) { return a.index < b.index; });
    return interfaces;
}

// The swap leaves the earlier source in the parameter, which is then returned. A
// currentInterfaces() call already under way may still use its copy of the old one.
InterfaceSource setInterfaceSource(InterfaceSource source) {
    std::lock_guard lock(sourceLock);
    std::swap(installedSource, source);
    return source;
}

}  // namespace platform::net

DWORD GetIfTable(PMIB_IFTABLE table, PULONG size, BOOL /*order*/) {
    if (size == nullptr) return ERROR_INVALID_PARAMETER;
    const auto interfaces = platform::net::currentInterfaces();
    if (!interfaces) return ERROR_NOT_SUPPORTED;
    // The count takes 4 bytes and each row 860, so three interfaces need 4 + 3 * 860 = 2584 bytes.
    const std::size_t needed = offsetof(MIB_IFTABLE, table) + interfaces->size() * sizeof(MIB_IFROW);
    if (needed > std::numeric_limits<ULONG>::max()) return ERROR_NOT_SUPPORTED;
    // The list is read afresh on every call, so a buffer sized by an earlier call can be too small
    // again if an interface has appeared; callers should be ready to repeat.
    if (table == nullptr || *size < needed) {
        *size = static_cast<ULONG>(needed);
        return ERROR_INSUFFICIENT_BUFFER;
    }
    // Written byte-wise: the caller's buffer holds as many rows as there are, not the one row
    // the declaration shows.
    auto* bytes = reinterpret_cast<BYTE*>(table);
    const DWORD count = static_cast<DWORD>(interfaces->size());
    std::memcpy(bytes, &count, sizeof count);
    for (std::size_t i = 0; i < interfaces->size(); ++i) {
        const MIB_IFROW row = platform::net::makeRow((*interfaces)[i]);
        std::memcpy(bytes + offsetof(MIB_IFTABLE, table) + i * sizeof(MIB_IFROW), &row, sizeof row);
    }
    return NO_ERROR;
}

// The output pointer is cleared first, so a later failure leaves the caller with null. On success
// the caller owns the block.
DWORD GetIfTable2(PMIB_IF_TABLE2* table) {
    if (table == nullptr) return ERROR_INVALID_PARAMETER;
    *table = nullptr;
    const auto interfaces = platform::net::currentInterfaces();
    if (!interfaces) return ERROR_NOT_SUPPORTED;
    // Room for at least one row keeps the block as large as the declared structure even with no
    // interfaces. With an 8-byte header and 24-byte rows, none takes 32 bytes and three take 80.
    const std::size_t bytes = offsetof(MIB_IF_TABLE2, Table) + std::max<std::size_t>(interfaces->size(), 1) * sizeof(MIB_IF_ROW2);
    auto* result = static_cast<MIB_IF_TABLE2*>(std::calloc(1, bytes));
    if (result == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
    result->NumEntries = static_cast<ULONG>(interfaces->size());
    for (std::size_t i = 0; i < interfaces->size(); ++i) {
        const platform::net::NetworkInterface& item = (*interfaces)[i];
        result->Table[i] = {item.index, item.inOctets, item.outOctets};
    }
    *table = result;
    return NO_ERROR;
}

// Matches the calloc() in GetIfTable2; null is accepted and does nothing.
void FreeMibTable(void* memory) { std::free(memory); }
