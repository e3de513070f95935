// Fuzz target for the parser of the replies to the LAN search: any datagram is checked as it
// arrives, then signed with the test key (so the fuzzer reaches the record and its extension
// entries), parsed into a device record, and used for a setup datagram as a caller would.
#include "lansetup/DeviceReply.h"
#include "lansetup/DeviceTable.h"
#include "lansetup/SetupDatagram.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

using namespace lorvik;

namespace {

constexpr qvudps_tea_key kFuzzKey{0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210, kTeaDelta};

void parseAsReceived(std::span<const std::uint8_t> datagram, DeviceTable& table) {
    in_addr source{};
    if (datagram.size() >= 10) std::memcpy(&source.s_addr, datagram.data() + 6, 4);
    if (checkDeviceReply(datagram, source, kFuzzKey) != ReplyVerdict::Accepted) return;
    if (table.qvudps_mac_known(datagram.data()) >= 0) return;
    const auto index = static_cast<std::size_t>(table.count.load());
    fillDeviceRecord(datagram, table.records[index], table.macs[index]);
    table.count.store(table.count.load() + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto table = std::make_unique<DeviceTable>();
    const std::size_t length = std::min(size, kReceiveBufferSize);
    parseAsReceived({data, length}, *table);

    if (length >= kRecordLength) {
        std::uint8_t signedCopy[kReceiveBufferSize];
        std::memcpy(signedCopy, data, length);
        const auto check = checkValue(signedCopy, kFuzzKey);
        std::memcpy(signedCopy + kCheckOffset, check.data(), check.size());
        table->clearRecords();
        table->count.store(0);
        parseAsReceived({signedCopy, length}, *table);
        if (table->count.load() != 1) __builtin_trap();  // a signed reply from its own address is always taken

        qvudps_module& found = table->records[0];
        if (strnlen(found.mac, sizeof found.mac) != 17 || found.name[sizeof found.name - 1] != '\0' ||
            found.type_name[sizeof found.type_name - 1] != '\0')
            __builtin_trap();
        const qvudps_module request = found;
        const SetupDatagram setup = buildSetupDatagram(found, table->macs[0], request, kFuzzKey, kFuzzKey);
        if (setup.refusal == nullptr && qvudps_check_reply(setup.bytes.data(), kFuzzKey) != 1) __builtin_trap();
    }
    return 0;
}
