// Ternary raster operations: how a blit combines pattern (P), source (S) and destination (D).
//
// The operation's code is bits 16..23 of the raster-operation value. Bit k of the code is the
// result for the inputs P = bit 2 of k, S = bit 1 of k, D = bit 0 of k (so SRCCOPY, code 0xCC,
// is S, and DSna, code 0x22, is D AND NOT S). Every bit of the colour is combined the same way.
#pragma once

#include <cstdint>

#include "platform/gdi/GdiTypes.h"

namespace platform::gdi {

constexpr std::uint8_t ropCode(DWORD rop) {
    return static_cast<std::uint8_t>((rop >> 16) & 0xFF);
}
constexpr bool ropUsesSource(std::uint8_t code) {
    return (((code >> 2) ^ code) & 0x33) != 0;
}
constexpr bool ropUsesPattern(std::uint8_t code) {
    return (((code >> 4) ^ code) & 0x0F) != 0;
}

constexpr std::uint32_t applyRop(std::uint8_t code, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
    std::uint32_t result = 0;
    for (int k = 0; k < 8; ++k) {
        if (!(code & (1u << k))) continue;
        result |= ((k & 4) ? p : ~p) & ((k & 2) ? s : ~s) & ((k & 1) ? d : ~d);
    }
    return result;
}

static_assert(applyRop(ropCode(SRCCOPY), 0, 0x123456, 0xABCDEF) == 0x123456);
static_assert(applyRop(ropCode(SRCAND), 0, 0x0F0F0F, 0xFF00FF) == 0x0F000F);
static_assert(applyRop(ropCode(DSna), 0, 0x00FF00, 0xFFFFFF) == 0xFF00FF);

}  // namespace platform::gdi
