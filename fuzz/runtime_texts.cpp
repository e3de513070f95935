// Number and date texts come from settings files, devices and the operator: every reading of
// them must answer or raise a runtime error, never crash, and agree with its own test
// (IsNumeric with CDbl, IsDate with CDate); a date that reads back is written and read again the
// same.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/runtime/Conversions.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/OleDate.h"
#include "platform/runtime/VbError.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

platform::Locale commaLocale() {
    platform::Locale l;
    l.decimalSeparator = ",";
    l.groupSeparator = ".";
    l.shortDateFormat = "dd/MM/yyyy";
    l.timeFormat = "HH:mm:ss";
    return l;
}

void numbers(std::string_view text, const platform::Locale& locale) {
    const bool numeric = platform::IsNumeric(text, locale);
    try {
        const double value = platform::CDbl(text, locale);
        check(numeric);
        check(std::isfinite(value));
        for (const char* pattern : {"0.00", "###,###,##0.00", "##0.0", "0.#0 Kb/s ", "####.00", "0"})
            (void)platform::Format(value, pattern, locale);
        // The general form keeps 15 significant digits and reads back under the same locale.
        const double back = platform::CDbl(platform::CStr(value, locale), locale);
        check(std::fabs(back - value) <= std::fabs(value) * 1e-14);
        (void)platform::CLng(value);
    } catch (const platform::VbError& e) {
        check(e.number() == 6 || (e.number() == 13 && !numeric));
    }
}

void dates(std::string_view text, const platform::Locale& locale) {
    const bool isDate = platform::IsDate(text, locale);
    try {
        const platform::OleDate date = platform::CDate(text, locale);
        check(isDate);
        const platform::OleDate back = platform::CDate(platform::dateText(date, locale), locale);
        check(platform::toMilliseconds(back) == platform::toMilliseconds(date));
    } catch (const platform::VbError& e) {
        check(e.number() == 13 && !isDate);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static const platform::Locale point = platform::Locale::invariant();
    static const platform::Locale comma = commaLocale();
    for (const auto* locale : {&point, &comma}) {
        numbers(text, *locale);
        dates(text, *locale);
    }
    try {
        (void)platform::Val(text);
    } catch (const platform::VbError& e) {
        check(e.number() == 6);
    }
    return 0;
}
