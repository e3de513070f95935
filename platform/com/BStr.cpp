/*
 * Converts BStr text to and from UTF-8 through the code page functions.
 */
#include "platform/com/BStr.h"

#include "platform/text/CodePage.h"

namespace platform {

BStr BStr::fromUtf8(std::string_view utf8) { return BStr(utf8ToUtf16(utf8)); }

std::string BStr::toUtf8() const { return utf16ToUtf8(units_); }

}  // namespace platform
