// The interface table reader (see CIpHelper.h).
#include "mainwindow/CIpHelper.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/net/IpHelper.h"
#include "platform/text/CodePage.h"

namespace lantrix {
namespace {

constexpr std::size_t kRowsStart = offsetof(MIB_IFTABLE, table);
constexpr std::size_t kAddressGroups = MAXLEN_PHYSADDR;  // bytes beyond the eighth are not shown
constexpr std::int32_t kLastChangeLimit = 2958446;       // the first day count past 31 Dec 9999
constexpr double kFirstDate = -657434;                   // 1 Jan 100, the earliest date

// A field of the row at `row`, read without assuming the buffer's alignment.
template <typename Field>
Field field(const std::byte* row, std::size_t offset) {
    Field value;
    std::memcpy(&value, row + offset, sizeof value);
    return value;
}

std::int32_t asLong(DWORD value) { return static_cast<std::int32_t>(value); }

std::string adapterAddress(const MIB_IFROW& row) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    const std::size_t length = std::min<std::size_t>(row.dwPhysAddrLen, kAddressGroups);
    for (std::size_t i = 0; i < length; ++i) {
        if (i > 0) text += '-';
        text += kDigits[row.bPhysAddr[i] >> 4];
        text += kDigits[row.bPhysAddr[i] & 0xF];
    }
    return text;
}

// The raw value counts hundredths of a second of up-time; it is shown as a day count, as the
// status panel always has. Values no date can hold leave the zero date.
platform::OleDate lastChange(DWORD raw) {
    const std::int32_t days = asLong(raw);
    if (days >= kLastChangeLimit || days < kFirstDate) return 0;
    return days;
}

std::string nameOf(const MIB_IFROW& row) {
    const auto* end = std::find(std::begin(row.wszName), std::end(row.wszName), u'\0');
    return platform::utf16ToUtf8(std::u16string_view(row.wszName, static_cast<std::size_t>(end - row.wszName)));
}

std::string descriptionOf(const MIB_IFROW& row) {
    const std::size_t length = std::min<std::size_t>(row.dwDescrLen, MAXLEN_IFDESCR);
    const auto* bytes = reinterpret_cast<const char*>(row.bDescr);
    return platform::ansiToUtf8(std::string_view(bytes, std::find(bytes, bytes + length, '\0') - bytes));
}

std::shared_ptr<CInterface> interfaceOf(const MIB_IFROW& row) {
    auto item = std::make_shared<CInterface>();
    item->InterfaceDescription = descriptionOf(row);
    item->AdapterAddress = adapterAddress(row);
    item->AdminStatus = asLong(row.dwAdminStatus);
    item->InterfaceIndex = asLong(row.dwIndex);
    item->DiscardedIncomingPackets = asLong(row.dwInDiscards);
    item->IncomingErrors = asLong(row.dwInErrors);
    item->NonunicastPacketsReceived = asLong(row.dwInNUcastPkts);
    item->OctetsReceived = asLong(row.dwInOctets);
    item->UnicastPacketsReceived = asLong(row.dwInUcastPkts);
    item->UnknownProtocolPackets = asLong(row.dwInUnknownProtos);
    item->LastChange = lastChange(row.dwLastChange);
    item->MaximumTransmissionUnit = asLong(row.dwMtu);
    item->OperationalStatus = asLong(row.dwOperStatus);
    item->DiscardedOutgoingPackets = asLong(row.dwOutDiscards);
    item->OutgoingErrors = asLong(row.dwOutErrors);
    item->NonunicastPacketsSent = asLong(row.dwOutNUcastPkts);
    item->OctetsSent = asLong(row.dwOutOctets);
    item->OutputQueueLength = asLong(row.dwOutQLen);
    item->UnicastPacketsSent = asLong(row.dwOutUcastPkts);
    item->Speed = asLong(row.dwSpeed);
    item->InterfaceType = asLong(row.dwType);
    item->InterfaceName = nameOf(row);
    return item;
}

}  // namespace

CIpHelper::CIpHelper() : interfaces_(std::make_shared<CInterfaces>()) {}

std::shared_ptr<CInterfaces> CIpHelper::Interfaces() {
    interfaces_ = std::make_shared<CInterfaces>();
    ReadInterfaceTable();
    return interfaces_;
}

void CIpHelper::ReadInterfaceTable() {
    received_ = 0;
    sent_ = 0;
    ULONG size = 0;
    if (GetIfTable(nullptr, &size, FALSE) == ERROR_NOT_SUPPORTED) return;
    // Not retried when the table grew between the two calls: the next read sees it.
    std::vector<std::byte> buffer(std::max<std::size_t>(size, kRowsStart));
    if (GetIfTable(reinterpret_cast<PMIB_IFTABLE>(buffer.data()), &size, FALSE) != NO_ERROR) return;

    const DWORD count = field<DWORD>(buffer.data(), 0);
    const std::size_t rowsThere = (buffer.size() - kRowsStart) / sizeof(MIB_IFROW);
    std::uint64_t rowsReceived = 0, rowsSent = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(count, rowsThere); ++i) {
        MIB_IFROW row;
        std::memcpy(&row, buffer.data() + kRowsStart + i * sizeof(MIB_IFROW), sizeof row);
        std::shared_ptr<CInterface> item = interfaceOf(row);
        rowsReceived += row.dwInOctets;
        rowsSent += row.dwOutOctets;
        interfaces_->Add(item);
    }
    readTotals(rowsReceived, rowsSent);
}

// The totals over all interfaces from their full counters; the rows' 32-bit counters serve
// only when those cannot be read.
void CIpHelper::readTotals(std::uint64_t rowsReceived, std::uint64_t rowsSent) {
    PMIB_IF_TABLE2 table = nullptr;
    if (GetIfTable2(&table) != NO_ERROR) {
        received_ = rowsReceived;
        sent_ = rowsSent;
        return;
    }
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        received_ += table->Table[i].InOctets;
        sent_ += table->Table[i].OutOctets;
    }
    FreeMibTable(table);
}

}  // namespace lantrix
