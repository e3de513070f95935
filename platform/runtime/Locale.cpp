// Reading the locale from the environment and keeping the one in force.
#include "platform/runtime/Locale.h"

#include <clocale>
#include <cstdlib>
#include <langinfo.h>
#include <locale.h>
#include <mutex>

#include "platform/text/CodePage.h"

namespace platform {
namespace {

// Guards the pointer only. The Locale behind it is const, so whoever holds a copy of the pointer
// reads it without the lock.
std::mutex gLocaleMutex;
std::shared_ptr<const Locale> gLocale;  // null until first use

// Also covers variants such as "C.UTF-8". For these names the readers below return at once and the
// defaults of Locale stand.
bool isInvariantName(const std::string& name) {
    return name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0;
}

// The locale name the environment gives one category, as the C library looks it up.
std::string environmentName(const char* categoryVariable) {
    for (const char* variable : {"LC_ALL", categoryVariable, "LANG"}) {
        const char* value = std::getenv(variable);
        // A variable that is set but empty counts as not set, and the next one is asked.
        if (value != nullptr && *value != '\0') return value;
    }
    return {};
}

// One langinfo text of a system locale, in UTF-8.
std::string langText(locale_t loc, nl_item item) {
    const char* text = nl_langinfo_l(item, loc);
    if (text == nullptr) return {};
    const std::string codeset = nl_langinfo_l(CODESET, loc);
    if (codeset == "UTF-8" || codeset == "ANSI_X3.4-1968") return text;
    return convertToUtf8(text, codeset.c_str()).value_or(std::string{});
}

void readNumeric(Locale& out, const std::string& name) {
    // Both early returns leave out untouched, which is how an unknown or missing locale ends up as
    // the invariant one.
    if (isInvariantName(name)) return;
    // This makes a separate locale object and leaves the process's global locale alone, so
    // printf-style output elsewhere does not change.
    locale_t loc = newlocale(LC_NUMERIC_MASK, name.c_str(), static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return;
    const std::string decimal = langText(loc, RADIXCHAR);
    if (!decimal.empty()) {
        out.decimalSeparator = decimal;
        // Taken over even when empty, since the default "," could otherwise equal the decimal
        // separator just read. An empty one means that no groups are read or written.
        out.groupSeparator = langText(loc, THOUSEP);
    }
    // langText has copied the texts into strings by now; the C library's own pointers must not be
    // used after this.
    freelocale(loc);
}

void readTime(Locale& out, const std::string& name) {
    if (isInvariantName(name)) return;
    locale_t loc = newlocale(LC_TIME_MASK, name.c_str(), static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return;
    const std::string date = patternFromStrftime(langText(loc, D_FMT));
    const std::string time = patternFromStrftime(langText(loc, T_FMT));
    // Date and time are replaced independently, so if one format is empty the default for it
    // remains.
    if (!date.empty()) out.shortDateFormat = date;
    if (!time.empty()) out.timeFormat = time;
    const std::string am = langText(loc, AM_STR);
    const std::string pm = langText(loc, PM_STR);
    // The designators are replaced only as a pair. Locales with a 24-hour clock often have none,
    // and "AM" and "PM" then remain.
    if (!am.empty() && !pm.empty()) {
        out.amDesignator = am;
        out.pmDesignator = pm;
    }
    freelocale(loc);
}

}  // namespace

Locale Locale::invariant() { return Locale{}; }

Locale Locale::fromEnvironment() {
    Locale out;
    // The two categories are looked up separately, so numbers may follow one locale and dates
    // another unless LC_ALL overrides both.
    readNumeric(out, environmentName("LC_NUMERIC"));
    readTime(out, environmentName("LC_TIME"));
    return out;
}

Locale Locale::fromSystemLocale(const std::string& name) {
    Locale out;
    readNumeric(out, name);
    readTime(out, name);
    return out;
}

DateOrder dateOrderOf(const std::string& pattern) {
    const auto day = pattern.find('d');
    const auto month = pattern.find('M');
    const auto year = pattern.find('y');
    // Only the first position of each letter matters. A letter that does not occur is passed over,
    // and a pattern that fits neither test counts as day first.
    if (year != std::string::npos && (day == std::string::npos || year < day) &&
        (month == std::string::npos || year < month))
        return DateOrder::YearMonthDay;
    if (month != std::string::npos && day != std::string::npos && month < day) return DateOrder::MonthDayYear;
    return DateOrder::DayMonthYear;
}

std::string patternFromStrftime(const std::string& format) {
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%' || i + 1 == format.size()) {
            // Letters would read as pattern letters: quote them.
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
                // Each letter gets its own pair of quotes, so "de" becomes 'd''e'. formatDate
                // reads that as two quoted texts in a row and shows "de" again.
                out += '\'';
                out += c;
                out += '\'';
            } else {
                out += c;
            }
            continue;
        }
        char spec = format[++i];
        // Modifiers and padding flags are skipped and have no effect: "%-d" gives "dd" just like
        // "%d".
        while ((spec == 'E' || spec == 'O' || spec == '-' || spec == '_' || spec == '0') && i + 1 < format.size())
            spec = format[++i];
        switch (spec) {
            case 'd': out += "dd"; break;
            case 'e': out += "d"; break;
            // Upper and lower case swap their meaning between the notations: the C library's %m is
            // the month and %M the minute, while in a pattern MM is the month and mm the minute.
            case 'm': out += "MM"; break;
            case 'y': out += "yy"; break;
            case 'Y': out += "yyyy"; break;
            case 'H': out += "HH"; break;
            case 'k': out += "H"; break;
            case 'I': out += "hh"; break;
            case 'l': out += "h"; break;
            case 'M': out += "mm"; break;
            case 'S': out += "ss"; break;
            case 'p': case 'P': out += "tt"; break;
            case 'T': out += "HH:mm:ss"; break;
            case 'R': out += "HH:mm"; break;
            case 'r': out += "hh:mm:ss tt"; break;
            case 'D': out += "MM/dd/yy"; break;
            case 'F': out += "yyyy-MM-dd"; break;
            case '%': out += '%'; break;
            default: break;  // names of days and months, time zones: not part of a short form
        }
    }
    return out;
}

std::shared_ptr<const Locale> currentLocale() {
    std::lock_guard lock(gLocaleMutex);
    // Made under the lock, so threads that arrive together at first use share one object. The
    // mutex is not recursive: nothing called from fromEnvironment may ask for the current locale.
    if (!gLocale) gLocale = std::make_shared<const Locale>(Locale::fromEnvironment());
    return gLocale;
}

void setCurrentLocale(Locale locale) {
    // Built before the lock is taken, to hold the lock only for the exchange. Threads that still
    // hold the former locale keep it alive until they let go.
    auto next = std::make_shared<const Locale>(std::move(locale));
    std::lock_guard lock(gLocaleMutex);
    gLocale = std::move(next);
}

// The initializer runs before the body, so the former locale is saved before it is replaced. The
// change applies to the whole process, not just to this thread.
ScopedLocale::ScopedLocale(Locale locale) : previous_(currentLocale()) { setCurrentLocale(std::move(locale)); }

// Puts back the very object that was in force. Nested scopes must therefore end in reverse order,
// as they do for local variables.
ScopedLocale::~ScopedLocale() {
    std::lock_guard lock(gLocaleMutex);
    gLocale = previous_;
}

}  // namespace platform
