// OLE dates: calendar arithmetic, the clock, and reading and writing date and time texts.
#include "platform/runtime/OleDate.h"

#include <cctype>
#include <cmath>
#include <ctime>
#include <optional>

#include "platform/base/Clock.h"
#include "platform/runtime/VbError.h"

namespace platform {
namespace {

using namespace std::chrono;

constexpr std::int64_t kMsPerDay = 86'400'000;
// Day 0 of the OLE count; 1 January 1900 is day 2.
constexpr sys_days kOleEpoch = sys_days{year{1899} / December / 30};

// Division rounding towards minus infinity, where plain / rounds towards zero: floorDiv(-1, 1000)
// is -1, not 0. The remainder taken from it is thus never negative for a positive b.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// A date as a plain count of days forward from the epoch (time of day as the fraction).
// OLE dates before the epoch keep the fraction counting forward while the whole part counts
// back; these two convert between the forms.
double toLinear(OleDate date) {
    // For -1.25 the day is -1 and the fraction 0.25, giving -0.75: six hours into 29 December
    // 1899. From the epoch on both forms are equal.
    const double day = std::trunc(date);
    return day + std::fabs(date - day);
}

OleDate fromLinear(double linear) {
    const double day = std::floor(linear);
    const double fraction = linear - day;
    // The way back: -0.75 has floor -1 and fraction 0.25, which makes -1.25. Sums of a date and a
    // time must be formed on the linear value and pass through here last.
    return day >= 0 ? day + fraction : day - fraction;
}

// Year, month and day must already form a real date; DateSerial and readDate see to that before
// they call.
std::int64_t dayIndex(int y, int m, int d) {
    return (sys_days{year{y} / month{static_cast<unsigned>(m)} / day{static_cast<unsigned>(d)}} - kOleEpoch).count();
}

DateParts partsFromMilliseconds(std::int64_t totalMs) {
    // Rounding down keeps the time of day between 0 and a day less 1 ms before the epoch too: -1
    // ms is day -1 at 23:59:59.999.
    const std::int64_t days = floorDiv(totalMs, kMsPerDay);
    std::int64_t ms = totalMs - days * kMsPerDay;
    const year_month_day ymd{kOleEpoch + std::chrono::days{days}};
    DateParts p;
    p.year = static_cast<int>(ymd.year());
    p.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    p.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    p.hour = static_cast<int>(ms / 3'600'000);
    ms %= 3'600'000;
    p.minute = static_cast<int>(ms / 60'000);
    ms %= 60'000;
    p.second = static_cast<int>(ms / 1000);
    p.millisecond = static_cast<int>(ms % 1000);
    return p;
}

int daysInMonth(int y, int m) {
    return static_cast<int>(static_cast<unsigned>(
        year_month_day_last{year{y} / month{static_cast<unsigned>(m)} / last}.day()));
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A reader over a date or time text.
class DateTextReader {
public:
    // Text and locale are only referred to, so both must outlive the reader. IsDate and CDate use
    // it within a single expression.
    DateTextReader(std::string_view text, const Locale& locale) : text_(text), locale_(locale) {}

    // Accepts a date, a date and a time with blanks between, or a time alone, and nothing may
    // follow. A time alone comes back as a fraction on day 0.
    std::optional<OleDate> read() {
        trimBlanks();
        if (text_.empty()) return std::nullopt;
        const std::size_t start = pos_;
        if (auto date = readDate()) {
            if (atEnd()) return date;
            if (!skipBlanks()) return std::nullopt;
            auto time = readTime();
            if (!time || !atEnd()) return std::nullopt;
            return fromLinear(*date + *time);  // the day may lie before the epoch
        }
        // A failed readDate may have moved on already: for "12:30" it has taken the "12" before it
        // meets the colon.
        pos_ = start;
        auto time = readTime();
        if (!time || !atEnd()) return std::nullopt;
        return time;
    }

private:
    struct Number {
        int value = 0;
        int digits = 0;
    };

    void trimBlanks() {
        while (!text_.empty() && std::isspace(static_cast<unsigned char>(text_.front()))) text_.remove_prefix(1);
        while (!text_.empty() && std::isspace(static_cast<unsigned char>(text_.back()))) text_.remove_suffix(1);
    }
    bool atEnd() const { return pos_ == text_.size(); }
    bool skipBlanks() {
        // Only spaces count here, at least one of them, while trimBlanks takes any white space off
        // the ends.
        const std::size_t start = pos_;
        while (!atEnd() && text_[pos_] == ' ') ++pos_;
        return pos_ > start;
    }
    std::optional<Number> readNumber(int maxDigits) {
        Number n;
        // The digit limit, 4 at most among the callers, also keeps the value far from overflowing
        // an int.
        while (!atEnd() && std::isdigit(static_cast<unsigned char>(text_[pos_])) && n.digits < maxDigits) {
            n.value = n.value * 10 + (text_[pos_] - '0');
            ++n.digits;
            ++pos_;
        }
        // A longer run of digits is refused rather than split, so "12345" is not read as 1234 with
        // a 5 left over.
        if (n.digits == 0 || (!atEnd() && std::isdigit(static_cast<unsigned char>(text_[pos_])))) return std::nullopt;
        return n;
    }
    bool readChar(std::string_view allowed) {
        if (atEnd() || allowed.find(text_[pos_]) == std::string_view::npos) return false;
        ++pos_;
        return true;
    }

    std::optional<OleDate> readDate() {
        auto a = readNumber(4);
        // The two separators are checked independently and may differ: "1/2-2000" is accepted.
        if (!a || !readChar("/-.")) return std::nullopt;
        auto b = readNumber(4);
        if (!b || !readChar("/-.")) return std::nullopt;
        auto c = readNumber(4);
        if (!c) return std::nullopt;
        Number y, m, d;
        DateOrder order = dateOrderOf(locale_.shortDateFormat);
        // A first number of three or more digits can only be a year, so "2024-03-05" reads the
        // same under any locale.
        if (a->digits > 2) order = DateOrder::YearMonthDay;
        switch (order) {
            case DateOrder::YearMonthDay: y = *a, m = *b, d = *c; break;
            case DateOrder::MonthDayYear: m = *a, d = *b, y = *c; break;
            case DateOrder::DayMonthYear: d = *a, m = *b, y = *c; break;
        }
        // The digits are counted as written, so a month "003" is refused although its value would
        // fit.
        if (m.digits > 2 || d.digits > 2 || y.digits == 3) return std::nullopt;
        int fullYear = y.value;
        // Years of one or two digits fall between 1930 and 2029: "29" is 2029 and "30" is 1930.
        if (y.digits <= 2) fullYear += y.value < 30 ? 2000 : 1900;
        // The month has to be checked before the next line hands it to daysInMonth.
        if (fullYear < 100 || fullYear > 9999 || m.value < 1 || m.value > 12) return std::nullopt;
        if (d.value < 1 || d.value > daysInMonth(fullYear, m.value)) return std::nullopt;
        return static_cast<OleDate>(dayIndex(fullYear, m.value, d.value));
    }

    std::optional<OleDate> readTime() {
        auto h = readNumber(2);
        if (!h || !readChar(":")) return std::nullopt;
        auto m = readNumber(2);
        if (!m) return std::nullopt;
        Number s;
        // Seconds are optional, and s stays 0 without them; but once the second colon is there,
        // digits must follow.
        if (readChar(":")) {
            auto sec = readNumber(2);
            if (!sec) return std::nullopt;
            s = *sec;
        }
        int hour = h->value;
        const std::size_t beforeDesignator = pos_;
        skipBlanks();
        if (const int half = readDesignator(); half >= 0) {
            if (hour > 12) return std::nullopt;
            // The remainder turns 12 into 0 before the half day is added: 12 AM is 0, 12 PM is 12
            // and 5 PM is 17.
            hour = hour % 12 + half * 12;
        } else {
            // The blanks go back as well, so the position is right behind the time again and
            // read() decides whether anything is left over.
            pos_ = beforeDesignator;
        }
        if (hour > 23 || m->value > 59 || s.value > 59) return std::nullopt;
        return (hour * 3600.0 + m->value * 60.0 + s.value) / kSecondsPerDay;
    }

    // 0 for an AM designator, 1 for PM, -1 for none.
    int readDesignator() {
        // The designator must be the entire rest of the text, which is why a match may jump to the
        // end.
        const std::string_view rest = text_.substr(pos_);
        // The locale's own words are tried first; the plain "AM" and "PM" work under every locale.
        const std::pair<std::string_view, int> designators[] = {
            {locale_.amDesignator, 0}, {locale_.pmDesignator, 1}, {"AM", 0}, {"PM", 1}};
        for (const auto& [word, half] : designators) {
            // Without the test for an empty word, a locale lacking designators would match the
            // empty rest of "7:05" and take it for AM.
            if (!word.empty() && iequals(rest, word)) {
                pos_ = text_.size();
                return half;
            }
        }
        return -1;
    }

    std::string_view text_;
    const Locale& locale_;
    std::size_t pos_ = 0;
};

void appendNumber(std::string& out, int value, int width) {
    std::string digits = std::to_string(value);
    // The width is a minimum: longer numbers are not cut.
    if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), '0');
    out += digits;
}

}  // namespace

OleDate DateSerial(int y, int m, int d) {
    // Months outside 1 to 12 carry into the year. Year 2024 with month 14 makes 24301 months, that
    // is year 2025 and month 2; month 0 makes December 2023.
    const std::int64_t months = static_cast<std::int64_t>(y) * 12 + (m - 1);
    const std::int64_t fullYear = floorDiv(months, 12);
    const int monthOfYear = static_cast<int>(months - fullYear * 12) + 1;
    if (fullYear < 100 || fullYear > 9999) raiseError(vberr::InvalidProcedureCall);
    // Counting from the first of the month lets the day run over as well: day 0 is the last day of
    // the month before, and 31 April is 1 May.
    const std::int64_t index = dayIndex(static_cast<int>(fullYear), monthOfYear, 1) + (d - 1);
    // Tested again because the day offset may leave the range that the year test has admitted.
    if (index < dayIndex(100, 1, 1) || index > dayIndex(9999, 12, 31)) raiseError(vberr::InvalidProcedureCall);
    return static_cast<OleDate>(index);
}

OleDate TimeSerial(int hour, int minute, int second) {
    const double seconds = hour * 3600.0 + minute * 60.0 + second;
    // Hours beyond a day give whole days, and negative times are put into OLE form: -6 hours are
    // -0.25 of a day and become -1.75, 18:00 on the day before the epoch.
    return fromLinear(seconds / kSecondsPerDay);
}

DateParts splitDate(OleDate date) {
    // Rounding to the millisecond absorbs the small errors of the binary fraction, which would
    // otherwise show as one unit less.
    return partsFromMilliseconds(std::llround(toLinear(date) * static_cast<double>(kMsPerDay)));
}

DateParts splitDateToSecond(OleDate date) {
    // The rounding may carry into the next minute or even the next day: 23:59:59.6 becomes
    // 00:00:00 of the day after.
    return partsFromMilliseconds(std::llround(toLinear(date) * kSecondsPerDay) * 1000);
}

OleDate joinDate(const DateParts& p) {
    const double time = (p.hour * 3600.0 + p.minute * 60.0 + p.second + p.millisecond / 1000.0) / kSecondsPerDay;
    // DateSerial checks the date and raises when it is out of range. The time is added in linear
    // form so that it counts forward before the epoch too.
    return fromLinear(toLinear(DateSerial(p.year, p.month, p.day)) + time);
}

// All six go through the same rounding to the second, so they agree with each other and with
// formatDate close to midnight.
int Year(OleDate date) { return splitDateToSecond(date).year; }
int Month(OleDate date) { return splitDateToSecond(date).month; }
int Day(OleDate date) { return splitDateToSecond(date).day; }
int Hour(OleDate date) { return splitDateToSecond(date).hour; }
int Minute(OleDate date) { return splitDateToSecond(date).minute; }
int Second(OleDate date) { return splitDateToSecond(date).second; }

OleDate datePart(OleDate date) {
    // Split to the millisecond here, not to the second: 23:59:59.7 still belongs to its own day,
    // though Day already gives the next one.
    const DateParts p = splitDate(date);
    return DateSerial(p.year, p.month, p.day);
}

OleDate timePart(OleDate date) {
    const DateParts p = splitDate(date);
    // Not negative even before the epoch: -1.25 gives 0.25.
    return (p.hour * 3600.0 + p.minute * 60.0 + p.second + p.millisecond / 1000.0) / kSecondsPerDay;
}

OleDate addYears(OleDate date, int years) {
    const DateParts p = splitDate(date);
    // A day that the target year lacks runs over in DateSerial: 29 February 2024 plus one year is
    // 1 March 2025.
    return fromLinear(toLinear(DateSerial(p.year + years, p.month, p.day)) + timePart(date));
}

OleDate toOleDate(system_clock::time_point time) {
    const std::int64_t ms = duration_cast<milliseconds>(time.time_since_epoch()).count();
    // Rounding down keeps the milliseconds between 0 and 999 before 1970 as well: -1 ms is second
    // -1 with 999 ms.
    const std::time_t seconds = static_cast<std::time_t>(floorDiv(ms, 1000));
    std::tm local{};
    // OLE dates carry no time zone; the result is local time by the rules of this machine.
    localtime_r(&seconds, &local);
    DateParts p;
    p.year = local.tm_year + 1900;
    p.month = local.tm_mon + 1;
    p.day = local.tm_mday;
    p.hour = local.tm_hour;
    p.minute = local.tm_min;
    p.second = std::min(local.tm_sec, 59);  // a leap second shows as :59
    p.millisecond = static_cast<int>(ms - floorDiv(ms, 1000) * 1000);
    return joinDate(p);
}

OleDate Now() { return toOleDate(wallNow()); }

std::int64_t toMilliseconds(OleDate span) { return std::llround(span * static_cast<double>(kMsPerDay)); }

OleDate fromMilliseconds(std::int64_t milliseconds) {
    return static_cast<double>(milliseconds) / static_cast<double>(kMsPerDay);
}

bool IsDate(std::string_view text, const Locale& locale) { return DateTextReader(text, locale).read().has_value(); }
bool IsDate(std::string_view text) { return IsDate(text, *currentLocale()); }

OleDate CDate(std::string_view text, const Locale& locale) {
    // The same reader as in IsDate, so under the same locale CDate raises for exactly the texts
    // that IsDate refuses.
    const auto date = DateTextReader(text, locale).read();
    if (!date) raiseError(vberr::TypeMismatch);
    return *date;
}
OleDate CDate(std::string_view text) { return CDate(text, *currentLocale()); }

std::string formatDate(OleDate date, std::string_view pattern, const Locale& locale) {
    // Patterns have no place for milliseconds, so the moment is rounded to the second first and
    // all fields come from that one result.
    const DateParts p = splitDateToSecond(date);
    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '\'') {  // quoted text
            const std::size_t end = pattern.find('\'', i + 1);
            // A quote without its partner takes the rest of the pattern. There is no way to write
            // a quote inside quoted text.
            out += pattern.substr(i + 1, (end == std::string_view::npos ? pattern.size() : end) - i - 1);
            i = end == std::string_view::npos ? pattern.size() : end + 1;
            continue;
        }
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) ++run;
        // A run of the same letter is one field, and three or more count like two, except for the
        // year.
        const int width = run >= 2 ? 2 : 1;
        switch (c) {
            case 'd': appendNumber(out, p.day, width); break;
            case 'M': appendNumber(out, p.month, width); break;
            case 'y':
                // "yyy" and "yyyy" give four digits, while "y" and "yy" both give the last two.
                if (run >= 3) appendNumber(out, p.year, 4);
                else appendNumber(out, p.year % 100, 2);
                break;
            case 'H': appendNumber(out, p.hour, width); break;
            // On the 12-hour clock both midnight and noon show as 12.
            case 'h': appendNumber(out, p.hour % 12 == 0 ? 12 : p.hour % 12, width); break;
            case 'm': appendNumber(out, p.minute, width); break;
            case 's': appendNumber(out, p.second, width); break;
            case 't': {
                const std::string& designator = p.hour < 12 ? locale.amDesignator : locale.pmDesignator;
                out += run >= 2 ? designator : designator.substr(0, 1);
                break;
            }
            // Separators and other characters are copied for the whole run, since i moves past all
            // of it below.
            default: out.append(run, c); break;
        }
        i += run;
    }
    return out;
}

std::string formatTime(OleDate date, const Locale& locale) { return formatDate(date, locale.timeFormat, locale); }
std::string formatTime(OleDate date) { return formatTime(date, *currentLocale()); }

std::string formatShortDate(OleDate date, const Locale& locale) {
    return formatDate(date, locale.shortDateFormat, locale);
}
std::string formatShortDate(OleDate date) { return formatShortDate(date, *currentLocale()); }

std::string dateText(OleDate date, const Locale& locale) {
    const DateParts p = splitDateToSecond(date);
    // Day 0 marks a value that holds only a time. It is tested before midnight, so the value 0
    // shows as a time and not as 30 December 1899.
    const bool dayZero = p.year == 1899 && p.month == 12 && p.day == 30;
    const bool midnight = p.hour == 0 && p.minute == 0 && p.second == 0;
    if (dayZero) return formatTime(date, locale);
    if (midnight) return formatShortDate(date, locale);
    return formatShortDate(date, locale) + " " + formatTime(date, locale);
}
std::string dateText(OleDate date) { return dateText(date, *currentLocale()); }

}  // namespace platform
