#include "platform/text/CodePage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace platform {
namespace {

// Opening a converter loads and looks up glibc's conversion modules (a dlopen each time), which
// costs far more than converting a short text: each thread keeps the converters it has opened
// and resets one's shift state before every use.
class ConverterCache {
public:
    ConverterCache() = default;
    ConverterCache(const ConverterCache&) = delete;
    ConverterCache& operator=(const ConverterCache&) = delete;
    ~ConverterCache() {
        for (const Entry& e : entries_) iconv_close(e.cd);
    }

    // The converter from `from` to `to`, in its initial state; (iconv_t)-1 when there is none.
    iconv_t get(const char* to, const char* from) {
        for (const Entry& e : entries_) {
            if (e.to == to && e.from == from) {
                iconv(e.cd, nullptr, nullptr, nullptr, nullptr);
                return e.cd;
            }
        }
        const iconv_t cd = iconv_open(to, from);
        if (cd != reinterpret_cast<iconv_t>(-1)) entries_.push_back({to, from, cd});
        return cd;
    }

private:
    struct Entry {
        std::string to;
        std::string from;
        iconv_t cd;
    };
    std::vector<Entry> entries_;
};

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// One iconv run over the whole input. With `replace`, an invalid or unconvertible sequence is
// skipped one input unit at a time and `replacement` is written instead.
std::optional<std::string> runIconv(std::string_view in, const char* to, const char* from,
                                    std::string_view replacement, size_t unit, bool replace) {
    thread_local ConverterCache converters;
    const iconv_t cd = converters.get(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out;
    std::vector<char> buffer(4096);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    bool ok = true;
    while (srcLeft > 0) {
        char* dst = buffer.data();
        size_t dstLeft = buffer.size();
        const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer.data(), buffer.size() - dstLeft);
        if (rc != static_cast<size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        if (!replace) {
            ok = false;
            break;
        }
        // EILSEQ or EINVAL (cut sequence at the end): replace one unit and go on.
        const size_t skip = std::min(unit, srcLeft);
        src += skip;
        srcLeft -= skip;
        out.append(replacement);
    }
    if (ok) {
        // Encoders with a shift state (UTF-7) end their last sequence on a flush.
        char* dst = buffer.data();
        size_t dstLeft = buffer.size();
        if (iconv(cd, nullptr, nullptr, &dst, &dstLeft) != static_cast<size_t>(-1))
            out.append(buffer.data(), buffer.size() - dstLeft);
    }
    if (!ok) return std::nullopt;
    return out;
}

std::u16string fromBytes(const std::string& bytes) {
    std::u16string text(bytes.size() / 2, u'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * 2);
    return text;
}

}  // namespace

std::u16string utf8ToUtf16(std::string_view utf8) {
    static const std::string replacement("\xFD\xFF", 2);  // U+FFFD in UTF-16LE
    return fromBytes(runIconv(utf8, "UTF-16LE", "UTF-8", replacement, 1, true).value_or(""));
}

std::string utf16ToUtf8(std::u16string_view utf16) {
    const std::string_view bytes(reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2);
    return runIconv(bytes, "UTF-8", "UTF-16LE", "\xEF\xBF\xBD", 2, true).value_or("");
}

std::string utf8ToAnsi(std::string_view utf8) {
    // ASCII is the same in both (the usual case: names, URLs, keys).
    if (isAscii(utf8)) return std::string(utf8);
    // Characters CP1252 lacks become "?"; invalid UTF-8 bytes too.
    std::string out;
    const std::u16string wide = utf8ToUtf16(utf8);
    for (char16_t unit : wide) {
        const std::u16string_view one(&unit, 1);
        const std::string_view bytes(reinterpret_cast<const char*>(one.data()), 2);
        auto converted = runIconv(bytes, "CP1252", "UTF-16LE", "?", 2, true);
        out += converted.value_or("?");
    }
    return out;
}

std::string ansiToUtf8(std::string_view ansi) {
    if (isAscii(ansi)) return std::string(ansi);
    std::string out;
    out.reserve(ansi.size());
    size_t start = 0;
    for (size_t i = 0; i <= ansi.size(); ++i) {
        const bool end = i == ansi.size();
        const unsigned char c = end ? 0 : static_cast<unsigned char>(ansi[i]);
        const bool undefined = c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
        if (!end && !undefined) continue;
        out += runIconv(ansi.substr(start, i - start), "UTF-8", "CP1252", "?", 1, true).value_or("");
        if (undefined) {  // the C1 control of the same number
            out += static_cast<char>(0xC2);
            out += static_cast<char>(c);
        }
        start = i + 1;
    }
    return out;
}

std::optional<std::string> convertToUtf8(std::string_view bytes, const char* fromCodePage) {
    return runIconv(bytes, "UTF-8", fromCodePage, "", 1, false);
}

std::optional<std::string> convertFromUtf8(std::string_view utf8, const char* toCodePage) {
    return runIconv(utf8, toCodePage, "UTF-8", "", 1, false);
}

std::optional<std::u16string> decodeToUtf16(std::string_view bytes, const char* fromCodePage) {
    static const std::string replacement("\xFD\xFF", 2);  // U+FFFD in UTF-16LE
    const auto converted = runIconv(bytes, "UTF-16LE", fromCodePage, replacement, 1, true);
    if (!converted) return std::nullopt;
    return fromBytes(*converted);
}

std::optional<std::string> encodeFromUtf16(std::u16string_view text, const char* toCodePage) {
    const std::string_view bytes(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    return runIconv(bytes, toCodePage, "UTF-16LE", "?", 2, true);
}

std::string_view utf8Prefix(std::string_view utf8, std::size_t maxCharacters) {
    const auto continues = [&](std::size_t at) {
        return at < utf8.size() && (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80;
    };
    std::size_t end = 0;
    for (std::size_t characters = 0; characters < maxCharacters && end < utf8.size(); ++characters) {
        // A lead byte and the continuation bytes it announces; anything else is one byte.
        const auto lead = static_cast<unsigned char>(utf8[end]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        std::size_t taken = 1;
        while (taken < length && continues(end + taken)) ++taken;
        end += taken;
    }
    return utf8.substr(0, end);
}

}  // namespace platform
