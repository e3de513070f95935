// Class and interface identities.
//
// Components are known by a 128-bit identity written as "{7BAF0114-A41F-48AC-A1D4-A997FE32F9FC}":
// classes by their class id (CLSID), interfaces by their interface id (IID). Interfaces declare
// theirs as a compile-time constant with the _guid literal; the class registry also parses them
// from text, since callers may name a class by its id.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/ComTypes.h"

namespace platform {

struct Guid {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::array<std::uint8_t, 8> Data4{};

    friend constexpr auto operator<=>(const Guid&, const Guid&) = default;

    // Reads "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hex digits in either case, braces optional);
    // empty for anything else.
    static constexpr std::optional<Guid> parse(std::string_view text);

    // The braced form in upper case, as the registry writes it.
    std::string toString() const;
};

using IID = Guid;
using CLSID = Guid;

namespace detail {
constexpr int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// Reads `digits` hex digits at `pos`; -1 when one of them is not a hex digit.
constexpr std::int64_t readHex(std::string_view text, std::size_t pos, std::size_t digits) {
    std::int64_t value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const int d = hexDigit(text[pos + i]);
        if (d < 0) return -1;
        value = value * 16 + d;
    }
    return value;
}
}  // namespace detail

constexpr std::optional<Guid> Guid::parse(std::string_view text) {
    if (text.size() == 38) {
        if (text.front() != '{' || text.back() != '}') return std::nullopt;
        text = text.substr(1, 36);
    }
    if (text.size() != 36) return std::nullopt;
    if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') return std::nullopt;
    const std::int64_t d1 = detail::readHex(text, 0, 8);
    const std::int64_t d2 = detail::readHex(text, 9, 4);
    const std::int64_t d3 = detail::readHex(text, 14, 4);
    if (d1 < 0 || d2 < 0 || d3 < 0) return std::nullopt;
    Guid guid;
    guid.Data1 = static_cast<std::uint32_t>(d1);
    guid.Data2 = static_cast<std::uint16_t>(d2);
    guid.Data3 = static_cast<std::uint16_t>(d3);
    constexpr std::size_t bytePos[8] = {19, 21, 24, 26, 28, 30, 32, 34};
    for (std::size_t i = 0; i < 8; ++i) {
        const std::int64_t b = detail::readHex(text, bytePos[i], 2);
        if (b < 0) return std::nullopt;
        guid.Data4[i] = static_cast<std::uint8_t>(b);
    }
    return guid;
}

// "{...}"_guid: an identity written in the code; a malformed one does not compile.
consteval Guid operator""_guid(const char* text, std::size_t length) {
    const auto guid = Guid::parse(std::string_view(text, length));
    if (!guid) throw "malformed GUID literal";
    return *guid;
}

}  // namespace platform

// The platform's parser of a class id text: S_OK, or CO_E_CLASSSTRING for a malformed text.
HRESULT CLSIDFromString(std::string_view text, platform::CLSID* clsid);
