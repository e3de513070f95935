// Classifying a trap and filling its record (SnmpTrapDecoder.h).
#include "deviceaccess/SnmpTrapDecoder.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "deviceaccess/SnmpTrapTexts.h"

namespace ventrel {
namespace {

// The prefixes keep the trailing "::", so what follows them in an identifier starts directly with
// the object's name.
constexpr std::string_view kHalcyr = "HALCYR-MIB::";
constexpr std::string_view kTarvos = "TARVOS-MIB::";

// substr clamps the length, so a text shorter than the prefix compares unequal instead of
// throwing.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The object `name` of one family: "HALCYR-MIB::<name>".
bool ofFamily(std::string_view oid, std::string_view family, std::string_view name) {
    // The order of the two tests matters: substr throws when its start lies past the end, and the
    // first test proves the text is at least as long as the family prefix. Callers end `name` with
    // a dot, so "sensName." matches "HALCYR-MIB::sensName.3" but no longer object name that merely
    // starts the same.
    return startsWith(oid, family) && startsWith(oid.substr(family.size()), name);
}

// The object `name` of either family.
bool ofEitherFamily(std::string_view oid, std::string_view name) {
    return ofFamily(oid, kHalcyr, name) || ofFamily(oid, kTarvos, name);
}

// The device's MAC address object. Both families name it; a Tarvos device's MAC lies in its own
// subtree, so it prints under TARVOS-MIB.
bool isMacObject(std::string_view oid) {
    return startsWith(oid, "HALCYR-MIB::halcyr.70.1.0") || startsWith(oid, "HALCYR-MIB::infoAddressMAC") ||
           startsWith(oid, "TARVOS-MIB::tarvos.70.1.0") || startsWith(oid, "TARVOS-MIB::infoAddressMAC");
}

// N is deduced from the array in these three helpers, so the size passed on is that of the real
// field; a plain pointer does not compile.
template <std::size_t N>
void label(const char* value, char (&field)[N]) {
    qvsnmp_value_label(value, field, N);
}
template <std::size_t N>
void quoted(const char* value, char (&field)[N]) {
    qvsnmp_value_quoted(value, field, N);
}
template <std::size_t N>
void copy(char (&field)[N], const char* text) {
    copyField(field, N, text);
}

}  // namespace

// Resets what belongs to a single trap and must run before its first add(). The alarm, input and
// sensor records are deliberately not cleared here.
void SnmpTrapDecoder::begin(const TrapHeader& header) {
    std::memset(community_, 0, sizeof community_);
    // The community comes with a length and is cut to leave the last byte of the zeroed buffer as
    // terminator.
    std::memcpy(community_, header.community, std::min(header.communityLength, sizeof community_ - 1));
    genericTrap_ = header.genericTrap;
    specificTrap_ = header.specificTrap;
    copy(sourceAddress_, header.sourceAddress);
    sourcePort_ = header.sourcePort;
    // Without this, a trap that names no MAC or device would report those of the trap before it.
    std::memset(mac_, 0, sizeof mac_);
    std::memset(devName_, 0, sizeof devName_);
    kind_ = Kind::Unclassified;
}

void SnmpTrapDecoder::add(const char* oid, const char* value) {
    // Generic is only provisional: a trap whose first object is unknown starts as Generic and
    // still becomes an Alarm when "tsAlarmId." follows. The other kinds are final, so a later
    // "inpName." cannot turn that Alarm into an Input.
    if (kind_ == Kind::Unclassified || kind_ == Kind::Generic) classify(oid, value);
    store(oid, value);
}

void SnmpTrapDecoder::classify(const char* oid, const char* value) {
    const std::string_view name(oid);
    // The header outranks the objects: for these two numbers the first object settles the kind,
    // whatever its name.
    if (genericTrap_ == 0 || genericTrap_ == 3) {
        kind_ = genericTrap_ == 0 ? Kind::ColdStart : Kind::LinkUp;
        copy(agent_.src_ip, sourceAddress_);
        agent_.src_port = sourcePort_;
        // Copying the whole buffer, zeros included, also wipes the rest of a longer community left
        // from an earlier trap. The record's field must hold at least that many bytes.
        std::memcpy(agent_.community, community_, sizeof community_);
    } else if (ofEitherFamily(name, "tsAlarmId.")) {
        kind_ = Kind::Alarm;
        copy(alarm_.src_ip, sourceAddress_);
        std::memcpy(alarm_.community, community_, sizeof community_);
        alarm_.src_port = sourcePort_;
        alarm_.specific_trap = specificTrap_;
    } else if (ofEitherFamily(name, "inpName.")) {
        kind_ = Kind::Input;
        copy(input_.src_ip, sourceAddress_);
        input_.src_port = sourcePort_;
        std::memcpy(input_.community, community_, sizeof community_);
    } else if (ofEitherFamily(name, "sensName.")) {
        kind_ = Kind::Sensor;
        copy(sensor_.src_ip, sourceAddress_);
        sensor_.src_port = sourcePort_;
        std::memcpy(sensor_.community, community_, sizeof community_);
    } else if (isMacObject(name)) {
        // The kind stays as it is. As a first object the MAC is therefore only remembered; after a
        // Generic start it is also listed among the generic objects.
        quoted(value, mac_);
    } else if (startsWith(name, "RFC1213-MIB::sysName")) {
        quoted(value, devName_);
    } else if (kind_ == Kind::Unclassified) {
        // Reached only by the first unknown object. Running it again for a later one would zero
        // the count and lose the objects already collected.
        startGeneric();
    }
}

// Unlike the other records, the generic one is emptied for each trap, so its count starts at 0.
void SnmpTrapDecoder::startGeneric() {
    kind_ = Kind::Generic;
    std::memset(&generic_, 0, sizeof generic_);
    copy(generic_.src_ip, sourceAddress_);
    std::memcpy(generic_.community, community_, sizeof community_);
    generic_.src_port = sourcePort_;
    generic_.specific_trap = specificTrap_;
}

// Runs after classify() in the same add(), so the object that decided the kind is itself stored in
// the new record.
void SnmpTrapDecoder::store(const char* oid, const char* value) {
    switch (kind_) {
        case Kind::Generic:
            // Objects beyond the hundredth are dropped.
            if (generic_.count < QVSNMP_GENERIC_MAX) {
                copy(generic_.oid[generic_.count], oid);
                copy(generic_.value[generic_.count], value);
                ++generic_.count;
            }
            break;
        case Kind::Alarm:
            fillAlarm(oid, value);
            break;
        case Kind::Input:
            fillInput(oid, value);
            break;
        case Kind::Sensor:
            fillSensor(oid, value);
            break;
        case Kind::Unclassified:
        case Kind::ColdStart:
        case Kind::LinkUp:
            break;
    }
}

// Sees objects only from the deciding "tsAlarmId." onwards; those before it went to the generic
// record. Other objects are ignored.
void SnmpTrapDecoder::fillAlarm(const char* oid, const char* value) {
    const std::string_view name(oid);
    if (ofEitherFamily(name, "tsAlarmId.")) {
        alarm_.alarm_idx = qvsnmp_oid_index(oid);
        alarm_.alarm_id = qvsnmp_value_number(value);
    } else if (ofEitherFamily(name, "tsAlarmDescr.")) {
        alarm_.desc_idx = qvsnmp_oid_index(oid);
        label(value, alarm_.desc);
    }
}

void SnmpTrapDecoder::fillInput(const char* oid, const char* value) {
    const std::string_view name(oid);
    if (ofEitherFamily(name, "inpName.")) {
        input_.name_idx = qvsnmp_oid_index(oid);
        quoted(value, input_.name);
    } else if (ofFamily(name, kHalcyr, "inpValue.") || ofFamily(name, kTarvos, "inpState.")) {
        input_.value_idx = qvsnmp_oid_index(oid);
        label(value, input_.value);
    } else if (ofEitherFamily(name, "inpAlarmState.")) {
        input_.alarm_state_idx = qvsnmp_oid_index(oid);
        label(value, input_.alarm_state);
    }
}

void SnmpTrapDecoder::fillSensor(const char* oid, const char* value) {
    const std::string_view name(oid);
    if (ofEitherFamily(name, "sensName.")) {
        sensor_.name_idx = qvsnmp_oid_index(oid);
        quoted(value, sensor_.name);
    } else if (ofEitherFamily(name, "sensID.")) {
        sensor_.id_idx = qvsnmp_oid_index(oid);
        sensor_.sensor_id = qvsnmp_value_number(value);
    } else if (ofEitherFamily(name, "sensState.")) {
        sensor_.state_idx = qvsnmp_oid_index(oid);
        label(value, sensor_.state);
    } else if (ofEitherFamily(name, "sensValue.")) {
        sensor_.value_idx = qvsnmp_oid_index(oid);
        sensor_.value = qvsnmp_value_number(value);
    } else if (ofEitherFamily(name, "sensUnit.")) {
        sensor_.unit_idx = qvsnmp_oid_index(oid);
        label(value, sensor_.unit);
    }
}

// Completes the record and delivers it. Nothing is reset here, so the next trap needs begin()
// first.
SnmpTrapDecoder::Kind SnmpTrapDecoder::finish(const qvsnmp_callbacks& callbacks) {
    switch (kind_) {
        case Kind::Alarm: {
            // Copied even when empty, which clears the previous trap's MAC from the lasting
            // record.
            copy(alarm_.mac, mac_);
            copy(alarm_.dev_name, devName_);
            // The callback gets a pointer to a copy, so whatever it writes there cannot leak into
            // the next trap's record.
            qvsnmp_alarm record = alarm_;
            if (callbacks.alarm) callbacks.alarm(&record);
            break;
        }
        case Kind::Input: {
            copy(input_.mac, mac_);
            copy(input_.dev_name, devName_);
            qvsnmp_input record = input_;
            if (callbacks.input) callbacks.input(&record);
            break;
        }
        case Kind::Sensor: {
            copy(sensor_.mac, mac_);
            copy(sensor_.dev_name, devName_);
            qvsnmp_sensor record = sensor_;
            if (callbacks.sensor) callbacks.sensor(&record);
            break;
        }
        case Kind::Generic:
            genericCopy_ = generic_;
            if (callbacks.generic) callbacks.generic(&genericCopy_);
            break;
        case Kind::ColdStart:
        case Kind::LinkUp: {
            qvsnmp_agent record = agent_;
            auto callback = kind_ == Kind::ColdStart ? callbacks.cold_start : callbacks.link_up;
            if (callback) callback(&record);
            break;
        }
        // A trap without objects, or with nothing but MAC and sysName objects under another
        // generic-trap number, ends here and calls no callback.
        case Kind::Unclassified:
            break;
    }
    return kind_;
}

}  // namespace ventrel
