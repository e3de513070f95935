// Fuzz target for what the SNMP control reads from the network: any datagram is decoded as an
// answer or a trap would be, every identifier and value is turned into the texts the program
// receives, and the bytes are also read as an identifier text and as an octet string.
#include "platform/controls/SnmpMessage.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace platform::snmp;
    if (const auto message = decodeMessage(data, size)) {
        std::size_t total = formatOid(message->enterprise).size() + message->community.size();
        for (const VarBind& bind : message->varbinds) {
            total += formatOid(bind.oid).size() + bind.text.size();
            if (isException(bind.type)) ++total;
            if (const auto again = parseOid(formatOid(bind.oid)); again && *again != bind.oid) __builtin_trap();
        }
        if (total == static_cast<std::size_t>(-1)) return 1;
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto oid = parseOid(text)) {
        if (parseOid(formatOid(*oid)) != oid) __builtin_trap();
    }
    (void)octetStringText(text);
    return 0;
}
