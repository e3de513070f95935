// The UTF-8 encoder and the devices' decoder, with the bulk forms the request engine uses.
#include "httpclient/modFuncoesUnicode.h"

#include "platform/text/CodePage.h"

#include <array>
#include <bit>
#include <cstring>

namespace nerith {
namespace {

constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kThreeByteLead = 0xE1;
constexpr std::uint8_t kFirstTwoByteLead = 0xC3;
constexpr std::uint8_t kLastTwoByteLead = 0xC6;

void appendUtf8(std::string& out, char16_t unit) {
    if (unit < 0x80) {
        out.push_back(static_cast<char>(unit));
    } else if (unit < 0x800) {
        const char two[] = {static_cast<char>(0xC0 | ((unit >> 6) & 0x1F)), static_cast<char>(0x80 | (unit & 0x3F))};
        out.append(two, 2);
    } else {
        const char three[] = {static_cast<char>(0xE0 | ((unit >> 12) & 0x0F)),
                              static_cast<char>(0x80 | ((unit >> 6) & 0x3F)), static_cast<char>(0x80 | (unit & 0x3F))};
        out.append(three, 3);
    }
}

char16_t decodeTwo(std::uint8_t b0, std::uint8_t b1) { return static_cast<char16_t>(64 * (b0 & 31) + (b1 & 63)); }
char16_t decodeThree(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2) {
    return static_cast<char16_t>(4096 * (b0 & 15) + 64 * (b1 & 63) + (b2 & 63));
}

// The character each single byte stands for in the Windows-1252 code page, built once through
// the platform's converter.
const std::array<char16_t, 256>& codePageUnits() {
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> units{};
        for (int b = 0; b < 256; ++b) {
            const std::u16string converted =
                platform::utf8ToUtf16(platform::ansiToUtf8(std::string(1, static_cast<char>(b))));
            units[b] = converted.size() == 1 ? converted[0] : u'\uFFFD';
        }
        return units;
    }();
    return table;
}

// The first byte from `p` on that does not stand for itself: one from 0x80 up, or a line feed
// when CRs go in before them. Eight bytes at a time: a device document is mostly plain ASCII.
const char* findSpecial(const char* p, const char* end, bool crBeforeLf) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kOnes = 0x0101010101010101u;
        constexpr std::uint64_t kHighBits = 0x8080808080808080u;
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            std::uint64_t hits = word & kHighBits;
            if (crBeforeLf) {
                const std::uint64_t x = word ^ (kOnes * kLineFeed);  // a zero byte where a line feed is
                hits |= (x - kOnes) & ~x & kHighBits;                // exact for the lowest zero byte
            }
            if (hits != 0) return p + (std::countr_zero(hits) >> 3);
            p += 8;
        }
    }
    for (; p < end; ++p) {
        const auto b = static_cast<std::uint8_t>(*p);
        if (b >= 0x80 || (crBeforeLf && b == kLineFeed)) break;
    }
    return p;
}

// One byte of the stream after the CRs have gone in.
template <class Sink>
void decodeByte(BodyDecoder::State& s, std::uint8_t b, const std::array<char16_t, 256>& codePage, Sink& sink) {
    if (s.length > 0) {
        s.bytes[s.have++] = b;  // continuation bytes are taken as they come
        if (s.have < s.length) return;
        sink.unit(s.length == 3 ? decodeThree(s.bytes[0], s.bytes[1], s.bytes[2]) : decodeTwo(s.bytes[0], s.bytes[1]));
        s = {};
    } else if (b == kThreeByteLead || (b >= kFirstTwoByteLead && b <= kLastTwoByteLead)) {
        s.bytes[0] = b;
        s.have = 1;
        s.length = b == kThreeByteLead ? 3 : 2;
    } else {
        sink.unit(codePage[b]);
    }
}

// The one decoding walk; the sink takes plain runs and single code units. The state carries a
// sequence that the end of `bytes` cut, into the next call; `previousWasCr` tells whether the
// byte before `bytes` was a CR, so a CR LF split between two pieces keeps its single CR.
template <class Sink>
void decodeDevice(BodyDecoder::State& state, bool& previousWasCr, std::string_view bytes, bool crBeforeLf,
                  Sink& sink) {
    const auto& codePage = codePageUnits();
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        if (state.length == 0) {
            const char* runEnd = findSpecial(p, end, crBeforeLf);
            if (runEnd != p) sink.plain(std::string_view(p, static_cast<std::size_t>(runEnd - p)));
            p = runEnd;
            if (p == end) break;
        }
        const bool afterCr = p > bytes.data() ? p[-1] == '\r' : previousWasCr;
        const auto b = static_cast<std::uint8_t>(*p++);
        if (crBeforeLf && b == kLineFeed && !afterCr) {
            if (state.length == 0) {
                sink.plain("\r\n");  // the common case: a line end between characters
                continue;
            }
            decodeByte(state, '\r', codePage, sink);
        }
        decodeByte(state, b, codePage, sink);
    }
    if (!bytes.empty()) previousWasCr = bytes.back() == '\r';
}

struct Utf16Sink {
    std::u16string out;
    void plain(std::string_view run) { out.append(run.begin(), run.end()); }
    void unit(char16_t u) { out.push_back(u); }
};

struct Utf8Sink {
    std::string& out;
    void plain(std::string_view run) { out.append(run); }
    void unit(char16_t u) { appendUtf8(out, u); }
};

}  // namespace

std::vector<std::uint8_t> EncodeCodePoint(std::int32_t code) {
    std::string bytes;
    appendUtf8(bytes, static_cast<char16_t>(code & 0xFFFF));
    return {bytes.begin(), bytes.end()};
}

std::int32_t DecodeCodePoint(const std::vector<std::uint8_t>& bytes) {
    switch (bytes.size()) {
    case 1: return bytes[0];
    case 2: return decodeTwo(bytes[0], bytes[1]);
    case 3: return decodeThree(bytes[0], bytes[1], bytes[2]);
    default: return 0;
    }
}

ByteText TextToUtf8(std::u16string_view text) {
    ByteText bytes;
    bytes.reserve(text.size());
    for (const char16_t unit : text) appendUtf8(bytes, unit);
    return bytes;
}

std::u16string Utf8ToText(std::string_view bytes) {
    Utf16Sink sink;
    sink.out.reserve(bytes.size());
    BodyDecoder::State state;
    bool previousWasCr = false;
    decodeDevice(state, previousWasCr, bytes, false, sink);
    return std::move(sink.out);  // a sequence still open was cut off by the end
}

ByteText EncodeUtf8(std::string_view text) {
    ByteText bytes;
    char16_t previous = 0;
    for (const char16_t unit : platform::utf8ToUtf16(text)) {
        if (unit == kLineFeed && previous != u'\r') bytes.push_back('\r');
        appendUtf8(bytes, unit);
        previous = unit;
    }
    return bytes;
}

std::string DecodeUtf8(std::string_view body) {
    std::string text;
    text.reserve(body.size() + body.size() / 16);
    BodyDecoder decoder;
    decoder.feed(body, text);
    decoder.finish();
    return text;
}

void BodyDecoder::feed(std::string_view bytes, std::string& text) {
    Utf8Sink sink{text};
    decodeDevice(state_, previousWasCr_, bytes, true, sink);
}

}  // namespace nerith
