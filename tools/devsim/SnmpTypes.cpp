// Dotted object identifier texts.
#include "tools/devsim/SnmpTypes.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace devsim {

// Converts object identifiers between dotted text and arc lists, and builds and compares them by
// prefix. The functions share no state; parseOid() is the one that checks its input, and reports
// bad text by throwing.
Oid parseOid(std::string_view text) {
    if (!text.empty() && text.front() == '.') text.remove_prefix(1);
    if (text.empty()) throw std::invalid_argument("empty object identifier");
    Oid oid;
    while (true) {
        const auto dot = text.find('.');
        const std::string_view arc = text.substr(0, dot);
        std::uint32_t value = 0;
        const auto [end, error] = std::from_chars(arc.data(), arc.data() + arc.size(), value);
        // The whole arc must be digits that fit in 32 bits. "1..3" and "1.3." fail on an empty
        // arc, "1.3x" on the unread rest, 4294967296 on overflow.
        if (arc.empty() || error != std::errc() || end != arc.data() + arc.size()) {
            throw std::invalid_argument("not an object identifier: " + std::string(text));
        }
        oid.push_back(value);
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    if (oid.size() > 128) throw std::invalid_argument("object identifier longer than 128 arcs");
    return oid;
}

std::string formatOid(const Oid& oid) {
    std::string text;
    for (const std::uint32_t arc : oid) {
        text += '.';
        text += std::to_string(arc);
    }
    return text;
}

// The base is taken by value, so the caller's stays as it was: .1.3 with {1, 5} gives .1.3.1.5.
Oid childOid(Oid base, std::initializer_list<std::uint32_t> arcs) {
    base.insert(base.end(), arcs.begin(), arcs.end());
    return base;
}

bool oidStartsWith(const Oid& oid, const Oid& prefix) {
    // The size test must come first, as std::equal reads prefix.size() arcs from oid. An
    // identifier starts with itself.
    return oid.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), oid.begin());
}

}  // namespace devsim
