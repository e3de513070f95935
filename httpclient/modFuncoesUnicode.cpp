// The UTF-8 encoder and the devices' decoder, with the bulk forms the request engine uses.
#include "httpclient/modFuncoesUnicode.h"

#include "platform/text/CodePage.h"

#include <array>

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
        out.push_back(static_cast<char>(0xC0 | ((unit >> 6) & 0x1F)));
        out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | ((unit >> 12) & 0x0F)));
        out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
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

// The bytes to decode, one at a time, with a CR put before every LF when asked.
class ByteReader {
public:
    ByteReader(std::string_view bytes, bool crBeforeLf) : bytes_(bytes), crBeforeLf_(crBeforeLf) {}

    bool atEnd() const { return !lfPending_ && pos_ == bytes_.size(); }

    // False at the end.
    bool next(std::uint8_t& byte) {
        if (lfPending_) {
            lfPending_ = false;
            byte = kLineFeed;
            return true;
        }
        if (pos_ == bytes_.size()) return false;
        byte = static_cast<std::uint8_t>(bytes_[pos_++]);
        if (crBeforeLf_ && byte == kLineFeed) {
            lfPending_ = true;
            byte = '\r';
        }
        return true;
    }

    // The bytes from here that stand for themselves (below 0x80, and no LF when CRs go in),
    // taken in one piece: the common case of a device document.
    std::string_view takePlainRun() {
        if (lfPending_) return {};
        const std::size_t start = pos_;
        while (pos_ < bytes_.size()) {
            const auto b = static_cast<std::uint8_t>(bytes_[pos_]);
            if (b >= 0x80 || (crBeforeLf_ && b == kLineFeed)) break;
            ++pos_;
        }
        return bytes_.substr(start, pos_ - start);
    }

private:
    std::string_view bytes_;
    bool crBeforeLf_;
    std::size_t pos_ = 0;
    bool lfPending_ = false;
};

// The one decoding walk; the sink takes plain runs and single code units.
template <class Sink>
void decodeDeviceUtf8(std::string_view bytes, bool crBeforeLf, Sink& sink) {
    const auto& codePage = codePageUnits();
    ByteReader in(bytes, crBeforeLf);
    while (!in.atEnd()) {
        if (const std::string_view run = in.takePlainRun(); !run.empty()) {
            sink.plain(run);
            continue;
        }
        std::uint8_t lead = 0, b1 = 0, b2 = 0;
        in.next(lead);
        if (lead == kThreeByteLead) {
            if (!in.next(b1) || !in.next(b2)) return;  // cut off: keep what came before
            sink.unit(decodeThree(lead, b1, b2));
        } else if (lead >= kFirstTwoByteLead && lead <= kLastTwoByteLead) {
            if (!in.next(b1)) return;
            sink.unit(decodeTwo(lead, b1));
        } else {
            sink.unit(codePage[lead]);
        }
    }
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
    decodeDeviceUtf8(bytes, false, sink);
    return std::move(sink.out);
}

ByteText EncodeUtf8(std::string_view text) {
    ByteText bytes;
    for (const char16_t unit : platform::utf8ToUtf16(text)) {
        if (unit == kLineFeed) bytes.push_back('\r');
        appendUtf8(bytes, unit);
    }
    return bytes;
}

std::string DecodeUtf8(std::string_view body) {
    // Each LF gains a CR; a byte from 0x80 up gives at most three bytes of UTF-8.
    std::size_t lineFeeds = 0, highBytes = 0;
    for (const char c : body) {
        lineFeeds += c == '\n';
        highBytes += static_cast<std::uint8_t>(c) >= 0x80;
    }
    std::string text;
    text.reserve(body.size() + lineFeeds + 2 * highBytes);
    Utf8Sink sink{text};
    decodeDeviceUtf8(body, true, sink);
    return text;
}

}  // namespace nerith
