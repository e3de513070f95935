/*
 * Turns the bytes of a text file into UTF-16 text and back. Decoding first looks for a mark, which
 * settles both the encoding and where the content starts, and then hands the rest to a byte-order
 * function or to a code-page converter. Encoding picks the same way from the requested value and
 * puts the mark in front. The byte-order functions keep no state, but a TextConverters object
 * reuses its buffers between calls, so two threads must not convert through the same one at once.
 * The whole-file functions report failure as an empty optional, which differs from a present but
 * empty result.
 */
#include "unicodecontrols/TextFileCodec.h"

#include <algorithm>
#include <array>

#include "platform/text/MultiByte.h"

namespace tessary {

namespace {

// The array is as long as the longest mark, and shorter marks are filled up with zeros. The length
// has to be stored because zeros are also real mark bytes: FF FE 00 00 is four bytes long, FF FE
// only two.
struct MarkSignature {
    std::int32_t bom;
    std::array<std::uint8_t, 5> bytes;
    std::size_t length;
};

// In the order they are tested: the UTF-32 marks before the UTF-16 ones they begin with.
constexpr MarkSignature kMarks[] = {
    {BomUtf32BigEndian, {0x00, 0x00, 0xFE, 0xFF}, 4},
    {BomUtf32LittleEndian, {0xFF, 0xFE, 0x00, 0x00}, 4},
    {BomUtf16BigEndian, {0xFE, 0xFF}, 2},
    {BomUtf16LittleEndian, {0xFF, 0xFE}, 2},
    {BomUtf8, {0xEF, 0xBB, 0xBF}, 3},
    {BomUtf7, {0x2B, 0x2F, 0x76, 0x38, 0x2D}, 5},  // "+/v8" and the "-" read at offset 4
};

bool inRange(std::uint8_t b, std::uint8_t low, std::uint8_t high) { return b >= low && b <= high; }

// Writes one unit below 0x10000, a surrogate pair up to 0x10FFFF, and nothing above that. A value
// in the surrogate range itself passes through as a single unit.
void appendCodePoint(std::u16string& out, std::uint32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else if (c <= 0x10FFFF) {
        // For U+1F600 the offset is 0xF600: its upper part 0x3D gives D83D and its lower ten bits
        // 0x200 give DE00.
        out += static_cast<char16_t>(0xD800 + ((c - 0x10000) / 0x400));
        out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
}

// The result points into the caller's bytes and copies nothing, so it must not outlive them.
std::string_view asChars(std::span<const std::uint8_t> bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Tells a failed conversion from an empty one, since the converters return an empty string for
// both. No bytes are fine for an empty text, but a failure for any other.
bool hasBytes(std::u16string_view text, const std::string& bytes) { return text.empty() || !bytes.empty(); }

}  // namespace

// Accepts the same eight values that encodeTextFile has cases for; a new encoding has to be added
// to both. A plain code page number such as 1252 is not one of them.
bool isKnownEncoding(std::int32_t bom) {
    switch (bom) {
        case BomNone_Ansi:
        case BomNone_Utf8:
        case BomUtf16BigEndian:
        case BomUtf16LittleEndian:
        case BomUtf32BigEndian:
        case BomUtf32LittleEndian:
        case BomUtf7:
        case BomUtf8: return true;
        default: return false;
    }
}

ByteOrderMark findByteOrderMark(std::span<const std::uint8_t> head, std::uint64_t size) {
    for (const MarkSignature& mark : kMarks) {
        // Only a file that goes on after its mark counts as marked.
        if (size <= mark.length || head.size() < mark.length) continue;
        // The order of the table decides here. A file FF FE 00 00 41 00 00 00 matches UTF-32
        // little endian before the shorter UTF-16 mark is tried. The length checks above keep the
        // comparison inside head.
        if (std::equal(mark.bytes.begin(), mark.bytes.begin() + static_cast<std::ptrdiff_t>(mark.length), head.begin()))
            return ByteOrderMark{mark.bom, mark.length};
    }
    // No mark means encoding 0 and content from offset 0, so the caller decodes the file from its
    // first byte.
    return ByteOrderMark{};
}

bool IsValidUtf8Sample(std::span<const std::uint8_t> bytes, std::int32_t limit) {
    // Has to come before the cast below, which would turn a negative limit into a huge one.
    if (limit < 0) return false;
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(limit), bytes.size());
    std::size_t sequences = 0;
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t b = bytes[i];
        if (b <= 0x7F || b == 0xFE || b == 0xFF) {
            ++i;
            continue;
        }
        if (b <= 0xBF) return false;  // a continuation byte where a character should start
        // The number of continuation bytes that the lead byte asks for: C3 needs 1, E2 needs 2 and
        // F0 needs 3.
        const std::size_t k = b >= 0xFC ? 5 : b >= 0xF8 ? 4 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
        // With a sample of 2048 bytes, a C3 at index 2047 needs index 2048, so the scan stops
        // there. The cut sequence neither counts nor fails the sample; those before it decide. The
        // check also keeps the loop below inside the sample.
        if (i + k >= n) break;  // the sequence does not end inside the sample
        for (std::size_t j = i + 1; j <= i + k; ++j)
            if (!inRange(bytes[j], 0x80, 0xBF)) return false;
        ++sequences;
        i += k + 1;
    }
    // Plain ASCII ends here with a count of zero and gives false, so decodeTextFile reads such a
    // file in the box's code page.
    return sequences > 0;
}

std::u16string utf16FromBytes(std::span<const std::uint8_t> data, bool bigEndian) {
    std::u16string text;
    text.reserve(data.size() / 2);
    // Comparing i + 1 rather than i keeps the second read in range when the length is odd. The
    // bytes 20 AC give U+20AC in big endian order, AC 20 in little endian.
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        const std::uint8_t first = data[i];
        const std::uint8_t second = data[i + 1];
        text += static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    return text;
}

std::u16string utf16FromUtf32(std::span<const std::uint8_t> data, bool bigEndian) {
    std::u16string text;
    for (std::size_t i = 0; i + 3 < data.size(); i += 4) {
        // The most significant byte is not read.
        const std::uint32_t c = bigEndian ? data[i + 3] | (data[i + 2] << 8) | (data[i + 1] << 16)
                                          : data[i] | (data[i + 1] << 8) | (data[i + 2] << 16);
        appendCodePoint(text, c);
    }
    return text;
}

std::string utf16Bytes(std::u16string_view text, bool bigEndian) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    // Units are written as they stand, without looking at surrogates, so even a lone one survives
    // a round trip through utf16FromBytes.
    for (char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

std::string utf32Bytes(std::u16string_view text, bool bigEndian) {
    std::string bytes;
    bytes.reserve(text.size() * 4);
    auto put = [&](std::uint32_t c) {
        const char b[4] = {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF),
                           static_cast<char>((c >> 16) & 0xFF), static_cast<char>((c >> 24) & 0xFF)};
        if (bigEndian) bytes.append({b[3], b[2], b[1], b[0]});
        else bytes.append(b, 4);
    };
    for (std::size_t i = 0; i < text.size();) {
        const char16_t unit = text[i];
        if (unit < 0xD800 || unit > 0xDBFF) {
            put(unit);  // a lone low surrogate too
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x3D * 0x400 + 0x10000 = 0x1F400, and adding the low bits 0x200
            // makes 0x1F600. The or works as an addition because the left side always has its low
            // ten bits clear.
            put(((unit & 0x3FFu) * 0x400 + 0x10000) | (text[i + 1] & 0x3FFu));
            i += 2;
            continue;
        }
        ++i;  // a high surrogate without its low one is dropped; what follows it is kept
    }
    return bytes;
}

// ---- Converters -------------------------------------------------------------------------------

std::u16string TextConverters::decode(UINT codePage, std::string_view bytes, DWORD flags, std::vector<WCHAR>& buffer) {
    // The system call takes its length as an int and fails on a length of zero, so both cases are
    // settled before the cast.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) return {};
    const int count = static_cast<int>(bytes.size());
    // The first call only measures and the second converts. Passing the length explicitly keeps
    // zero characters inside the data and adds no terminator to the result.
    const int needed = MultiByteToWideChar(codePage, flags, bytes.data(), count, nullptr, 0);
    if (needed <= 0) return {};
    buffer.resize(static_cast<std::size_t>(needed));
    const int written = MultiByteToWideChar(codePage, flags, bytes.data(), count, buffer.data(), needed);
    if (written <= 0) return {};
    return std::u16string(buffer.data(), static_cast<std::size_t>(written));
}

std::string TextConverters::encode(UINT codePage, std::u16string_view text, DWORD flags, std::vector<char>& buffer) {
    if (text.empty() || text.size() > static_cast<std::size_t>(INT32_MAX)) return {};
    const int count = static_cast<int>(text.size());
    // The last two arguments have to stay null, because the call rejects them for UTF-7 and UTF-8
    // and this function serves those pages too.
    const int needed = WideCharToMultiByte(codePage, flags, text.data(), count, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return {};
    buffer.resize(static_cast<std::size_t>(needed));
    const int written = WideCharToMultiByte(codePage, flags, text.data(), count, buffer.data(), needed, nullptr, nullptr);
    if (written <= 0) return {};
    // The result is copied out, so the next conversion may overwrite the buffer without touching
    // it.
    return std::string(buffer.data(), static_cast<std::size_t>(written));
}

std::u16string TextConverters::AnsiToUnicodeFileCodepage(std::string_view bytes, DWORD flags) {
    return decode(codepage_, bytes, flags, ansiToText_);
}
std::u16string TextConverters::Utf8ToUnicode(std::string_view bytes, DWORD flags) {
    return decode(CP_UTF8, bytes, flags, utf8ToText_);
}
std::u16string TextConverters::Utf7ToUnicode(std::string_view bytes, DWORD flags) {
    return decode(CP_UTF7, bytes, flags, utf7ToText_);
}
std::string TextConverters::UnicodeToAnsiFileCodepage(std::u16string_view text, DWORD flags) {
    return encode(codepage_, text, flags, textToAnsi_);
}
std::string TextConverters::UnicodeToUtf8(std::u16string_view text, DWORD flags) {
    return encode(CP_UTF8, text, flags, textToUtf8_);
}
std::string TextConverters::UnicodeToUtf7(std::u16string_view text, DWORD flags) {
    return encode(CP_UTF7, text, flags, textToUtf7_);
}

// ---- Whole files ------------------------------------------------------------------------------

std::optional<DecodedText> decodeTextFile(std::span<const std::uint8_t> bytes, std::int32_t ifNoByteOrderMark,
                                          TextConverters& converters) {
    const ByteOrderMark mark = findByteOrderMark(bytes.first(std::min<std::size_t>(bytes.size(), 5)), bytes.size());
    const std::span<const std::uint8_t> data = bytes.subspan(mark.dataStart);
    DecodedText decoded;
    decoded.bom = mark.bom;
    switch (mark.bom) {
        case BomNone_Ansi:
            // The sample test runs only when there is no mark and the caller asked for detection.
            // Success changes the reported encoding to 1, with which encodeTextFile writes UTF-8
            // without a mark again.
            if (ifNoByteOrderMark == AutodetectUtf8 && IsValidUtf8Sample(data, kUtf8SampleLimit)) {
                decoded.bom = BomNone_Utf8;
                decoded.text = converters.Utf8ToUnicode(asChars(data));
                break;
            }
            // Checked up front because the converter would return empty text for an unknown page,
            // which looks just like an empty file.
            if (!IsValidCodePage(converters.codepage())) return std::nullopt;
            decoded.text = converters.AnsiToUnicodeFileCodepage(asChars(data));
            break;
        case BomUtf8: decoded.text = converters.Utf8ToUnicode(asChars(data)); break;
        case BomUtf7:
            if (!IsValidCodePage(CP_UTF7)) return std::nullopt;
            decoded.text = converters.Utf7ToUnicode(asChars(data));
            break;
        case BomUtf16LittleEndian: decoded.text = utf16FromBytes(data, false); break;
        case BomUtf16BigEndian: decoded.text = utf16FromBytes(data, true); break;
        case BomUtf32LittleEndian: decoded.text = utf16FromUtf32(data, false); break;
        case BomUtf32BigEndian: decoded.text = utf16FromUtf32(data, true); break;
        default: break;
    }
    return decoded;
}

std::optional<std::string> encodeTextFile(std::u16string_view text, std::int32_t byteOrderMark,
                                          TextConverters& converters) {
    std::string bytes;
    switch (byteOrderMark) {
        case BomNone_Ansi:
            if (!IsValidCodePage(converters.codepage())) return std::nullopt;
            bytes = converters.UnicodeToAnsiFileCodepage(text);
            // Catches a conversion that gave nothing at all. Characters that the page lacks are
            // replaced by the system's default character and do not count as a failure.
            if (!hasBytes(text, bytes)) return std::nullopt;
            return bytes;
        case BomNone_Utf8:
            bytes = converters.UnicodeToUtf8(text);
            if (!hasBytes(text, bytes)) return std::nullopt;
            return bytes;
        case BomUtf16LittleEndian: return "\xFF\xFE" + utf16Bytes(text, false);
        case BomUtf16BigEndian: return "\xFE\xFF" + utf16Bytes(text, true);
        case BomUtf32LittleEndian:
        case BomUtf32BigEndian: {
            // The mark is the character U+FEFF put in front of the text.
            std::u16string marked = u"\uFEFF";
            // Letting utf32Bytes write the mark puts it in the right byte order by itself: 00 00
            // FE FF for big endian, FF FE 00 00 for little endian.
            marked.append(text);
            return utf32Bytes(marked, byteOrderMark == BomUtf32BigEndian);
        }
        case BomUtf7:
            if (!IsValidCodePage(CP_UTF7)) return std::nullopt;
            bytes = converters.UnicodeToUtf7(text);
            if (!hasBytes(text, bytes)) return std::nullopt;
            // The mark goes on after the check, so a failed conversion can't pass as a file
            // holding only its mark.
            return "+/v8-" + bytes;
        case BomUtf8:
            bytes = converters.UnicodeToUtf8(text);
            if (!hasBytes(text, bytes)) return std::nullopt;
            return "\xEF\xBB\xBF" + bytes;
        default: return std::nullopt;
    }
}

}  // namespace tessary
