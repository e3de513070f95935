// SNMP object identifiers and values as the simulator sees them.
//
// The agent, the trap sender and the device tables work on these plain types; only SnmpCodec.cpp
// turns them into net-snmp's PDUs and back, so no other file needs the net-snmp headers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace devsim {

// An object identifier as its list of arcs. std::vector's ordering is the SNMP ordering:
// arc by arc, and a prefix sorts before everything below it.
using Oid = std::vector<std::uint32_t>;

// Reads ".1.3.6.1" or "1.3.6.1"; throws std::invalid_argument for anything else.
Oid parseOid(std::string_view text);
// Writes the dotted form with a leading dot (".1.3.6.1").
std::string formatOid(const Oid& oid);
Oid childOid(Oid base, std::initializer_list<std::uint32_t> arcs);
bool oidStartsWith(const Oid& oid, const Oid& prefix);

struct SnmpValue {
    enum class Type { Integer, OctetString, ObjectId, TimeTicks, IpAddress, Null, NoSuchObject, NoSuchInstance, EndOfMibView };

    Type type = Type::Null;
    std::int64_t number = 0;  // Integer, TimeTicks, IpAddress (host order)
    std::string text;         // OctetString
    Oid objectId;             // ObjectId

    static SnmpValue integer(std::int64_t value) { return {Type::Integer, value, {}, {}}; }
    static SnmpValue octets(std::string value) { return {Type::OctetString, 0, std::move(value), {}}; }
    static SnmpValue objectIdentifier(Oid value) { return {Type::ObjectId, 0, {}, std::move(value)}; }
    static SnmpValue timeTicks(std::uint32_t value) { return {Type::TimeTicks, value, {}, {}}; }
    static SnmpValue exception(Type type) { return {type, 0, {}, {}}; }

    bool operator==(const SnmpValue&) const = default;
};

struct VarBind {
    Oid oid;
    SnmpValue value;
};

}  // namespace devsim
