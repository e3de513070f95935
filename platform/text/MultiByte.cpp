/*
 * Converts between byte strings in a numbered code page and UTF-16, behind the Win32 calls. Each
 * call resolves CP_ACP, checks its arguments, flags and code page in that order, converts the
 * whole input in memory and only then looks at the caller's buffer. Decoding and encoding choose
 * their method alike: a carried single-byte table first, then the Windows-1252 table, then iconv
 * under a name made from the number. Failures set the last error and return 0.
 */
#include "platform/text/MultiByte.h"

#include "platform/text/CodePage.h"
#include "platform/text/SingleByteTables.h"
#include "platform/thread/LastError.h"

#include <iconv.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr UINT kAnsiCodePage = 1252;

// The iconv name of a code page number (empty when the number names none).
std::string iconvName(UINT codePage) {
    // These numbers don't follow the "CP" plus number pattern used at the end, or iconv knows them
    // under a name of their own.
    switch (codePage) {
        case 1200: return "UTF-16LE";
        case 1201: return "UTF-16BE";
        case 12000: return "UTF-32LE";
        case 12001: return "UTF-32BE";
        case CP_UTF7: return "UTF-7";
        case CP_UTF8: return "UTF-8";
        case 28603: return "ISO-8859-13";
        case 28605: return "ISO-8859-15";
        case 54936: return "GB18030";
        case 1361: return "JOHAB";
        case 10000: return "MACINTOSH";
        case 10001: return "SHIFT_JIS";  // Mac Japanese: Shift-JIS, as python3's x-mac-japanese is
        case 10007: return "MAC-CYRILLIC";
        case 10029: return "MAC-CENTRALEUROPE";
        case 10079: return "MAC-IS";
        case 20866: return "KOI8-R";
        case 21866: return "KOI8-U";
        case 20932:
        case 51932: return "EUC-JP";
        case 51949: return "EUC-KR";
        default: break;
    }
    // 28591 gives "ISO-8859-1" and 28599 "ISO-8859-9". Parts 13 and 15 lie outside this range and
    // are listed above.
    if (codePage >= 28591 && codePage <= 28599) return "ISO-8859-" + std::to_string(codePage - 28590);
    // The empty name makes iconvHas answer false, so neither number reaches iconv as "CP0" or
    // "CP1".
    if (codePage == 0 || codePage == CP_OEMCP) return {};
    return "CP" + std::to_string(codePage);
}

