// The check value of the UDP setup protocol: a CBC-MAC over bytes 0-39 of a 48-byte datagram,
// built on TEA (Wheeler and Needham, 32 cycles), written into bytes 40-47. Replies are accepted
// only when it verifies with the search key; setup datagrams are signed with the key the device
// asks for. Keys are secrets: nothing here logs or prints them.
#pragma once

#include <array>
#include <cstdint>

namespace lorvik {

constexpr std::uint32_t kTeaDelta = 0x9E3779B9;
constexpr std::size_t kCheckedLength = 40;  // bytes covered by the check value
constexpr std::size_t kCheckOffset = 40;
constexpr std::size_t kCheckLength = 8;

// Four key words and the TEA constant.
struct qvudps_tea_key {
    std::uint32_t k0 = 0;
    std::uint32_t k1 = 0;
    std::uint32_t k2 = 0;
    std::uint32_t k3 = 0;
    std::uint32_t delta = 0;
};

// One TEA encryption of (v[0], v[1]) in place.
void tea_encipher(std::uint32_t v[2], const qvudps_tea_key& key);

// XORs the big-endian words of an 8-byte block into v, then enciphers.
void tea_cbc_step(std::uint32_t v[2], const std::uint8_t block[8], const qvudps_tea_key& key);

// Writes v[0] then v[1], big-endian, into 8 bytes.
void tea_store(const std::uint32_t v[2], std::uint8_t out[8]);

// The check value over the first 40 bytes of `datagram`.
std::array<std::uint8_t, kCheckLength> checkValue(const std::uint8_t* datagram, const qvudps_tea_key& key);

// 1 when bytes 40-47 of the (at least 48-byte) datagram equal its check value, else 0.
int qvudps_check_reply(const std::uint8_t* datagram, const qvudps_tea_key& key);

}  // namespace lorvik
