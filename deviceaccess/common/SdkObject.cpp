// The SDK object framework's argument and error classes (SdkObject.h).
#include "deviceaccess/common/SdkObject.h"

#include <cstring>

namespace zerakapi {
namespace {

// A record's text up to its NUL, never past its field.
std::string fieldText(const char (&field)[QV_ERROR_TEXT_SIZE]) { return std::string(field, strnlen(field, sizeof field)); }

}  // namespace

TSdkErrorEventArgs::TSdkErrorEventArgs(TSdkObject* sender, std::uint8_t code, const qv_last_error& error)
    : TEventArgs(sender),
      Code(code),
      SdkCode(error.sdk_code),
      SysCode(error.sys_code),
      SdkDesc(fieldText(error.sdk_text)),
      SysDesc(fieldText(error.sys_text)) {}

void TSdkError::assign(const qv_last_error& error) {
    SdkCode = error.sdk_code;
    SysCode = error.sys_code;
    SdkDesc = fieldText(error.sdk_text);
    SysDesc = fieldText(error.sys_text);
}

}  // namespace zerakapi
