// The interface table reader: rows become interface objects field by field, the adapter address
// text, the totals over all interfaces (64 bits wide), failed reads, and the collection's rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mainwindow/CIpHelper.h"
#include "platform/net/IpHelper.h"
#include "platform/runtime/VbError.h"

namespace lantrix {
namespace {

using platform::net::NetworkInterface;
using platform::net::ScopedInterfaceSource;

// Fills only the fields that most tests need. The counters are 64 bits wide, so a test can pass
// values beyond 2^32.
NetworkInterface row(DWORD index, std::string name, std::uint64_t in, std::uint64_t out,
                     std::vector<BYTE> address = {}) {
    NetworkInterface item;
    item.name = std::move(name);
    item.index = index;
    item.inOctets = in;
    item.outOctets = out;
    item.address = std::move(address);
    return item;
}

// Replaces the system's interface table with one the test owns. An empty vector stands for a table
// without interfaces, an empty optional for a table that cannot be read.
class ReaderTest : public ::testing::Test {
protected:
    std::optional<std::vector<NetworkInterface>> rows = std::vector<NetworkInterface>{};
    // The lambda captures the fixture and returns the rows as they are at the time of the call, so
    // a test changes the table by assigning to rows before its next read.
    ScopedInterfaceSource source{[this] { return rows; }};
    CIpHelper helper;
};

TEST_F(ReaderTest, NoInterfacesOrNoTableGiveAnEmptyCollectionAndZeroTotals) {
    // Asked before the first call of Interfaces, so the total must start at zero and not depend on
    // an earlier read.
    EXPECT_EQ(helper.BytesReceived(), 0);
    EXPECT_EQ(helper.Interfaces()->Count(), 0);
    EXPECT_EQ(helper.BytesSent(), 0);

    rows = std::vector<NetworkInterface>{row(1, "lo", 100, 200)};
    ASSERT_EQ(helper.Interfaces()->Count(), 1);
    // A total above zero is needed here: without it, the zeros expected after the failed read
    // would not show that the old sum was dropped.
    EXPECT_EQ(helper.BytesReceived(), 100);
    rows.reset();  // the table cannot be read
    EXPECT_EQ(helper.Interfaces()->Count(), 0);
    EXPECT_EQ(helper.BytesReceived(), 0);
    EXPECT_EQ(helper.BytesSent(), 0);
}

// The values depend on the row number, so a field copied from a neighbouring row or from the wrong
// column shows up as a mismatch.
TEST_F(ReaderTest, EveryRowIsFilledFromItsOwnRow) {
    rows->clear();
    for (DWORD i = 1; i <= 60; ++i) {
        NetworkInterface item = row(i, "if" + std::to_string(i), 1000 * i, 10 * i);
        item.mtu = 1500 + i;
        item.speed = 1000 * i;
        item.type = IF_TYPE_ETHERNET_CSMACD;
        item.adminUp = i % 2 == 0;
        item.operStatus = IF_OPER_STATUS_OPERATIONAL;
        item.outQueueLength = i;
        rows->push_back(item);
    }
    const auto interfaces = helper.Interfaces();
    ASSERT_EQ(interfaces->Count(), 60);
    // Items are numbered from 1, so item i is the row pushed with index i.
    for (std::int32_t i = 1; i <= 60; ++i) {
        const auto item = interfaces->Item(i);
        // The description and the name are both filled from the row's single name.
        EXPECT_EQ(item->InterfaceDescription, "if" + std::to_string(i));
        EXPECT_EQ(item->InterfaceName, "if" + std::to_string(i));
        EXPECT_EQ(item->InterfaceIndex, i);
        EXPECT_EQ(item->OctetsReceived, 1000 * i);
        EXPECT_EQ(item->OctetsSent, 10 * i);
        EXPECT_EQ(item->MaximumTransmissionUnit, 1500 + i);
        EXPECT_EQ(item->Speed, 1000 * i);
        // Even rows were made administratively up and read as 1; odd rows are down and read as 2.
        EXPECT_EQ(item->AdminStatus, i % 2 == 0 ? 1 : 2);
        // IF_OPER_STATUS_OPERATIONAL is 5 in the Windows headers, and IF_TYPE_ETHERNET_CSMACD,
        // checked next, is 6.
        EXPECT_EQ(item->OperationalStatus, 5);
        EXPECT_EQ(item->InterfaceType, 6);
        EXPECT_EQ(item->OutputQueueLength, i);
        EXPECT_EQ(item->LastChange, 0);
    }
}

// Each byte becomes two upper-case hex digits with its leading zero kept, joined by dashes: 0x0A
// gives "0A". An adapter without an address gives an empty text.
TEST_F(ReaderTest, AdapterAddressTexts) {
    struct Case {
        const char* name;
        std::vector<BYTE> address;
        const char* text;
    } cases[] = {
        {"no address (loopback)", {}, ""},
        {"three bytes", {0x00, 0x0A, 0xFF}, "00-0A-FF"},
        {"six bytes", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, "00-1A-2B-3C-4D-5E"},
        {"twenty bytes: the first eight", std::vector<BYTE>(20, 0xAB), "AB-AB-AB-AB-AB-AB-AB-AB"},
    };
    for (const Case& c : cases) {
        rows = std::vector<NetworkInterface>{row(1, "x", 0, 0, c.address)};
        EXPECT_EQ(helper.Interfaces()->Item(1)->AdapterAddress, c.text) << c.name;
    }
}

// An item's counters are signed 32-bit numbers holding the low bits of the row's value, while the
// totals are summed from the full 64-bit values. Adding up the items would therefore not give the
// totals.
TEST_F(ReaderTest, CountersAreShownBitForBitButTotalsAreExact) {
    rows = std::vector<NetworkInterface>{row(1, "a", 0x7FFF'FFFF, 0x8000'0000), row(2, "b", 10, 0x1'0000'0005)};
    const auto interfaces = helper.Interfaces();
    EXPECT_EQ(interfaces->Item(1)->OctetsReceived, 0x7FFF'FFFF);
    // Written as a subtraction because 2147483648 does not fit an int, so the minimum cannot be
    // written as a single int literal.
    EXPECT_EQ(interfaces->Item(1)->OctetsSent, -2147483647 - 1) << "2^31 reads as a negative Long";
    EXPECT_EQ(interfaces->Item(2)->OctetsSent, 5) << "the row holds the low 32 bits";
    // Past 2^31 and past 2^32 the totals go on counting.
    EXPECT_EQ(helper.TotalReceived(), 0x8000'0009u);
    // 0x80000000 + 0x100000005 = 0x180000005. The sum keeps the bit above the low 32 that the
    // second item's counter has lost.
    EXPECT_EQ(helper.TotalSent(), 0x1'8000'0005u);
    // A double holds whole numbers exactly up to 2^53, so this total can be compared for equality.
    EXPECT_EQ(helper.BytesSent(), static_cast<double>(0x1'8000'0005u));
}

// A caller may keep a collection across later reads: a new read builds another one and leaves the
// rows of the first untouched.
TEST_F(ReaderTest, EachReadGivesANewCollectionAndTheOldOneStaysValid) {
    rows = std::vector<NetworkInterface>{row(1, "lo", 1, 1)};
    const auto first = helper.Interfaces();
    rows = std::vector<NetworkInterface>{row(1, "lo", 1, 1), row(2, "eth0", 2, 2)};
    const auto second = helper.Interfaces();
    EXPECT_NE(first, second);
    EXPECT_EQ(first->Count(), 1);
    EXPECT_EQ(first->Item(1)->InterfaceDescription, "lo");
    EXPECT_EQ(second->Count(), 2);
}

TEST(CInterfacesTest, AddTakesTheCallersObjectAndLookupsOutsideFail) {
    CInterfaces collection;
    auto item = std::make_shared<CInterface>();
    item->InterfaceName = "eth0";
    // Add empties the caller's pointer and returns the stored object, so the caller goes on
    // through the returned pointer.
    const auto added = collection.Add(item);
    EXPECT_EQ(item, nullptr) << "the caller's next row starts from a fresh object";
    EXPECT_EQ(added->InterfaceName, "eth0");
    auto fresh = std::make_shared<CInterface>();
    const auto second = collection.Add(fresh);
    ASSERT_EQ(collection.Count(), 2);

    // Gives the number of the VbError a call raises, or 0 when it raises none. An exception of
    // another type is not caught here and fails the test.
    const auto errorOf = [](auto&& call) {
        try {
            call();
        } catch (const platform::VbError& error) {
            return error.number();
        }
        return 0;
    };
    // With two items the valid positions are 1 and 2, so 0 and 3 are the nearest ones outside.
    // Error 9 is Visual Basic's "Subscript out of range", and 5 is "Invalid procedure call or
    // argument".
    EXPECT_EQ(errorOf([&] { collection.Item(0); }), 9);
    EXPECT_EQ(errorOf([&] { collection.Item(3); }), 9);
    EXPECT_EQ(errorOf([&] { collection.Item("eth0"); }), 5) << "rows have no keys";
    EXPECT_EQ(errorOf([&] { collection.Remove(3); }), 9);

    // Removing the first item moves the later ones down by one, so the object added second is now
    // found at position 1.
    collection.Remove(1);
    ASSERT_EQ(collection.Count(), 1);
    EXPECT_EQ(collection.Item(1), second);
    int walked = 0;
    // The range-based loop must agree with Count: one step, on a pointer that is not null.
    for (const auto& each : collection) walked += each != nullptr;
    EXPECT_EQ(walked, 1);
}

}  // namespace
}  // namespace lantrix
