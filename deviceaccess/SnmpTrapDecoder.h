// Classifying one trap by the MIB names of its objects and filling the record of its kind.
//
// The receiver's post-parse hook feeds a trap in: begin() with the trap's header, add() with
// each object's identifier and value texts as net-snmp prints them (at most 99 characters each),
// finish() with the installed callbacks, which calls the callback of the trap's kind with a copy
// of its record:
// - generic-trap 0 (coldStart) and 3 (linkUp): the agent record (sender's address and port);
// - an object "HALCYR-MIB::tsAlarmId." / "TARVOS-MIB::tsAlarmId.": an alarm record;
// - "...::inpName.": an input record; "...::sensName.": a sensor record;
// - anything else: the generic record with up to 100 objects as texts.
// The MAC object (infoAddressMAC, or the family's 70.1.0) and RFC1213-MIB::sysName fill the MAC
// and device name of the record, when they come before the object that decides the kind.
//
// The alarm, input and sensor records live on from trap to trap: an object a trap does not
// carry keeps the previous trap's value. One decoder serves one receiver; it is not shared
// between threads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "deviceaccess/QvSnmp.h"

namespace ventrel {

// The header of one trap and who sent it.
struct TrapHeader {
    const char* community = "";
    std::size_t communityLength = 0;
    std::int32_t genericTrap = 0;
    std::int32_t specificTrap = 0;
    const char* sourceAddress = "";  // at most 15 characters
    std::int32_t sourcePort = 0;
};

class SnmpTrapDecoder {
public:
    enum class Kind { Unclassified, Generic, Alarm, Input, Sensor, ColdStart, LinkUp };

    void begin(const TrapHeader& header);
    void add(const char* oid, const char* value);
    // Calls the callback of the trap's kind (a null pointer is skipped); returns the kind.
    Kind finish(const qvsnmp_callbacks& callbacks);

private:
    void classify(const char* oid, const char* value);
    void store(const char* oid, const char* value);
    void startGeneric();
    void fillAlarm(const char* oid, const char* value);
    void fillInput(const char* oid, const char* value);
    void fillSensor(const char* oid, const char* value);

    Kind kind_ = Kind::Unclassified;
    std::int32_t genericTrap_ = 0;
    std::int32_t specificTrap_ = 0;
    char community_[QVSNMP_COMMUNITY_SIZE] = {};
    char sourceAddress_[QVSNMP_IP_SIZE] = {};
    std::int32_t sourcePort_ = 0;
    char mac_[QVSNMP_TEXT_SIZE] = {};
    char devName_[QVSNMP_NAME_SIZE] = {};

    qvsnmp_agent agent_{};
    qvsnmp_alarm alarm_{};
    qvsnmp_input input_{};
    qvsnmp_sensor sensor_{};
    qvsnmp_generic generic_{};
    qvsnmp_generic genericCopy_{};  // what the callback gets (too large for the stack)
};

}  // namespace ventrel
