// The string functions the vendor SDK exports for other programs; the device-log engine splits
// its text lines with qv_strtok_r.
#pragma once

#include "platform/base/Export.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The next field of *text up to a character of `delimiters`, which becomes NUL; *text moves past
// it, or becomes null at the text's end. Two delimiters in a row give an empty field. Null when
// *text is null.
LANTRIX_EXPORT char* qv_strsep(char** text, const char* delimiters);

// The next token (delimiters skipped, never empty) of `text`, or of *saved when `text` is null;
// null when none is left.
LANTRIX_EXPORT char* qv_strtok_r(char* text, const char* delimiters, char** saved);

// The last element of a path, "\" before "/"; one final separator is removed first (in place).
LANTRIX_EXPORT char* qv_basename(char* path);

// The hexadecimal value of the digits in `text`; other characters are skipped; wraps at 32 bits.
LANTRIX_EXPORT int32_t qv_htoi(const char* text);

#ifdef __cplusplus
}
#endif
