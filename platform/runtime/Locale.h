// The workstation's regional settings, as far as the program shows numbers, dates and times.
//
// Only what is shown to the operator follows this locale (numbers in captions, the error
// report's date, the countdown line, number texts the operator or a device writes); wire
// formats and files use their own fixed formats. By default the locale is read once from the
// environment (LC_ALL, then LC_NUMERIC / LC_TIME, then LANG); "C", "POSIX" and locales that are
// not installed give the invariant one. Tests inject any locale with ScopedLocale, so a comma
// locale needs no generated system locale.
//
// Date and time formats are patterns in the platform's notation: d dd (day), M MM (month),
// yy yyyy (year), h hh (12-hour), H HH (24-hour), m mm (minute), s ss (second), tt (AM/PM
// designator); text in single quotes and every other character stand as they are.
#pragma once

#include <memory>
#include <string>

namespace platform {

struct Locale {
    std::string decimalSeparator = ".";
    std::string groupSeparator = ",";
    std::string shortDateFormat = "yyyy-MM-dd";
    std::string timeFormat = "H:mm:ss";
    std::string amDesignator = "AM";
    std::string pmDesignator = "PM";

    // Decimal point, comma grouping, ISO dates, 24-hour time without a leading zero ("0:00:05").
    static Locale invariant();
    // The locale the environment names (see above).
    static Locale fromEnvironment();
    // The numeric and time conventions of one installed system locale ("de_DE.UTF-8");
    // the invariant locale when that one is not installed.
    static Locale fromSystemLocale(const std::string& name);
};

// The order of day, month and year in a short date pattern (used when reading date texts).
enum class DateOrder { DayMonthYear, MonthDayYear, YearMonthDay };
DateOrder dateOrderOf(const std::string& shortDateFormat);

// Converts a C library date or time format ("%d.%m.%Y", "%I:%M:%S %p") into a pattern.
std::string patternFromStrftime(const std::string& format);

// The locale in force. Safe to call from any thread; the object stays valid while held.
std::shared_ptr<const Locale> currentLocale();
void setCurrentLocale(Locale locale);

// Puts a locale in force for its lifetime and restores the previous one afterwards.
class ScopedLocale {
public:
    explicit ScopedLocale(Locale locale);
    ~ScopedLocale();
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    std::shared_ptr<const Locale> previous_;
};

}  // namespace platform
