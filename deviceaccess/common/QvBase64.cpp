// Base64 encoder and decoder of the vendor SDK; the device engines encode "user:password".
#include "deviceaccess/common/QvBase64.h"

#include <cstdint>
#include <limits>

namespace {

// Turns bytes into Base64 text and back, holding no state between calls. Encoding packs three
// bytes into a 24-bit group and looks up four 6-bit slices in the alphabet; decoding collects four
// values through valueOf and rebuilds up to three bytes. Both directions follow the same two-step
// use: a first call with a null output gives the size, a second call with a buffer of at least
// that size does the work.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of an alphabet character, or -1.
int valueOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::size_t qv_b64_encode(const unsigned char* source, std::size_t length, char* out,
                          std::size_t out_size) {
    // The largest length let through makes at most max / 4 groups, so the multiplication by 4 in
    // the next step still fits.
    if (length > std::numeric_limits<std::size_t>::max() / 4 * 3 - 2) return 0;  // needed would overflow
    const std::size_t needed = (length + 2) / 3 * 4;
    if (out == nullptr) return needed;
    if (out_size < needed) return 0;

    std::size_t o = 0;
    for (std::size_t i = 0; i < length; i += 3) {
        const std::size_t left = length - i;
        // Missing bytes count as zero bits. The single byte 0x4D gives group 0x4D0000, so the
        // first two indices are 19 and 16 and the result is "TQ==".
        const std::uint32_t group = (std::uint32_t{source[i]} << 16) |
                                    (left > 1 ? std::uint32_t{source[i + 1]} << 8 : 0) |
                                    (left > 2 ? std::uint32_t{source[i + 2]} : 0);
        out[o++] = kAlphabet[(group >> 18) & 63];
        out[o++] = kAlphabet[(group >> 12) & 63];
        out[o++] = left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        out[o++] = left > 2 ? kAlphabet[group & 63] : '=';
    }
    return needed;
}

std::size_t qv_b64_decode(const char* source, std::size_t length, unsigned char* out,
                          std::size_t out_size) {
    // Rounds up without adding to length first, so even the largest length cannot wrap: 5
    // characters make 2 groups and a bound of 6.
    const std::size_t bound = (length / 4 + (length % 4 != 0 ? 1 : 0)) * 3;
    if (out == nullptr) return bound;
    if (out_size < bound) return 0;

    std::size_t written = 0;
    int values[4];
    int filled = 0;
    int fillCharacters = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = source[i];
        if (c == '=') {
            values[filled++] = 0;
            ++fillCharacters;
        } else if (const int value = valueOf(c); value >= 0) {
            values[filled++] = value;
            // Only fill characters after the group's last alphabet character shorten the output.
            fillCharacters = 0;
        } else {
            continue;  // CR, LF, blanks and anything else
        }
        if (filled < 4) continue;

        // Four values make at most three bytes; `bound` leaves room for them.
        out[written++] = static_cast<unsigned char>(values[0] * 4 + values[1] / 16);
        // The remainder drops the bits already used by the byte before. "TWE=" has the values 19,
        // 22, 4, 0: the first byte is 19 * 4 + 1 = 77, the second (352 + 1) % 256 = 97, and the
        // single fill suppresses the third.
        if (fillCharacters < 2) out[written++] = static_cast<unsigned char>((values[1] * 16 + values[2] / 4) % 256);
        if (fillCharacters < 1) out[written++] = static_cast<unsigned char>((values[2] * 64 + values[3]) % 256);
        if (fillCharacters > 0) break;
        filled = 0;
    }
    return written;
}
