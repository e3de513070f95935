// The devices' decoding (modFuncoesUnicode.h) said once more the plain way, byte by byte, for the
// tests and fuzz targets that hold the fast walk to it: first every LF without a CR before it
// gets one, then each byte is read on its own: 0xE1 takes the next two bytes with it, 0xC3 to
// 0xC6 the next one (whatever they are), a sequence cut off by the end is dropped, and any other
// byte is the character the Windows-1252 code page gives it. Each UTF-16 code unit then becomes
// one to three UTF-8 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/CodePage.h"

namespace nerith::rule {

inline std::string crBeforeEveryLoneLf(std::string_view body) {
    std::string out;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\n' && (i == 0 || body[i - 1] != '\r')) out += '\r';
        out += body[i];
    }
    return out;
}

inline std::u16string text(std::string_view bytes) {
    static const auto codePage = [] {  // each byte converted on its own, once
        std::array<std::u16string, 256> characters;
        for (int b = 0; b < 256; ++b)
            characters[b] = platform::utf8ToUtf16(platform::ansiToUtf8(std::string(1, static_cast<char>(b))));
        return characters;
    }();
    std::u16string units;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(bytes[i + k]); };
        const std::size_t length = byte(0) == 0xE1 ? 3 : byte(0) >= 0xC3 && byte(0) <= 0xC6 ? 2 : 1;
        if (length > bytes.size() - i) break;
        if (length == 3) {
            units += static_cast<char16_t>(4096 * (byte(0) & 15) + 64 * (byte(1) & 63) + (byte(2) & 63));
        } else if (length == 2) {
            units += static_cast<char16_t>(64 * (byte(0) & 31) + (byte(1) & 63));
        } else {
            units += codePage[byte(0)];
        }
        i += length;
    }
    return units;
}

inline std::string bodyText(std::string_view body) {
    std::string out;
    for (const char16_t unit : text(crBeforeEveryLoneLf(body))) {
        if (unit < 0x80) {
            out += static_cast<char>(unit);
        } else if (unit < 0x800) {
            out += static_cast<char>(0xC0 | (unit >> 6));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (unit >> 12));
            out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return out;
}

}  // namespace nerith::rule
