// The interface table: how a /sys/class/net folder becomes interfaces, how interfaces become
// the 860-byte rows and the 64-bit counters, the buffer protocol of GetIfTable, and the real
// loopback interface counting bytes sent over it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include "platform/net/IpHelper.h"
#include "platform/runtime/tests/TempFolder.h"

namespace platform::net {
namespace {

using platform::testing::TempFolder;
using platform::testing::writeFile;

// One interface folder as the kernel shows it; an empty value leaves the file out.
void addInterface(const TempFolder& root, const std::string& name, const std::map<std::string, std::string>& files) {
    const auto folder = root.path() / name;
    // Creating the statistics subfolder also creates the interface folder above it, so keys such
    // as "statistics/rx_bytes" can be written straight away, and an interface with no files still
    // has its folder.
    std::filesystem::create_directories(folder / "statistics");
    for (const auto& [file, value] : files)
        if (!value.empty()) writeFile((folder / file).string(), value + "\n");
}

// Returns a reference into the caller's list, so the list must outlive it and must not grow
// meanwhile. A missing name throws, which gtest reports as a failure of the running test, so the
// callers need no check of their own.
const NetworkInterface& named(const std::vector<NetworkInterface>& list, const std::string& name) {
    const auto found = std::find_if(list.begin(), list.end(), [&](const auto& i) { return i.name == name; });
    if (found == list.end()) throw std::runtime_error("no interface " + name);
    return *found;
}

TEST(SystemInterfaces, ReadsEachInterfaceFolder) {
    TempFolder root;
    // Both byte counters lie past 32 bits: 4294967297 is 2^32 + 1 and would read back as 1 if a
    // step on the way cut it to 32 bits. Bit 0 of the flags 0x1003 is the up switch.
    addInterface(root, "eth0", {{"ifindex", "2"}, {"type", "1"}, {"mtu", "1500"}, {"speed", "1000"},
                                {"addr_len", "6"}, {"address", "02:4f:53:00:00:0a"}, {"flags", "0x1003"},
                                {"operstate", "up"}, {"tx_queue_len", "1000"},
                                {"statistics/rx_bytes", "5000000000"}, {"statistics/rx_packets", "70"},
                                {"statistics/multicast", "20"}, {"statistics/tx_bytes", "4294967297"},
                                {"statistics/tx_errors", "3"}});
    // Flags 0x9 have bit 0 set, so this interface is up although its operstate says unknown. There
    // is no speed file and no statistics file.
    addInterface(root, "lo", {{"ifindex", "1"}, {"type", "772"}, {"mtu", "65536"}, {"addr_len", "6"},
                              {"address", "00:00:00:00:00:00"}, {"flags", "0x9"}, {"operstate", "unknown"}});
    // Flags 0x1002 have bit 0 clear, so the interface is switched off. The address has 20 bytes,
    // which shows that the reader does not assume the usual six.
    addInterface(root, "ib0", {{"ifindex", "3"}, {"type", "32"}, {"addr_len", "20"}, {"flags", "0x1002"},
                               {"operstate", "down"},
                               {"address", "80:00:02:08:fe:80:00:00:00:00:00:00:00:02:c9:03:00:0d:b1:41"}});
    addInterface(root, "wlan0", {{"ifindex", "4"}, {"type", "1"}, {"speed", "-1"}, {"operstate", "dormant"}});
    // The type file of wlan0 holds 1, the same as eth0. The wireless subfolder is what makes the
    // difference between IF_TYPE_IEEE80211 and IF_TYPE_ETHERNET_CSMACD in the checks below.
    std::filesystem::create_directories(root.path() / "wlan0" / "wireless");
    addInterface(root, "tun0", {{"ifindex", "5"}, {"type", "65534"}, {"addr_len", "0"}, {"speed", "100000"}});

    const auto list = systemInterfaces(root.path().string());
    // Stops the test on an empty result, because the lines below dereference it. The interfaces
    // are then looked up by name, so the order in which folders are read does not matter here.
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 5u);

