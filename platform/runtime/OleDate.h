// Date values of the runtime: OLE dates.
//
// A date is a double: whole days since 1899-12-30, with the time of day as the fraction
// (0.5 is noon). Before that day the whole part counts back and the fraction still counts
// forward from midnight (-1.25 is 1899-12-29 06:00). Intervals are dates too: "0:00:05" reads as
// five seconds after midnight of day 0, so `now - last >= interval` compares like times.
// Values stay in local time, as the runtime keeps them.
//
// Used by the poll scheduler, the graph samples, the error report and everything that reads or
// writes time texts ("0:00:05") in the settings.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/Locale.h"

namespace platform {

using OleDate = double;

constexpr double kSecondsPerDay = 86400.0;

struct DateParts {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// The date of year, month and day. Months and days outside their range roll over as the
// runtime's DateSerial does: (2023, 2, 29) is 1 March 2023, (2024, 13, 1) is 1 January 2025,
// (2024, 3, 0) is 29 February 2024. Error 5 outside the years 100 to 9999.
OleDate DateSerial(int year, int month, int day);
// A time of day (or a span) of hours, minutes and seconds, rolling over likewise.
OleDate TimeSerial(int hour, int minute, int second);

// The calendar fields of a date, to the millisecond.
DateParts splitDate(OleDate date);
// The same fields rounded to the whole second, as dates are shown and as Hour/Minute/Second
// give them.
DateParts splitDateToSecond(OleDate date);
OleDate joinDate(const DateParts& parts);

int Year(OleDate date);
int Month(OleDate date);
int Day(OleDate date);
int Hour(OleDate date);
int Minute(OleDate date);
int Second(OleDate date);

OleDate datePart(OleDate date);  // midnight of the same day
OleDate timePart(OleDate date);  // the time of day alone (0 <= t < 1)

// The same month, day and time of day `years` later (earlier when negative); a day that the
// month lacks in that year rolls over, so 29 February one year back is 1 March.
OleDate addYears(OleDate date, int years);

// The local date and time now, to the millisecond, read from the process clock
// (platform::wallNow, so a test's VirtualClock drives it).
OleDate Now();
OleDate toOleDate(std::chrono::system_clock::time_point time);
// The whole number of milliseconds of a span, rounded (spans compare exactly this way).
std::int64_t toMilliseconds(OleDate span);
OleDate fromMilliseconds(std::int64_t milliseconds);

// Reading date and time texts as the runtime does: a time ("0:00:05", "17:30", "5:30:00 PM"),
// a date in the locale's order of day, month and year with "/", "-" or "." between the fields
// (a four-digit first field is always the year: "2011/03/14"), or a date, a blank and a time.
// Two-digit years 00-29 are 2000-2029 and 30-99 are 1930-1999.
bool IsDate(std::string_view text);
bool IsDate(std::string_view text, const Locale& locale);
OleDate CDate(std::string_view text);  // error 13 when the text is no date
OleDate CDate(std::string_view text, const Locale& locale);

// Writing dates with the locale's patterns.
std::string formatDate(OleDate date, std::string_view pattern, const Locale& locale);
// The time of day in the locale's time format ("0:00:05"); the date part is ignored.
std::string formatTime(OleDate date);
std::string formatTime(OleDate date, const Locale& locale);
// The date in the locale's short date format; the time part is ignored.
std::string formatShortDate(OleDate date);
std::string formatShortDate(OleDate date, const Locale& locale);
// The runtime's text of a date value: the time alone when the date part is day 0 (how
// intervals are written: "0:00:05"), the date alone at midnight, otherwise date, blank, time.
std::string dateText(OleDate date);
std::string dateText(OleDate date, const Locale& locale);

}  // namespace platform
