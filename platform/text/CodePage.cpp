#include "platform/text/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// One iconv run over the whole input. With `replace`, an invalid or unconvertible sequence is
// skipped one input unit at a time and `replacement` is written instead.
std::optional<std::string> runIconv(std::string_view in, const char* to, const char* from,
                                    std::string_view replacement, size_t unit, bool replace) {
    iconv_t cd = iconv_open(to, from);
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
    iconv_close(cd);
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

}  // namespace platform
