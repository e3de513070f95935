// The record filter's rule for a text log, said once more the plain way, for the tests and fuzz
// targets that hold the filter to it: lines split at runs of CR and LF (so no empty ones), fields
// 3 and 4 (the type and kind) at runs of ";" within a line's first 10,239 bytes, a line of fewer
// fields keeping the type and kind of the line before (0 at first), every kept line followed by
// CR LF. With the filter that keeps every record, a text that comes out as it went in is plain.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "deviceaccess/QvPldRecords.h"

namespace ventrel::testing {

inline std::string textLogByRule(const QvpldFilter& filter, const std::string& text) {
    std::string out;
    std::uint8_t type = 0, kind = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == '\r' || text[at] == '\n')) ++at;
        const std::size_t start = at;
        while (at < text.size() && text[at] != '\r' && text[at] != '\n') ++at;
        if (at == start) break;
        const std::string line = text.substr(start, at - start);
        const std::string work = line.substr(0, 10239);
        std::vector<std::string> fields;
        for (std::size_t from = 0; from < work.size() && fields.size() < 4;) {
            const std::size_t begin = work.find_first_not_of(';', from);
            if (begin == std::string::npos) break;
            const std::size_t end = std::min(work.find(';', begin), work.size());
            fields.push_back(work.substr(begin, end - begin));
            from = end;
        }
        const auto byte = [](const std::string& field) {
            return static_cast<std::uint8_t>(qvpld_decimal(field.data(), field.data() + field.size()));
        };
        if (fields.size() >= 3) type = byte(fields[2]);
        if (fields.size() >= 4) kind = byte(fields[3]);
        if (!qvpld_filter_drops(filter, type, kind)) out += line + "\r\n";
    }
    return out;
}

inline bool plainTextLog(const std::string& text) { return textLogByRule({}, text) == text; }

}  // namespace ventrel::testing
