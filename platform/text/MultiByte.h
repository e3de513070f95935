// The platform's code-page calls: MultiByteToWideChar, WideCharToMultiByte, GetACP and
// IsValidCodePage, for code that names code pages by their numbers (the text box's file
// encodings, the label's face names, the UTF-8 functions object).
//
// Numbers map to iconv's converters (CodePage.h does the converting): 1252 and the system code
// page (CP_ACP, 0) are Windows-1252 as everywhere in the program; 65001 UTF-8, 65000 UTF-7, 1200
// and 1201 UTF-16, 12000 and 12001 UTF-32, 285xx the ISO-8859 parts, 54936 GB 18030, 1361 Johab,
// 10000, 10007, 10029 and 10079 the Mac pages iconv has, and any other number "CP" followed by it.
// A number iconv has no converter for is not a valid code page here (IsValidCodePage FALSE, the
// conversions fail with ERROR_INVALID_PARAMETER).
//
// With flags 0 a byte sequence that is not valid in the code page becomes U+FFFD, and a character
// the code page cannot hold becomes "?" (or the caller's default character); MB_ERR_INVALID_CHARS
// makes invalid input fail instead (ERROR_NO_UNICODE_TRANSLATION). A count of -1 reads up to and
// including the terminator. A capacity of 0 asks for the size needed; a buffer that is too small
// fails with ERROR_INSUFFICIENT_BUFFER and holds nothing useful. Any thread.
#pragma once

#include "platform/base/WinTypes.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_UTF7 = 65000;
constexpr UINT CP_UTF8 = 65001;

constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;

constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_FLAGS = 1004;
constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;

// The system's "ANSI" code page: 1252.
UINT GetACP();
BOOL IsValidCodePage(UINT codePage);

// Units written (or needed with capacity 0); 0 on failure (GetLastError says why).
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* bytes, int count, WCHAR* out, int capacity);
// Bytes written (or needed with capacity 0); 0 on failure. `defaultChar` and `usedDefault` must
// be null for UTF-7 and UTF-8.
int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* text, int count, char* out, int capacity,
                        const char* defaultChar, BOOL* usedDefault);
