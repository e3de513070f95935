/*
 * Maps the case of single UTF-16 units through the C library's wide-character functions, and
 * lower-cases UTF-8 text by taking it through UTF-16 and back.
 */
#include "platform/text/CaseMapping.h"

#include <locale.h>
#include <wctype.h>

#include "platform/text/CodePage.h"

namespace platform {

namespace {

// Opened at the first call and kept while the program runs. It is null when newlocale fails, and
// mapUnit then falls back to the current locale.
locale_t utf8Locale() {
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return utf8;
}

template <class Map, class MapLocale>
char16_t mapUnit(char16_t unit, Map map, MapLocale mapLocale) {
    // Surrogates are halves of a character, never letters of their own.
    if (unit >= 0xD800 && unit <= 0xDFFF) return unit;
    const locale_t utf8 = utf8Locale();
    const wint_t mapped = utf8 ? mapLocale(unit, utf8) : map(unit);
    return mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : unit;
}

}  // namespace

char16_t upperCaseUnit(char16_t unit) {
    return mapUnit(unit, [](wint_t c) { return towupper(c); }, [](wint_t c, locale_t l) { return towupper_l(c, l); });
}

char16_t lowerCaseUnit(char16_t unit) {
    return mapUnit(unit, [](wint_t c) { return towlower(c); }, [](wint_t c, locale_t l) { return towlower_l(c, l); });
}

// Characters outside the Basic Multilingual Plane are two surrogates here, so they keep their
// case.
std::string lowerCaseText(std::string_view utf8) {
    std::u16string units = utf8ToUtf16(utf8);
    for (char16_t& unit : units) unit = lowerCaseUnit(unit);
    return utf16ToUtf8(units);
}

}  // namespace platform
