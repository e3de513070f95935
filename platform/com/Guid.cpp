/*
 * Formats a Guid as braced upper-case text and parses such text back into a class id.
 */
#include "platform/com/Guid.h"

#include <cstdio>


namespace platform {

std::string Guid::toString() const {
    // 32 hex digits, four hyphens and two braces make 38 characters, plus the terminating null.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", Data1, Data2, Data3,
                  Data4[0], Data4[1], Data4[2], Data4[3], Data4[4], Data4[5], Data4[6], Data4[7]);
    return text;
}

}  // namespace platform

HRESULT CLSIDFromString(std::string_view text, platform::CLSID* clsid) {
    if (clsid == nullptr) return E_POINTER;
    // The platform call insists on the braces.
    const auto guid = text.size() == 38 ? platform::Guid::parse(text) : std::nullopt;
    // On malformed text *clsid keeps its old value.
    if (!guid) return CO_E_CLASSSTRING;
    *clsid = *guid;
    return S_OK;
}
