// What the libraries' type-library tests share: an interface's members as the library publishes
// them, and both sides of the comparison written as one line per function (name, DISPID, kind
// of access and type; with the notes, whether it is hidden and its help text).
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/com/TypeInfo.h"

namespace platform::testing {

struct PublishedMember {
    const char* name;
    DISPID id;
    const char* access;  // "m" method, "g" get, "gl" get and let, "gs" get and set (by reference), "gls" all three
    const char* type;    // a property's type, a method's result ("" for none)
    bool hidden = false;
    const char* help = "";
};

enum class Notes { Left, Shown };

// The functions of `iface` in slot order.
inline std::vector<std::string> listedFunctions(const TypeInfo& iface, Notes notes = Notes::Left) {
    std::vector<std::string> lines;
    for (const FuncDesc& f : iface.funcs()) {
        std::string line = f.name + " " + std::to_string(f.memid) + " " + std::to_string(f.invkind) + " " + f.type;
        if (notes == Notes::Shown) line += (f.hidden() ? " hidden" : "") + (f.help.empty() ? "" : " \"" + f.help + "\"");
        lines.push_back(std::move(line));
    }
    return lines;
}

// The functions `members` stand for: a method one, a property one per kind of access.
inline std::vector<std::string> publishedFunctions(std::span<const PublishedMember> members, Notes notes = Notes::Left) {
    std::vector<std::string> lines;
    for (const PublishedMember& m : members) {
        const std::string head = std::string(m.name) + " " + std::to_string(m.id) + " ";
        const std::string tail =
            notes == Notes::Left ? ""
                                 : std::string(m.hidden ? " hidden" : "") + (*m.help ? " \"" + std::string(m.help) + "\"" : "");
        const std::string access = m.access;
        if (access == "m") {
            lines.push_back(head + std::to_string(INVOKE_FUNC) + " " + m.type + tail);
            continue;
        }
        lines.push_back(head + std::to_string(INVOKE_PROPERTYGET) + " " + m.type + tail);
        if (access == "gl" || access == "gls")
            lines.push_back(head + std::to_string(INVOKE_PROPERTYPUT) + " " + m.type + tail);
        if (access == "gs" || access == "gls")
            lines.push_back(head + std::to_string(INVOKE_PROPERTYPUTREF) + " " + m.type + tail);
    }
    return lines;
}

// A function's parameters on one line: name:type, then "&" when passed by reference, "?" when
// optional and "=" with its default.
inline std::string listedParams(const FuncDesc& f) {
    std::string line;
    for (const ParamDesc& p : f.params) {
        line += (line.empty() ? "" : " ") + p.name + ":" + p.type + (p.byRef() ? "&" : "") + (p.optional() ? "?" : "");
        if (p.flags & PARAMFLAG_FHASDEFAULT) line += "=" + p.defaultValue.toString();
    }
    return line;
}

}  // namespace platform::testing
