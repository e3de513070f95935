// Exported string functions of the vendor SDK.
#include "deviceaccess/common/QvStrings.h"

#include <cstring>

// Works directly on the caller's C strings and allocates nothing. The two splitters write a NUL
// over the delimiter they stop at and keep their position in a pointer the caller owns, so several
// texts can be split side by side. Results of the splitters and of qv_basename point into the
// given text, which must be writable and outlive them.
extern "C" char* qv_strsep(char** text, const char* delimiters) {
    if (text == nullptr || *text == nullptr) return nullptr;
    char* field = *text;
    char* end = field + std::strcspn(field, delimiters);
    if (*end != '\0') {
        *end = '\0';
        *text = end + 1;
    } else {
        *text = nullptr;
    }
    return field;
}

extern "C" char* qv_strtok_r(char* text, const char* delimiters, char** saved) {
    if (text == nullptr) {
        if (saved == nullptr || *saved == nullptr) return nullptr;
        text = *saved;
    }
    text += std::strspn(text, delimiters);
    // Only delimiters were left; clearing the position makes the following calls answer null too.
    if (*text == '\0') {
        *saved = nullptr;
        return nullptr;
    }
    char* end = text + std::strcspn(text, delimiters);
    if (*end != '\0') {
        *end = '\0';
        *saved = end + 1;
    } else {
        *saved = nullptr;
    }
    return text;
}

extern "C" char* qv_basename(char* path) {
    if (path == nullptr) return nullptr;
    const std::size_t length = std::strlen(path);
    // Keeps a lone "/" whole instead of stripping it to an empty text.
    if (length <= 1) return path;
    if (path[length - 1] == '\\' || path[length - 1] == '/') path[length - 1] = '\0';
    // A slash counts only when no backslash is left, so "a\b/c" gives "b/c".
    if (char* backslash = std::strrchr(path, '\\')) return backslash + 1;
    if (char* slash = std::strrchr(path, '/')) return slash + 1;
    return path;
}

extern "C" int32_t qv_htoi(const char* text) {
    if (text == nullptr) return 0;
    uint32_t value = 0;  // unsigned, so overflow wraps as the signed result is defined to
    for (const char* c = text; *c != '\0'; ++c) {
        int digit;
        if (*c >= '0' && *c <= '9')
            digit = *c - '0';
        else if (*c >= 'a' && *c <= 'f')
            digit = *c - 'a' + 10;
        else if (*c >= 'A' && *c <= 'F')
            digit = *c - 'A' + 10;
        else
            continue;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    // "0x1F" gives 31, as the x is skipped, and "FFFFFFFF" gives -1.
    return static_cast<int32_t>(value);
}
