// Address and key-filter helpers (see modHalcyrs.h).
#include "core/modHalcyrs.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "core/ErrorReport.h"
#include "platform/runtime/Conversions.h"

namespace lantrix {
namespace {

constexpr std::string_view kHttpPrefix = "http://";
constexpr std::int32_t kDefaultHttpPort = 80;

std::string_view withoutTrailingSlash(std::string_view text) {
    // One slash at most goes: "host//" keeps its first one.
    if (!text.empty() && text.back() == '/') text.remove_suffix(1);
    return text;
}

// Every piece between the separators, empty ones included; an empty text has no pieces.
std::vector<std::string_view> splitAt(std::string_view text, char separator) {
    // The pieces are views into the caller's characters, so that text must outlive them.
    std::vector<std::string_view> parts;
    if (text.empty()) return parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool TemPrefixoHTTP(std::string_view address) {
    if (address.size() < kHttpPrefix.size()) return false;
    // The length check above keeps this comparison inside `address`, because equal takes its
    // length from the prefix alone. The cast is needed since tolower is undefined for negative
    // char values.
    return std::equal(kHttpPrefix.begin(), kHttpPrefix.end(), address.begin(), [](char prefix, char c) {
        return prefix == std::tolower(static_cast<unsigned char>(c));
    });
}

std::string_view SemPrefixoHTTP(std::string_view address) {
    return TemPrefixoHTTP(address) ? address.substr(kHttpPrefix.size()) : address;
}

std::string TratarEndereco(std::string_view address, bool withPrefix) {
    try {
        const std::string_view rest = SemPrefixoHTTP(address);
        const std::vector<std::string_view> parts = splitAt(withoutTrailingSlash(rest), ':');
        if (parts.empty()) return {};
        const std::string_view host = parts.size() == 1 ? parts[0] : parts[parts.size() - 2];
        return withPrefix ? TratarEnderecoHTTP(host) : std::string(host);
    } catch (...) {
        // A failure here gives an empty text without a report, while TratarEnderecoHTTP and
        // TratarPortaDoEndereco report theirs.
        return {};
    }
}

std::string TratarEnderecoHTTP(std::string_view address) {
    try {
        return std::string(kHttpPrefix) + std::string(SemPrefixoHTTP(address));
    } catch (...) {
        ReportarErro("modHalcyrs.TratarEnderecoHTTP", "");
        return {};
    }
}

std::int32_t TratarPortaDoEndereco(std::string_view address) {
    try {
        const std::vector<std::string_view> parts = splitAt(withoutTrailingSlash(address), ':');
        if (parts.size() < 2) return kDefaultHttpPort;
        const std::string_view last = parts.back();
        // IsNumeric accepts numbers that do not fit 32 bits. CLng raises an overflow for those,
        // and the handler below reports it and answers 80.
        return platform::IsNumeric(last) ? platform::CLng(last) : kDefaultHttpPort;
    } catch (...) {
        ReportarErro("modHalcyrs.TratarPortaDoEndereco", "");
        return kDefaultHttpPort;
    }
}

bool ValidarEnderecoIP(std::string_view address) {
    try {
        // all_of is true for an empty range, so an empty text counts as blank too. The front() and
        // back() calls below therefore have at least one character to read.
        const bool blank = std::all_of(address.begin(), address.end(), [](char c) { return c == ' '; });
        if (blank) return false;
        if (address.front() == '.' || address.back() == '.') return false;
        if (!std::all_of(address.begin(), address.end(), [](char c) { return c == '.' || isDigit(c); })) return false;
        const std::vector<std::string_view> fields = splitAt(address, '.');
        // With a dot at either end already refused, "1..2.3" still gives four fields, the second
        // one empty.
        if (fields.size() != 4) return false;
        // Val reads an empty field as 0 and a long run of digits as a large number.
        return std::all_of(fields.begin(), fields.end(), [](std::string_view field) {
            const double value = platform::Val(field);
            return value >= 0 && value <= 255;
        });
    } catch (...) {
        return false;
    }
}

std::int16_t FiltrarTeclaNumerica(std::int16_t keyAscii) {
    const bool passes = keyAscii == 8 || (keyAscii >= '0' && keyAscii <= '9');
    return passes ? keyAscii : std::int16_t{0};
}

std::int16_t FiltrarTeclaIP(std::int16_t keyAscii) {
    return keyAscii == '.' ? keyAscii : FiltrarTeclaNumerica(keyAscii);
}

}  // namespace lantrix