// Opens a converter just to learn whether iconv knows the name, and closes it again at once.
bool iconvHas(const std::string& name) {
    if (name.empty()) return false;
    const iconv_t cd = iconv_open("UTF-16LE", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_close(cd);
    return true;
}

UINT effective(UINT codePage) { return codePage == CP_ACP ? kAnsiCodePage : codePage; }

// Windows-1252 both ways by table, built once from the program's one ANSI rule (CodePage.h).
struct AnsiTable {
    std::array<char16_t, 256> toUnicode{};
    // Each byte goes through the ANSI conversion by itself: 0x80 becomes U+20AC, and the undefined
    // 0x81 becomes the control U+0081.
    AnsiTable() {
        for (int b = 0; b < 256; ++b) {
            const std::string one(1, static_cast<char>(b));
            const std::u16string unit = platform::utf8ToUtf16(platform::ansiToUtf8(one));
            toUnicode[static_cast<std::size_t>(b)] = unit.size() == 1 ? unit[0] : u'?';
        }
    }
    // The byte of a unit; nullopt when Windows-1252 lacks it.
    std::optional<char> byteOf(char16_t unit) const {
        // ASCII maps to itself, so the search covers the upper 128 entries only; U+20AC is found
        // at 0x80.
        if (unit < 0x80) return static_cast<char>(unit);
        for (int b = 0x80; b < 256; ++b)
            if (toUnicode[static_cast<std::size_t>(b)] == unit) return static_cast<char>(b);
        return std::nullopt;
    }
};

// Built at the first use; the language makes that initialisation happen once even when several
// threads arrive together.
const AnsiTable& ansiTable() {
    static const AnsiTable table;
    return table;
}

// Returns the 0 that both conversion calls give for failure, so a check can set the error and
// leave in one statement.
int fail(DWORD error) {
    SetLastError(error);
    return 0;
}

template <class Char>
std::basic_string_view<Char> inputOf(const Char* text, int count) {
    // With -1 the terminator is part of the input and so of the result: "abc" counts as 4. An
    // explicit count is taken as it is, and no terminator is added. The callers have already
    // refused 0 and anything below -1.
    if (count == -1) return std::basic_string_view<Char>(text, std::char_traits<Char>::length(text) + 1);
    return std::basic_string_view<Char>(text, static_cast<std::size_t>(count));
}

template <class Char>
int deliver(const std::basic_string<Char>& converted, Char* out, int capacity) {
    // The size goes back as an int, so a longer result has to fail before the cast.
    if (converted.size() > static_cast<std::size_t>(INT32_MAX)) return fail(ERROR_INSUFFICIENT_BUFFER);
    const int needed = static_cast<int>(converted.size());
    // Capacity 0 asks for the size: `out` is not touched and may be null. Otherwise it is all or
    // nothing: a result of 4 with room for 3 fails and copies nothing.
    if (capacity == 0) return needed;
    if (needed > capacity) return fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(out, converted.data(), converted.size() * sizeof(Char));
    return needed;
}

// A carried table's characters (SingleByteTables.h): every byte has one.
std::u16string decodeByTable(const std::array<char16_t, 128>& table, std::string_view bytes) {
    std::u16string text(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        // The table holds the upper half only, so byte 0x80 reads entry 0 and byte 0xFF entry 127.
        text[i] = b < 0x80 ? static_cast<char16_t>(b) : table[b - 0x80];
    }
    return text;
}

// A carried table's bytes, the lowest byte of a character that has two (so ASCII stays ASCII);
// a character the table lacks (a surrogate pair counting as one) becomes `replacement`.
std::string encodeByTable(const std::array<char16_t, 128>& table, std::u16string_view text, char replacement,
                          bool& replaced) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit < 0x80) {
            bytes += static_cast<char>(unit);
            continue;
        }
        // Searching from the start makes the lowest byte win when a character stands in the table
        // twice. A match at entry 5 gives byte 0x85.
        std::size_t at = 0;
        while (at < table.size() && table[at] != unit) ++at;
        if (at < table.size()) {
            bytes += static_cast<char>(0x80 + at);
            continue;
        }
        replaced = true;
        bytes += replacement;
        // Steps over the low half of a pair, so that it yields one replacement, not two.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) ++i;
    }
    return bytes;
}