    const NetworkInterface& eth = named(*list, "eth0");
    EXPECT_EQ(eth.index, 2u);
    EXPECT_EQ(eth.type, IF_TYPE_ETHERNET_CSMACD);
    EXPECT_EQ(eth.mtu, 1500u);
    // The speed file counts megabits per second and the field counts bits: 1000 becomes 1000 *
    // 1,000,000.
    EXPECT_EQ(eth.speed, 1'000'000'000u);
    EXPECT_EQ(eth.address, (std::vector<BYTE>{0x02, 0x4F, 0x53, 0x00, 0x00, 0x0A}));
    EXPECT_TRUE(eth.adminUp);
    EXPECT_EQ(eth.operStatus, IF_OPER_STATUS_OPERATIONAL);
    EXPECT_EQ(eth.outQueueLength, 1000u);
    EXPECT_EQ(eth.inOctets, 5'000'000'000u);
    EXPECT_EQ(eth.outOctets, 4'294'967'297u);
    EXPECT_EQ(eth.inMulticast, 20u);
    EXPECT_EQ(eth.outErrors, 3u);

    const NetworkInterface& lo = named(*list, "lo");
    EXPECT_EQ(lo.type, IF_TYPE_SOFTWARE_LOOPBACK);
    EXPECT_EQ(lo.operStatus, IF_OPER_STATUS_OPERATIONAL) << "unknown follows the up switch";
    EXPECT_EQ(lo.speed, 0u) << "no speed file";

    const NetworkInterface& ib = named(*list, "ib0");
    EXPECT_EQ(ib.type, IF_TYPE_OTHER);
    EXPECT_EQ(ib.address.size(), 20u);
    // The up switch comes from bit 0 of the flags, which 0x1002 leaves clear.
    EXPECT_FALSE(ib.adminUp);
    EXPECT_EQ(ib.operStatus, IF_OPER_STATUS_DISCONNECTED);

    const NetworkInterface& wlan = named(*list, "wlan0");
    EXPECT_EQ(wlan.type, IF_TYPE_IEEE80211);
    EXPECT_EQ(wlan.speed, 0u) << "a link that is down reports -1";
    EXPECT_EQ(wlan.operStatus, IF_OPER_STATUS_CONNECTING);

    const NetworkInterface& tun = named(*list, "tun0");
    EXPECT_EQ(tun.type, IF_TYPE_TUNNEL);
    EXPECT_TRUE(tun.address.empty());
    // 100000 Mb/s is 100,000,000,000 b/s, while 32 bits end at 4,294,967,295. The value has to
    // stop at that limit: plain truncation would give 1,215,752,192, a believable but wrong speed.
    EXPECT_EQ(tun.speed, 0xFFFFFFFFu) << "100 Gb/s is more than the field holds";
}

TEST(SystemInterfaces, AMissingFolderListsNothing) {
    // A folder that cannot be read gives an empty result, which is different from a list with no
    // entries; GetIfTable reports the two cases differently.
    EXPECT_FALSE(systemInterfaces("/nonexistent/sys/class/net"));
}

// Builds an interface whose counters are chosen for the row checks: inOctets needs more than 32
// bits, and inPackets includes the multicast packets, so 100 packets with 30 multicast leave 70
// unicast.
NetworkInterface sample(DWORD index, std::string name) {
    NetworkInterface item;
    item.name = std::move(name);
    item.index = index;
    item.type = IF_TYPE_ETHERNET_CSMACD;
    item.mtu = 1500;
    item.speed = 100'000'000;
    item.address = {0x00, 0x0A, 0xFF, 0x01, 0x02, 0x03};
    item.adminUp = true;
    item.operStatus = IF_OPER_STATUS_OPERATIONAL;
    item.inOctets = 0x1'0000'0010;  // past 4 GiB
    item.inPackets = 100;
    item.inMulticast = 30;
    item.outOctets = 2000;
    item.outPackets = 40;
    item.outQueueLength = 7;
    return item;
}

// The table as a caller gets it: the size query, then the call with a buffer of that size.
std::vector<std::byte> readTable() {
    ULONG size = 0;
    // These are EXPECT checks because gtest's ASSERT macros need a function that returns void.
    // With no buffer the call fails but writes the needed byte count into size, and the allocation
    // below depends on it.
    EXPECT_EQ(GetIfTable(nullptr, &size, FALSE), ERROR_INSUFFICIENT_BUFFER);
    std::vector<std::byte> buffer(size);
    // Size still holds the answer of the first call. The two calls must see the same list, since a
    // table that grew between them would fail here.
    EXPECT_EQ(GetIfTable(reinterpret_cast<PMIB_IFTABLE>(buffer.data()), &size, FALSE), NO_ERROR);
    return buffer;
}

// Rows follow the 4-byte count without gaps, so row 2 starts at 4 + 2 * 860 = 1724. The index is
// not checked: it must be below the count in the buffer. Copying the bytes out avoids reading them
// through a pointer to another type.
MIB_IFROW rowAt(const std::vector<std::byte>& buffer, std::size_t i) {
    MIB_IFROW row;
    std::memcpy(&row, buffer.data() + 4 + i * 860, sizeof row);
    return row;
}

TEST(GetIfTable, WritesTheCountAndOneRowPerInterfaceInIndexOrder) {
    // Its address of 20 bytes and its name of 300 characters are both longer than the row's
    // fields, so the last row shows how each is cut.
    NetworkInterface long_ = sample(9, "ib0");
    long_.address.assign(20, 0xAB);
    long_.name = std::string(300, 'x');
    // The source lists the indexes as 3, 9, 1, so the order 1, 3, 9 in the table has to come from
    // sorting by index.
    ScopedInterfaceSource source([&] { return std::vector<NetworkInterface>{sample(3, "eth1"), long_, sample(1, "lo")}; });

    const std::vector<std::byte> buffer = readTable();
    ASSERT_EQ(buffer.size(), 4u + 3 * 860);
    DWORD count = 0;
    std::memcpy(&count, buffer.data(), 4);
    ASSERT_EQ(count, 3u);

    const MIB_IFROW lo = rowAt(buffer, 0);
    EXPECT_EQ(lo.dwIndex, 1u);
    // The string is built from a bare pointer, so this check also relies on a terminating zero in
    // wszName. The description is read by its length instead, and that length does not count a
    // terminator.
    EXPECT_EQ(std::u16string(lo.wszName), u"lo");
    EXPECT_EQ(lo.dwDescrLen, 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(lo.bDescr), lo.dwDescrLen), "lo");
    // inOctets is 0x1'0000'0010; the 32-bit field drops the leading 1 and keeps 0x10. GetIfTable2
    // is the call that returns the whole value.
    EXPECT_EQ(lo.dwInOctets, 0x10u) << "the low 32 bits";
    EXPECT_EQ(lo.dwInUcastPkts, 70u);
    EXPECT_EQ(lo.dwInNUcastPkts, 30u);
    EXPECT_EQ(lo.dwOutOctets, 2000u);
    EXPECT_EQ(lo.dwOutQLen, 7u);
    EXPECT_EQ(lo.dwAdminStatus, MIB_IF_ADMIN_STATUS_UP);
    EXPECT_EQ(lo.dwPhysAddrLen, 6u);
    EXPECT_EQ(lo.bPhysAddr[2], 0xFF);

    EXPECT_EQ(rowAt(buffer, 1).dwIndex, 3u);
    const MIB_IFROW ib = rowAt(buffer, 2);
    EXPECT_EQ(ib.dwPhysAddrLen, 8u) << "never more than the field holds";
    // The name field holds 256 units, and the last one stays free for the terminating zero, so 300
    // characters are cut to 255.
    EXPECT_EQ(std::u16string(ib.wszName).size(), 255u);
    EXPECT_EQ(ib.dwDescrLen, 255u);
}

TEST(GetIfTable, AnswersTheBufferProtocol) {
    std::vector<NetworkInterface> interfaces{sample(1, "lo")};
    // The lambda captures the vector by reference, so changes made to it between the calls show up
    // in the next call.
    ScopedInterfaceSource source([&] { return interfaces; });

    // Without a size pointer there is nowhere to write the needed size, so this is a parameter
    // error and not a short buffer.
    EXPECT_EQ(GetIfTable(nullptr, nullptr, FALSE), ERROR_INVALID_PARAMETER);
    ULONG size = 0;
    ASSERT_EQ(GetIfTable(nullptr, &size, FALSE), ERROR_INSUFFICIENT_BUFFER);
    // One row: 4 bytes of count plus 860.
    EXPECT_EQ(size, 864u);
    std::vector<std::byte> buffer(size);
    interfaces.push_back(sample(2, "eth0"));  // the table grew after the size query
    // The buffer has 864 bytes and two rows need 1724. The failed call updates size again, so a
    // caller can retry with a larger buffer until the table fits.
    EXPECT_EQ(GetIfTable(reinterpret_cast<PMIB_IFTABLE>(buffer.data()), &size, FALSE), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, 4u + 2 * 860);

    interfaces.clear();
    size = 0;
    // Even an empty table needs 4 bytes for its count, so a size of 0 is still too small.
    EXPECT_EQ(GetIfTable(nullptr, &size, FALSE), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, 4u) << "no interfaces: a table of no rows";
}

TEST(GetIfTable, ASystemWithoutAListIsNotSupported) {
    // An empty optional means that no list could be had at all. An empty vector would be a valid
    // table with no rows, as in the test above.
    ScopedInterfaceSource source([] { return std::optional<std::vector<NetworkInterface>>(); });
    ULONG size = 0;
    EXPECT_EQ(GetIfTable(nullptr, &size, FALSE), ERROR_NOT_SUPPORTED);
    PMIB_IF_TABLE2 table = nullptr;
    EXPECT_EQ(GetIfTable2(&table), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(table, nullptr);
}

TEST(GetIfTable2, GivesTheFullCounters) {
    ScopedInterfaceSource source([] { return std::vector<NetworkInterface>{sample(2, "eth0"), sample(1, "lo")}; });
    PMIB_IF_TABLE2 table = nullptr;
    ASSERT_EQ(GetIfTable2(&table), NO_ERROR);
    ASSERT_EQ(table->NumEntries, 2u);
    // The rows are sorted by index here too: lo was listed second but has index 1.
    EXPECT_EQ(table->Table[0].InterfaceIndex, 1u);
    EXPECT_EQ(table->Table[0].InOctets, 0x1'0000'0010u);
    EXPECT_EQ(table->Table[1].OutOctets, 2000u);
    // The call allocated the table, and the caller gives it back with FreeMibTable.
    FreeMibTable(table);
}

// The loopback interface of this machine counts what is sent over it.
TEST(SystemInterfaces, TheLoopbackInterfaceListsItsAddress) {
    const auto interfaces = systemInterfaces();
    ASSERT_TRUE(interfaces);
    const auto lo = std::find_if(interfaces->begin(), interfaces->end(),
                                 [](const auto& i) { return i.type == IF_TYPE_SOFTWARE_LOOPBACK; });
    if (lo == interfaces->end()) GTEST_SKIP() << "no loopback interface in /sys/class/net";
    EXPECT_NE(std::find(lo->ipv4Addresses.begin(), lo->ipv4Addresses.end(), htonl(INADDR_LOOPBACK)),
              lo->ipv4Addresses.end());
}

TEST(GetIfTable2, TheLoopbackInterfaceCountsBytesSentOverIt) {
    // Adds up the received bytes of the loopback interfaces. The type comes from systemInterfaces
    // and the counter from GetIfTable2, and the two lists are joined on the interface index.
    const auto loopbackOctets = [] {
        PMIB_IF_TABLE2 table = nullptr;
        EXPECT_EQ(GetIfTable2(&table), NO_ERROR);
        std::uint64_t octets = 0;
        const auto interfaces = systemInterfaces();
        for (ULONG i = 0; table && i < table->NumEntries; ++i)
            for (const NetworkInterface& item : *interfaces)
                if (item.type == IF_TYPE_SOFTWARE_LOOPBACK && item.index == table->Table[i].InterfaceIndex)
                    octets += table->Table[i].InOctets;
        FreeMibTable(table);
        return octets;
    };
    // A fresh network namespace has its loopback interface down: nothing can be sent over it.
    const auto interfaces = systemInterfaces();
    if (!interfaces || std::none_of(interfaces->begin(), interfaces->end(), [](const auto& i) {
            return i.type == IF_TYPE_SOFTWARE_LOOPBACK && i.adminUp;
        }))
        GTEST_SKIP() << "no loopback interface that is up in /sys/class/net";

    const int receiver = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the address is still 0, so the kernel picks a free one. The getsockname call
    // below writes it back into the same address, which sendto then uses as its target.
    ASSERT_EQ(::bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(receiver, reinterpret_cast<sockaddr*>(&address), &length);

    // The counter covers earlier traffic as well, so just the difference between two readings says
    // anything about this test.
    const std::uint64_t before = loopbackOctets();
    constexpr int kDatagrams = 64;
    constexpr std::size_t kSize = 8192;
    const std::vector<char> payload(kSize, 'x');
    std::vector<char> sink(kSize);
    // Each datagram is taken out before the next one is sent, so the receive buffer does not fill
    // up and lose any of them.
    for (int i = 0; i < kDatagrams; ++i) {
        ASSERT_EQ(::sendto(sender, payload.data(), kSize, 0, reinterpret_cast<sockaddr*>(&address), sizeof address),
                  static_cast<ssize_t>(kSize));
        ::recv(receiver, sink.data(), kSize, 0);
    }
    // The payload alone is 64 * 8192 = 524,288 bytes. Headers and the traffic of other programs
    // count too, so the difference may be larger but not smaller.
    EXPECT_GE(loopbackOctets() - before, kDatagrams * kSize);
    ::close(sender);
    ::close(receiver);
}

}  // namespace
}  // namespace platform::net
