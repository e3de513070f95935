// Reading and matching the fault switches of Faults.h.
#include "tools/devsim/Faults.h"

#include <array>
#include <charconv>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace devsim {
namespace {

// Translates fault lines to Fault records and back, and picks the fault that applies to a request.
// parseFault finds the first word in the name table, sets the defaults of that kind and then
// accepts only the options the kind takes; formatFault uses the same table to write the line
// again. The find functions return the first match, so the order of the list decides between
// overlapping faults of one kind. Their pointers lead into the caller's vector and hold only until
// it changes.
struct KindName {
    FaultKind kind;
    std::string_view name;
    bool snmp;
};

// Every FaultKind needs a line here: without one parseFault cannot produce it and kindName throws.
// The flag marks the kinds that may take oid=; the others may take path=, apart from the
// exceptions made in parseFault.
constexpr std::array kKindNames{
    KindName{FaultKind::SnmpSilent, "snmp-silent", true},
    KindName{FaultKind::SnmpDelay, "snmp-delay", true},
    KindName{FaultKind::SnmpError, "snmp-error", true},
    KindName{FaultKind::SnmpEndOfView, "snmp-end-of-view", true},
    KindName{FaultKind::SnmpStuck, "snmp-stuck", true},
    KindName{FaultKind::SnmpHugeRow, "snmp-huge-row", true},
    KindName{FaultKind::HttpSilent, "http-silent", false},
    KindName{FaultKind::HttpDelay, "http-delay", false},
    KindName{FaultKind::HttpStatus, "http-status", false},
    KindName{FaultKind::HttpNotXml, "http-not-xml", false},
    KindName{FaultKind::HttpSplit, "http-split", false},
    KindName{FaultKind::HttpKeepOpen, "http-keep-open", false},
    KindName{FaultKind::UdpDropSetup, "udp-drop-setup", false},
};

// A missing name is a mistake in the program rather than in the input, hence logic_error where the
// parser throws invalid_argument.
const KindName& kindName(FaultKind kind) {
    for (const auto& entry : kKindNames) {
        if (entry.kind == kind) return entry;
    }
    throw std::logic_error("fault kind without a name");
}

// Accepts the text only if all of it is one number within the bounds, both included. "12x", "+5",
// an empty text and a number too large for 64 bits all end in the same message.
std::int64_t parseNumber(std::string_view key, std::string_view text, std::int64_t low, std::int64_t high) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        throw std::invalid_argument(std::string(key) + " must be a number from " + std::to_string(low) + " to " +
                                    std::to_string(high));
    }
    return value;
}

}  // namespace

Fault parseFault(std::string_view line) {
    // Words are split at white space, so extra blanks do no harm, but an option value cannot
    // contain one.
    std::istringstream words{std::string(line)};
    std::string name;
    if (!(words >> name)) throw std::invalid_argument("empty fault");
    const KindName* kind = nullptr;
    for (const auto& entry : kKindNames) {
        if (entry.name == name) kind = &entry;
    }
    if (kind == nullptr) throw std::invalid_argument("unknown fault '" + name + "'");

    Fault fault;
    fault.kind = kind->kind;
    // The defaults in Fault suit the SNMP kinds; these two HTTP kinds need others. They are set
    // before the options are read so that an option can still replace them.
    if (fault.kind == FaultKind::HttpStatus) fault.status = 500;
    if (fault.kind == FaultKind::HttpSplit) fault.delay = std::chrono::milliseconds(20);
    std::string option;
    while (words >> option) {
        // Only the first equals sign separates, so "path=/a=b" has the value "/a=b".
        const auto equals = option.find('=');
        if (equals == std::string::npos) throw std::invalid_argument("fault option '" + option + "' is not key=value");
        const std::string key = option.substr(0, equals);
        const std::string value = option.substr(equals + 1);
        // Each branch below tests the key together with the kind, so an unknown key and a key
        // meant for another kind both reach the final error. A repeated option overwrites the
        // earlier one.
        const bool delayKind = fault.kind == FaultKind::SnmpDelay || fault.kind == FaultKind::HttpDelay ||
                               fault.kind == FaultKind::HttpSplit;
        if (key == "ms" && delayKind) {
            fault.delay = std::chrono::milliseconds(parseNumber(key, value, 0, 600000));
        } else if (key == "status" && fault.kind == FaultKind::SnmpError) {
            // The range starts at 1 because status 0 means success in SNMP.
            fault.status = static_cast<long>(parseNumber(key, value, 1, 18));
        } else if (key == "code" && fault.kind == FaultKind::HttpStatus) {
            fault.status = static_cast<long>(parseNumber(key, value, 100, 599));
        } else if (key == "row" && fault.kind == FaultKind::SnmpHugeRow) {
            // The upper bound is the largest 32-bit value, so the cast loses nothing.
            fault.row = static_cast<std::uint32_t>(parseNumber(key, value, 1, 4294967295LL));
        } else if (key == "bytes" && fault.kind == FaultKind::HttpSplit) {
            fault.pieceBytes = static_cast<std::size_t>(parseNumber(key, value, 1, 65536));
        } else if (key == "oid" && kind->snmp && fault.kind != FaultKind::SnmpHugeRow) {
            fault.oidPrefix = parseOid(value);
        } else if (key == "path" && !kind->snmp && fault.kind != FaultKind::UdpDropSetup) {
            if (value.empty() || value.front() != '/') throw std::invalid_argument("path must begin with '/'");
            fault.path = value;
        } else {
            throw std::invalid_argument("fault " + name + " takes no option '" + key + "'");
        }
    }
    return fault;
}

// The settings of a kind are written even at their defaults: "http-split" comes back as
// "http-split bytes=7 ms=20". The oid and path limits appear only when set.
std::string formatFault(const Fault& fault) {
    std::string line(kindName(fault.kind).name);
    switch (fault.kind) {
        case FaultKind::SnmpDelay:
        case FaultKind::HttpDelay:
            line += " ms=" + std::to_string(fault.delay.count());
            break;
 case FaultKind::HttpSplit:
            line += " bytes=" + std::to_string(fault.pieceBytes) + " ms=" + std::to_string(fault.delay.count());
            break;
        case FaultKind::SnmpError:
            line += " status=" + std::to_string(fault.status);
            break;
        case FaultKind::HttpStatus:
            line += " code=" + std::to_string(fault.status);
            break;
        case FaultKind::SnmpHugeRow:
            line += " row=" + std::to_string(fault.row);
            break;
        default:
            break;
    }
    if (!fault.oidPrefix.empty()) line += " oid=" + formatOid(fault.oidPrefix);
    if (!fault.path.empty()) line += " path=" + fault.path;
    return line;
}

const Fault* findSnmpFault(const std::vector<Fault>& faults, FaultKind kind, const Oid& requested) {
    for (const Fault& fault : faults) {
        if (fault.kind == kind && oidStartsWith(requested, fault.oidPrefix)) return &fault;
    }
    return nullptr;
}

// A path limit must match the whole path, not just its beginning. The caller strips the query
// first.
const Fault* findHttpFault(const std::vector<Fault>& faults, FaultKind kind, std::string_view path) {
    for (const Fault& fault : faults) {
        if (fault.kind == kind && (fault.path.empty() || fault.path == path)) return &fault;
    }
    return nullptr;
}

// Ignores any oid or path limit of the fault, for callers that have no request to match.
const Fault* findFault(const std::vector<Fault>& faults, FaultKind kind) {
    for (const Fault& fault : faults) {
        if (fault.kind == kind) return &fault;
    }
    return nullptr;
}

}  // namespace devsim
