// URL, header and size helpers of the request engine.
#include "httpclient/modBVsocket.h"

#include "platform/runtime/Conversions.h"
#include "platform/runtime/Format.h"

namespace nerith {

void SplitUrl(const std::string& url, std::string& full, std::string& segment, std::string& host) {
    if (url.empty()) return;
    full = url;
    std::string_view rest = url;
    if (const auto scheme = rest.find("://"); scheme != std::string_view::npos) rest.remove_prefix(scheme + 3);
    const auto firstSlash = rest.find('/');
    if (firstSlash == std::string_view::npos) return;
    host = std::string(rest.substr(0, firstSlash));
    // rfind cannot fail here, since a slash was found above. A URL ending in "/" gives an empty
    // segment.
    std::string_view last = rest.substr(rest.rfind('/') + 1);
    if (const auto colon = last.find(':'); colon != std::string_view::npos) last = last.substr(0, colon);
    segment = std::string(last);
}

std::string GetHeaderValue(std::string_view head, std::string_view name) {
    if (head.empty() || name.empty()) return {};
    const auto at = head.find(name);
    if (at == std::string_view::npos) return {};
    // The character right after the name (normally the blank after the colon) is skipped.
    const std::size_t start = at + name.size() + 1;
    // Stops before substr could be asked for a start past the end, as when the head ends right at
    // the name.
    if (start >= head.size()) return {};
    std::string_view value = head.substr(start);
    // In a head whose lines end in LF alone the value runs on to the head's end; contentLengthOf
    // still gets its number because from_chars stops at the first non-digit.
    if (const auto lineEnd = value.find("\r\n"); lineEnd != std::string_view::npos) value = value.substr(0, lineEnd);
    return std::string(value);
}

std::string FormatSize(std::int64_t byteCount, std::string& unit) {
    constexpr std::int64_t kKilo = 1024;
    constexpr std::int64_t kMega = 1048576;
    // As a double, the divisions below keep their fraction: 1536 bytes become 1.50 KB, where
    // integer division would give 1.
    const auto n = static_cast<double>(byteCount);
    if (byteCount < kKilo) {
        unit = "Bytes";
        return platform::CStr(byteCount);
    }
    if (byteCount <= kMega) {
        unit = "KB";
        return platform::Format(n / kKilo, "0.00");
    }
    unit = "MB";
    return platform::Format(n / kMega, "###,###,##0.00");
}

}  // namespace nerith