// The two table paths have a character for each byte, so `strict` matters only to iconv code
// pages; nullopt there means invalid input or no converter.
std::optional<std::u16string> decode(UINT codePage, std::string_view bytes, bool strict) {
    if (const auto* table = platform::singleByteTable(codePage)) return decodeByTable(*table, bytes);
    if (codePage == kAnsiCodePage) {
        std::u16string text(bytes.size(), u'\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            text[i] = ansiTable().toUnicode[static_cast<unsigned char>(bytes[i])];
        return text;
    }
    const std::string name = iconvName(codePage);
    // decodeToUtf16 replaces bad bytes and doesn't report them, so a strict call first makes a
    // trial conversion that stops at the first one. Its result is thrown away.
    if (strict && !platform::convertToUtf8(bytes, name.c_str())) return std::nullopt;
    return platform::decodeToUtf16(bytes, name.c_str());
}

std::optional<std::string> encode(UINT codePage, std::u16string_view text, const char* defaultChar,
                                  BOOL* usedDefault) {
    // Only the first byte of `defaultChar` is used.
    const char replacement = defaultChar ? *defaultChar : '?';
    bool replaced = false;
    std::string bytes;
    if (const auto* table = platform::singleByteTable(codePage)) {
        bytes = encodeByTable(*table, text, replacement, replaced);
    } else if (codePage == kAnsiCodePage) {
        bytes.reserve(text.size());
        for (char16_t unit : text) {
            const auto b = ansiTable().byteOf(unit);
            replaced = replaced || !b;
            bytes += b.value_or(replacement);
        }
    } else {
        const std::string name = iconvName(codePage);
        // When the caller neither supplies a replacement nor asks whether one was used, the text
        // can go through iconv in one run, with "?" for what does not convert.
        const bool exact = defaultChar == nullptr && usedDefault == nullptr;
        if (codePage == CP_UTF8) {
            bytes = platform::utf16ToUtf8(text);  // a lone surrogate becomes U+FFFD
        } else if (exact || codePage == CP_UTF7) {
            // UTF-7 carries a shift state from one character to the next, so it too must go
            // through in one run.
            auto converted = platform::encodeFromUtf16(text, name.c_str());
            if (!converted) return std::nullopt;
            bytes = std::move(*converted);
        } else {
            // One character at a time, so that each one the code page lacks is known.
            for (std::size_t i = 0; i < text.size();) {
                // Both halves of a surrogate pair must be converted together: U+1F600 is D83D
                // DE00, and either unit alone would be invalid.
                const bool pair = i + 1 < text.size() && text[i] >= 0xD800 && text[i] <= 0xDBFF &&
                                  text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
                const std::u16string_view one = text.substr(i, pair ? 2 : 1);
                // convertFromUtf8 fails where encodeFromUtf16 would replace, and that failure is
                // what marks the character as lacking.
                const auto strict = platform::convertFromUtf8(platform::utf16ToUtf8(one), name.c_str());
                replaced = replaced || !strict;
                bytes += strict ? *strict : std::string(1, replacement);
                i += one.size();
            }
        }
    }
    // Reached only when encoding succeeded; on an earlier failure the caller's flag keeps its old
    // value.
    if (usedDefault) *usedDefault = replaced ? TRUE : FALSE;
    return bytes;
}

}  // namespace

UINT GetACP() { return kAnsiCodePage; }

BOOL IsValidCodePage(UINT codePage) {
    if (codePage == kAnsiCodePage || platform::singleByteTable(codePage) != nullptr) return TRUE;
    return iconvHas(iconvName(codePage)) ? TRUE : FALSE;
}

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* bytes, int count, WCHAR* out, int capacity) {
    // This comes before the check below because IsValidCodePage takes the number as it stands and
    // does not resolve CP_ACP.
    codePage = effective(codePage);
    // A null `out` is allowed only with capacity 0, the size query.
    if (bytes == nullptr || count == 0 || count < -1 || capacity < 0 || (capacity > 0 && out == nullptr))
        return fail(ERROR_INVALID_PARAMETER);
    if ((flags & ~MB_ERR_INVALID_CHARS) != 0) return fail(ERROR_INVALID_FLAGS);
    if (!IsValidCodePage(codePage)) return fail(ERROR_INVALID_PARAMETER);
    // Without MB_ERR_INVALID_CHARS, bytes that iconv cannot decode become U+FFFD and the call
    // still succeeds.
    const auto text = decode(codePage, inputOf(bytes, count), (flags & MB_ERR_INVALID_CHARS) != 0);
    if (!text) return fail(ERROR_NO_UNICODE_TRANSLATION);
    return deliver(*text, out, capacity);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* text, int count, char* out, int capacity,
                        const char* defaultChar, BOOL* usedDefault) {
    codePage = effective(codePage);
    if (text == nullptr || count == 0 || count < -1 || capacity < 0 || (capacity > 0 && out == nullptr))
        return fail(ERROR_INVALID_PARAMETER);
    if (flags != 0) return fail(ERROR_INVALID_FLAGS);
    // The encode paths for these two never record a replacement, so a caller asking for one is
    // refused here.
    if ((codePage == CP_UTF7 || codePage == CP_UTF8) && (defaultChar || usedDefault))
        return fail(ERROR_INVALID_PARAMETER);
    if (!IsValidCodePage(codePage)) return fail(ERROR_INVALID_PARAMETER);
    const auto bytes = encode(codePage, inputOf(text, count), defaultChar, usedDefault);
    // Arrives here when iconv offers no converter into this code page, since the earlier check
    // tries only the decoding direction.
    if (!bytes) return fail(ERROR_INVALID_PARAMETER);
    return deliver(*bytes, out, capacity);
}
