// Text conversion between the encodings the program meets.
//
// Inside the program text is UTF-8 (std::string). Settings files and the "ANSI" interfaces use
// Windows-1252; automation interfaces and the Unicode controls count UTF-16 code units. Every
// conversion goes through these functions (iconv underneath), so the rules live in one place.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// UTF-8 <-> UTF-16. Invalid input is replaced by U+FFFD, never dropped silently.
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);

// UTF-8 <-> Windows-1252 (the platform's "ANSI" code page). Characters that code page lacks
// become "?"; the five undefined bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D map to the C1 controls.
std::string utf8ToAnsi(std::string_view utf8);
std::string ansiToUtf8(std::string_view ansi);

// Any iconv code page name to and from UTF-8; empty when the conversion is not available or
// the input is not valid in the source encoding.
std::optional<std::string> convertToUtf8(std::string_view bytes, const char* fromCodePage);
std::optional<std::string> convertFromUtf8(std::string_view utf8, const char* toCodePage);

// Any iconv code page to and from UTF-16, replacing what does not convert (a cut sequence at the
// end included): U+FFFD when decoding, "?" when encoding. Empty when iconv lacks the code page.
std::optional<std::u16string> decodeToUtf16(std::string_view bytes, const char* fromCodePage);
std::optional<std::string> encodeFromUtf16(std::u16string_view text, const char* toCodePage);

// The first `maxCharacters` characters of a UTF-8 text (all of it when it is shorter), cut
// between characters, never inside one. Bytes that begin no valid sequence count as one
// character each.
std::string_view utf8Prefix(std::string_view utf8, std::size_t maxCharacters);

}  // namespace platform
