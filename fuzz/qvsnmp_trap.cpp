// Fuzz target for what Ventrel's trap receiver reads from the network: any datagram is parsed as
// the receiver's net-snmp session would, and a trap it takes is classified and decoded with the
// library's MIB files; every record handed to a callback must hold terminated texts.
#include <cstdint>
#include <cstring>
#include <mutex>

#include "deviceaccess/NetSnmpSetup.h"
#include "deviceaccess/SnmpTrapDecoder.h"
#include "deviceaccess/SnmpTrapPdu.h"

namespace {

template <std::size_t N>
void mustBeTerminated(const char (&field)[N]) {
    if (memchr(field, 0, N) == nullptr) __builtin_trap();
}

qvsnmp_callbacks checkingCallbacks() {
    qvsnmp_callbacks callbacks{};
    callbacks.generic = [](qvsnmp_generic* r) {
        if (r->count < 0 || r->count > QVSNMP_GENERIC_MAX) __builtin_trap();
        for (int i = 0; i < r->count; ++i) mustBeTerminated(r->oid[i]), mustBeTerminated(r->value[i]);
        return mustBeTerminated(r->community), 0;
    };
    callbacks.alarm = [](qvsnmp_alarm* r) {
        mustBeTerminated(r->mac), mustBeTerminated(r->dev_name), mustBeTerminated(r->desc);
        return mustBeTerminated(r->community), 0;
    };
    callbacks.input = [](qvsnmp_input* r) {
        mustBeTerminated(r->name), mustBeTerminated(r->value), mustBeTerminated(r->alarm_state);
        return mustBeTerminated(r->mac), 0;
    };
    callbacks.sensor = [](qvsnmp_sensor* r) {
        mustBeTerminated(r->name), mustBeTerminated(r->state), mustBeTerminated(r->unit);
        return mustBeTerminated(r->dev_name), 0;
    };
    callbacks.cold_start = [](qvsnmp_agent* r) { return mustBeTerminated(r->src_ip), 0; };
    callbacks.link_up = [](qvsnmp_agent* r) { return mustBeTerminated(r->community), 0; };
    return callbacks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ventrel;
    static SnmpTrapDecoder decoder;
    static TrapPrintBuffer buffer;
    static const qvsnmp_callbacks callbacks = checkingCallbacks();
    std::lock_guard net(netSnmpLock());
    startNetSnmp(defaultMibsDir());
    const PduPointer pdu = parseTrapDatagram(data, size);
    if (pdu && trapRefusal(*pdu) == nullptr) decodeTrapPdu(decoder, buffer, *pdu, "127.0.0.2", 1161, callbacks);
    return 0;
}
