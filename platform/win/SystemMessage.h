// The platform's message texts for its error numbers: FormatMessageA from the system table.
//
// Who calls it: the main program's library loader, whose load error carries the text of the
// last error ("The specified module could not be found." for 126), and anyone who shows an
// error number to the operator. Texts end with CR LF as the platform writes them; inserts such
// as "%1" are left as they stand.
#pragma once

#include "platform/base/WinTypes.h"

constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;

constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;

// Only FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS is offered, with `source` and
// `arguments` NULL and any language. Copies the text of `messageId` with its NUL into `buffer`
// and returns its length. 0 when the table has no text for the number (ERROR_MR_MID_NOT_FOUND),
// the text does not fit (ERROR_INSUFFICIENT_BUFFER; nothing is written past `size`), or the
// request asks for something else (ERROR_INVALID_PARAMETER).
DWORD FormatMessageA(DWORD flags, const void* source, DWORD messageId, DWORD languageId, char* buffer, DWORD size,
                     void* arguments);
