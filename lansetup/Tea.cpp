// TEA encipherment and the CBC-MAC check value of the UDP setup protocol; used by the reply
// parser (verify) and the setup datagram builder (sign).
#include "lansetup/Tea.h"

#include <cstring>

namespace lorvik {
namespace {

// Computes and checks the 8-byte value that closes a protocol datagram. The chain starts from two
// zero words, and tea_cbc_step mixes each 8-byte block into them before enciphering, so every
// block affects the result. checkValue runs that chain, and qvudps_check_reply compares its result
// with the bytes received.
std::uint32_t readBigEndian(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

void writeBigEndian(std::uint32_t value, std::uint8_t* p) {
    p[0] = static_cast<std::uint8_t>(value >> 24);
    p[1] = static_cast<std::uint8_t>(value >> 16);
    p[2] = static_cast<std::uint8_t>(value >> 8);
    p[3] = static_cast<std::uint8_t>(value);
}

}  // namespace

void tea_encipher(std::uint32_t v[2], const qvudps_tea_key& key) {
    std::uint32_t y = v[0];
    std::uint32_t z = v[1];
    std::uint32_t sum = 0;
    for (int cycle = 0; cycle < 32; ++cycle) {
        // The sum grows by delta before its cycle uses it and wraps modulo 2^32, as TEA requires.
        sum += key.delta;
        y += ((z << 4) + key.k0) ^ (z + sum) ^ ((z >> 5) + key.k1);
        // Uses the y just updated above; swapping the two lines would give a different cipher.
        z += ((y << 4) + key.k2) ^ (y + sum) ^ ((y >> 5) + key.k3);
    }
    v[0] = y;
    v[1] = z;
}

void tea_cbc_step(std::uint32_t v[2], const std::uint8_t block[8], const qvudps_tea_key& key) {
    v[0] ^= readBigEndian(block);
    v[1] ^= readBigEndian(block + 4);
    tea_encipher(v, key);
}

void tea_store(const std::uint32_t v[2], std::uint8_t out[8]) {
    writeBigEndian(v[0], out);
    writeBigEndian(v[1], out + 4);
}

std::array<std::uint8_t, kCheckLength> checkValue(const std::uint8_t* datagram, const qvudps_tea_key& key) {
    std::uint32_t v[2] = {0, 0};
    // Five steps, at offsets 0, 8, 16, 24 and 32, so the datagram must hold at least 40 bytes.
    for (std::size_t block = 0; block < kCheckedLength; block += 8) tea_cbc_step(v, datagram + block, key);
    std::array<std::uint8_t, kCheckLength> check{};
    tea_store(v, check.data());
    return check;
}

int qvudps_check_reply(const std::uint8_t* datagram, const qvudps_tea_key& key) {
    const auto expected = checkValue(datagram, key);
    return std::memcmp(expected.data(), datagram + kCheckOffset, kCheckLength) == 0 ? 1 : 0;
}

}  // namespace lorvik
