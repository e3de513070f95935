// Encoding and decoding of the UDP setup protocol for the simulated devices (UdpSetupServer
// uses it on the sockets).
#include "tools/devsim/UdpSetupProtocol.h"

#include <algorithm>
#include <cstdio>

namespace devsim {
namespace {

// Encodes and decodes the datagrams of the UDP setup protocol. isSearchQuery() recognises a
// search, encodeReply() writes the device's answer, and decodeSetup() reads new settings for one
// device. Replies and setups share a layout: a 48-byte block whose last 8 bytes are a keyed check
// over the first 40, then optional entries of type, length and value. udpCheckValue() computes
// that check for both directions by chaining teaEncrypt(), so both sides need the same key. The
// functions work on buffers alone and keep no state.
constexpr std::uint32_t kDelta = 0x9E3779B9;
// These 26 characters fill bytes 6 to 31 of a query; the I, M, F and W groups stand where a reply
// has its ip, mask, filterIp and filterMask.
constexpr std::string_view kQueryFields = "IIIIMMMMFFFFWWWWUC12345678";
// The type has five bits in byte 23, so 31 is the largest value. It marks a model number that is
// carried in an entry instead.
constexpr int kExtendedType = 31;

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Overwrites four bytes in place and does not grow the vector, so out must already reach at + 4.
void put(std::vector<std::uint8_t>& out, std::size_t at, const std::array<std::uint8_t, 4>& address) {
    std::copy(address.begin(), address.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
}

void addEntry(std::vector<std::uint8_t>& out, std::uint8_t type, std::span<const std::uint8_t> value) {
    // The length field is a single byte, so a longer value is cut: of 300 bytes, the first 255 are
    // written.
    const std::size_t length = std::min<std::size_t>(value.size(), 255);
    out.push_back(type);
    out.push_back(static_cast<std::uint8_t>(length));
    out.insert(out.end(), value.begin(), value.begin() + static_cast<std::ptrdiff_t>(length));
}

void addText(std::vector<std::uint8_t>& out, std::uint8_t type, const std::string& text) {
    addEntry(out, type, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

}  // namespace

UdpProtocolSettings defaultUdpSettings() {
    UdpProtocolSettings settings;
    settings.port = 9999;
    settings.key = *parseUdpKey("4C414E545249582D544553542D4B4559");  // "LANTRIX-TEST-KEY"
    settings.marker = "LANTRIX-TEST-Q01";
    return settings;
}

bool isQueryMarker(std::string_view marker) {
    // isSearchQuery() compares exactly 16 bytes, so a marker of another length could never match.
    return marker.size() == 16 && std::all_of(marker.begin(), marker.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

std::array<std::uint32_t, 2> teaEncrypt(std::array<std::uint32_t, 2> block, const UdpKey& key) {
    auto [v0, v1] = block;
    const auto& k = key.words;
    std::uint32_t sum = 0;
    for (int round = 0; round < 32; ++round) {
        sum += kDelta;
        // The arithmetic wraps modulo 2^32 by design. The order matters: the v1 line uses the v0
        // just changed, and both use the sum already raised for this round.
        v0 += ((v1 << 4) + k[0]) ^ (v1 + sum) ^ ((v1 >> 5) + k[1]);
        v1 += ((v0 << 4) + k[2]) ^ (v0 + sum) ^ ((v0 >> 5) + k[3]);
    }
    return {v0, v1};
}

// Chains the blocks: each 8 bytes are XORed into the previous result and encrypted, so a change in
// an early block alters the final value. Forty bytes make five blocks; a shorter span is used up
// to its last whole block.
std::array<std::uint8_t, 8> udpCheckValue(std::span<const std::uint8_t> first40, const UdpKey& key) {
    std::array<std::uint32_t, 2> chain{0, 0};
    for (std::size_t at = 0; at + 8 <= 40 && at + 8 <= first40.size(); at += 8) {
        chain[0] ^= bigEndian32(&first40[at]);
        chain[1] ^= bigEndian32(&first40[at + 4]);
        chain = teaEncrypt(chain, key);
    }
    std::array<std::uint8_t, 8> check{};
    for (int i = 0; i < 4; ++i) {
        // Written most significant byte first, matching bigEndian32(), so the result does not
        // depend on the host's byte order.
        check[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(chain[0] >> (24 - 8 * i));
        check[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(chain[1] >> (24 - 8 * i));
    }
    return check;
}

std::optional<UdpKey> parseUdpKey(std::string_view text) {
    if (text.size() != 32) return std::nullopt;
    UdpKey key;
    for (std::size_t i = 0; i < 32; ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9' ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) return std::nullopt;
        // Each digit pushes the word four bits to the left, and eight digits fill one word:
        // "0000001F" gives 0x1F. Digits 0 to 7 go to word 0, 8 to 15 to word 1, and so on.
        key.words[i / 8] = key.words[i / 8] << 4 | static_cast<std::uint32_t>(digit);
    }
    return key;
}

std::string udpKeyText(const UdpKey& key) {
    char text[33];
    // The fixed width keeps leading zeros, so the text has 32 digits and parseUdpKey() reads it
    // back to the same key.
    std::snprintf(text, sizeof text, "%08X%08X%08X%08X", key.words[0], key.words[1], key.words[2], key.words[3]);
    return text;
}

bool isSearchQuery(std::span<const std::uint8_t> datagram, std::string_view marker) {
    // The parts add up exactly: 6 bytes of 0xFF, 26 field characters and 16 marker bytes. The size
    // test also keeps the comparisons below within the datagram.
    if (datagram.size() != 48) return false;
    if (!std::all_of(datagram.begin(), datagram.begin() + 6, [](std::uint8_t b) { return b == 0xFF; })) return false;
    if (!std::equal(kQueryFields.begin(), kQueryFields.end(), datagram.begin() + 6)) return false;
    return marker.size() == 16 && std::equal(marker.begin(), marker.end(), datagram.begin() + 32);
}

std::vector<std::uint8_t> encodeReply(const UdpIdentity& device, const UdpKey& key) {
    // Models 0 to 30 fit in the header. 31 itself counts as extended because the header uses it as
    // the sign for that.
    const bool extended = device.model < 0 || device.model >= kExtendedType;
    std::vector<std::uint8_t> out(48, 0);
    std::copy(device.mac.begin(), device.mac.end(), out.begin());
    put(out, 6, device.ip);
    put(out, 10, device.mask);
    put(out, 14, device.filterIp);
    put(out, 18, device.filterMask);
    // Firmware 1.2.3 puts minor and patch here as 0x23. With model 5 the next byte is 5 << 3 | 1 =
    // 0x29; an extended model gives 0xF9.
    out[22] = static_cast<std::uint8_t>((device.firmwareMinor & 15) << 4 | (device.firmwarePatch & 15));
    out[23] = static_cast<std::uint8_t>((extended ? kExtendedType : device.model) << 3 | (device.firmwareMajor & 7));
    put(out, 24, device.gateway);
    out[28] = device.flags;
    out[30] = static_cast<std::uint8_t>(device.port >> 8);
    out[31] = static_cast<std::uint8_t>(device.port);
    // Must follow all writes to bytes 0 to 39, since the check covers them. Bytes left unset count
    // as zero.
    const auto check = udpCheckValue({out.data(), 40}, key);
    std::copy(check.begin(), check.end(), out.begin() + 40);
    if (extended) {
        const std::uint8_t model[2] = {static_cast<std::uint8_t>(device.model >> 8), static_cast<std::uint8_t>(device.model)};
        // The entries come after the fixed block and are closed by a 0xFF type byte. The name is
        // written even when empty, the type name only when there is one.
        addEntry(out, 4, model);
        addText(out, 2, device.name);
        if (!device.typeName.empty()) addText(out, 3, device.typeName);
        out.push_back(0xFF);
    }
    return out;
}

std::optional<UdpSetup> decodeSetup(std::span<const std::uint8_t> datagram, const std::array<std::uint8_t, 6>& mac,
                                    const UdpKey& key) {
    // The size test comes first, as the fixed offsets below rely on 48 bytes. A setup for another
    // device's MAC gives nullopt, as does one with a wrong check value.
    if (datagram.size() < 48 || !std::equal(mac.begin(), mac.end(), datagram.begin())) return std::nullopt;
    const auto check = udpCheckValue(datagram.first(40), key);
    if (!std::equal(check.begin(), check.end(), datagram.begin() + 40)) return std::nullopt;
    UdpSetup setup;
    auto take = [&](std::size_t at, std::array<std::uint8_t, 4>& field) {
        std::copy_n(datagram.begin() + static_cast<std::ptrdiff_t>(at), 4, field.begin());
    };
    take(6, setup.ip);
    take(10, setup.mask);
    take(14, setup.filterIp);
    take(18, setup.filterMask);
    take(24, setup.gateway);
    setup.flags = datagram[28];
    setup.port = static_cast<std::uint16_t>(datagram[30] << 8 | datagram[31]);
    // An extended device's new name comes as a type-2 entry.
    for (std::size_t at = 48; at + 2 <= datagram.size() && datagram[at] != 0xFF;) {
        const std::size_t length = datagram[at + 1];
        // An entry that claims more bytes than are left ends the reading; the settings taken so
        // far still count.
        if (at + 2 + length > datagram.size()) break;
        if (datagram[at] == 2)
            setup.name = std::string(reinterpret_cast<const char*>(&datagram[at + 2]), length);
        // Skips entries of other types by their length: one at 48 with 5 value bytes puts the next
        // at 55. If type 2 occurs twice, the later name wins.
        at += 2 + length;
    }
    return setup;
}

std::string dottedText(const std::array<std::uint8_t, 4>& address) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", address[0], address[1], address[2], address[3]);
    return text;
}

}  // namespace devsim
