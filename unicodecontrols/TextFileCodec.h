// The encodings of the text box's files: byte-order marks, the UTF-8 sample test, UTF-16 and
// UTF-32 in both byte orders, and the code-page converters, without any file or window. The text
// box's LoadFile and SaveFile (BVtextFile.cpp) read and write the files around these; the fuzz
// target feeds them bytes directly.
//
// Format notes, the marks compared byte for byte at the start of a file:
//   00 00 FE FF  UTF-32 big endian (12001)      FF FE 00 00  UTF-32 little endian (12000)
//   FE FF        UTF-16 big endian (1201)       FF FE        UTF-16 little endian (1200)
//   EF BB BF     UTF-8 (65001)                  2B 2F 76 38 2D ("+/v8-")  UTF-7 (65000)
// tested in that order, each only when the file is longer than its mark. Without a mark the file
// is ANSI in the box's code page (0), or UTF-8 (1) when asked to and its first 2048 bytes look
// like UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/WinTypes.h"

namespace tessary {

// BVtextBOM: the encodings of the box's files.
enum BVtextBOM : std::int32_t {
    BomNone_Ansi = 0,
    BomNone_Utf8 = 1,
    BomUtf16BigEndian = 1201,
    BomUtf16LittleEndian = 1200,
    BomUtf32BigEndian = 12001,
    BomUtf32LittleEndian = 12000,
    BomUtf7 = 65000,
    BomUtf8 = 65001,
};

// BVtextAutoBOM: what LoadFile does with a file without a mark.
enum BVtextAutoBOM : std::int32_t { NoAutodetect = 0, AutodetectUtf8 = 1 };

// The bytes of sample the UTF-8 test looks at.
constexpr std::int32_t kUtf8SampleLimit = 2048;

// Whether a ByteOrderMark value names an encoding SaveFile can write.
bool isKnownEncoding(std::int32_t bom);

struct ByteOrderMark {
    std::int32_t bom = BomNone_Ansi;
    std::size_t dataStart = 0;
};
// The mark at the start of a file of `size` bytes whose first bytes are `head` (up to five).
ByteOrderMark findByteOrderMark(std::span<const std::uint8_t> head, std::uint64_t size);

// Whether the first `limit` bytes look like UTF-8: at least one complete multi-byte sequence
// and no stray continuation byte (overlong, surrogate and five- and six-byte forms pass; FE and
// FF are let through; a sequence cut by the end of the sample ends the scan).
bool IsValidUtf8Sample(std::span<const std::uint8_t> bytes, std::int32_t limit);

// UTF-16 units from bytes in either order; an odd last byte is dropped.
std::u16string utf16FromBytes(std::span<const std::uint8_t> data, bool bigEndian);
// UTF-16 units from UTF-32 data: four bytes a time (trailing ones dropped), the code point from
// the three low-order bytes, above U+10FFFF dropped, supplementary planes as surrogate pairs.
std::u16string utf16FromUtf32(std::span<const std::uint8_t> data, bool bigEndian);
// The bytes of a text in UTF-16 (units in either order) and in UTF-32 (code points, each
// surrogate pair joined; a high surrogate without its low one is dropped, a lone low one kept).
std::string utf16Bytes(std::u16string_view text, bool bigEndian);
std::string utf32Bytes(std::u16string_view text, bool bigEndian);

// The box's six converters over the platform's code-page calls with flags 0, each with its
// reusable buffer: bytes to text and text to bytes. An empty input, or a conversion the code page
// does not have, gives an empty result.
class TextConverters {
public:
    // `effectiveCodepage`: the box's code page of ANSI files, read at each conversion.
    explicit TextConverters(const UINT& effectiveCodepage) : codepage_(effectiveCodepage) {}
    UINT codepage() const { return codepage_; }

    std::u16string AnsiToUnicodeFileCodepage(std::string_view bytes, DWORD flags = 0);
    std::u16string Utf8ToUnicode(std::string_view bytes, DWORD flags = 0);
    std::u16string Utf7ToUnicode(std::string_view bytes, DWORD flags = 0);
    std::string UnicodeToAnsiFileCodepage(std::u16string_view text, DWORD flags = 0);
    std::string UnicodeToUtf8(std::u16string_view text, DWORD flags = 0);
    std::string UnicodeToUtf7(std::u16string_view text, DWORD flags = 0);

private:
    static std::u16string decode(UINT codePage, std::string_view bytes, DWORD flags, std::vector<WCHAR>& buffer);
    static std::string encode(UINT codePage, std::u16string_view text, DWORD flags, std::vector<char>& buffer);

    const UINT& codepage_;
    std::vector<WCHAR> ansiToText_, utf8ToText_, utf7ToText_;
    std::vector<char> textToAnsi_, textToUtf8_, textToUtf7_;
};

// A whole file's bytes decoded as LoadFile does. Empty when the converter the file needs is
// missing (the box's code page, or UTF-7, unknown to the system).
struct DecodedText {
    std::u16string text;
    std::int32_t bom = BomNone_Ansi;
};
std::optional<DecodedText> decodeTextFile(std::span<const std::uint8_t> bytes, std::int32_t ifNoByteOrderMark,
                                          TextConverters& converters);

// A text encoded as SaveFile writes it, mark included. Empty when the encoding is unknown or its
// converter gives no bytes for a text that has some.
std::optional<std::string> encodeTextFile(std::u16string_view text, std::int32_t byteOrderMark,
                                          TextConverters& converters);

}  // namespace tessary
