/*
 * Checks dates held as a double: whole days counted from 1899-12-30, with the time of day as the
 * fraction. The tests build values with DateSerial and TimeSerial or read them with CDate, then
 * compare them mostly as text through shown(). Now() is tested against a VirtualClock and a fixed
 * time zone, both in force for the test's scope. The later tests read and write dates in three
 * locales and check that written times read back unchanged.
 */
#include "platform/runtime/OleDate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/base/Clock.h"
#include "platform/runtime/VbError.h"
#include "platform/runtime/tests/TestLocales.h"
#include "platform/runtime/tests/TestTimeZone.h"

using namespace platform;

namespace {

// The fixed pattern and invariant locale keep the expected texts independent of the locale in
// force.
std::string shown(OleDate d) { return formatDate(d, "yyyy-MM-dd HH:mm:ss", Locale::invariant()); }

// Adding the time is right only from day 0 onwards. For earlier days the fraction counts away from
// zero: 06:00 on day -1 is -1.25, while the sum would give -0.75.
OleDate at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return DateSerial(y, mo, d) + TimeSerial(h, mi, s); }

using platform::testing::InTimeZone;

}  // namespace

TEST(OleDate, DaySerialNumbers) {
    EXPECT_EQ(DateSerial(1899, 12, 30), 0);
    EXPECT_EQ(DateSerial(1899, 12, 31), 1);
    EXPECT_EQ(DateSerial(1900, 1, 1), 2);
    EXPECT_EQ(DateSerial(1899, 12, 29), -1);
    EXPECT_EQ(DateSerial(2000, 1, 1), 36526);
    EXPECT_EQ(DateSerial(2026, 1, 15), 46037);
    EXPECT_DOUBLE_EQ(TimeSerial(12, 0, 0), 0.5);
    EXPECT_DOUBLE_EQ(TimeSerial(0, 0, 5), 5.0 / 86400);
}

TEST(OleDate, OutOfRangeFieldsRollOver) {
    struct Case {
        const char* name;
        OleDate got;
        const char* expected;
    };
    // Fields beyond their range carry into the next larger one, and day 0 is the last day of the
    // month before. Five seconds before day 0 must come out as 23:59:55 on day -1, about -1.99994;
    // a plain -5/86400 would read as 00:00:05 on day 0.
    const Case cases[] = {
        {"29 Feb of a common year", DateSerial(2023, 2, 29), "2023-03-01 00:00:00"},
        {"month 13", DateSerial(2024, 13, 1), "2025-01-01 00:00:00"},
        {"month 0", DateSerial(2025, 0, 1), "2024-12-01 00:00:00"},
        {"day 0", DateSerial(2024, 3, 0), "2024-02-29 00:00:00"},
        {"day 32", DateSerial(2024, 12, 32), "2025-01-01 00:00:00"},
        {"90 seconds", TimeSerial(0, 0, 90), "1899-12-30 00:01:30"},
        {"25 hours", TimeSerial(25, 0, 0), "1899-12-31 01:00:00"},
        {"before midnight of day 0", TimeSerial(0, 0, -5), "1899-12-29 23:59:55"},
    };
    for (const auto& c : cases) EXPECT_EQ(shown(c.got), c.expected) << c.name;
    // Months and days roll over, but the year has limits: 10000 is refused, and 99 is not taken as
    // 1999.
    EXPECT_THROW(DateSerial(10000, 1, 1), VbError);
    EXPECT_THROW(DateSerial(99, 12, 31), VbError);
}

TEST(OleDate, DatesBeforeTheEpochCountTheTimeForward) {
    // The sign belongs to the day alone: -1.25 is day -1 plus a quarter of a day, 06:00 on
    // 1899-12-29, not 18:00 on the day before.
    const DateParts p = splitDate(-1.25);
    EXPECT_EQ(shown(-1.25), "1899-12-29 06:00:00");
    EXPECT_EQ(p.hour, 6);
    EXPECT_DOUBLE_EQ(joinDate(p), -1.25);
    EXPECT_DOUBLE_EQ(timePart(-1.25), 0.25);
    EXPECT_DOUBLE_EQ(datePart(-1.25), -1);
}

TEST(OleDate, TimesRoundToTheSecondWhenShown) {
    // 0.4 seconds before midnight. Rounding to the second has to carry through day, month and
    // year, so Year() gives 2026 as well.
    const OleDate almostMidnight = DateSerial(2025, 12, 31) + (86400 - 0.4) / 86400;
    EXPECT_EQ(shown(almostMidnight), "2026-01-01 00:00:00");
    EXPECT_EQ(Year(almostMidnight), 2026);
    EXPECT_EQ(Second(DateSerial(2025, 1, 1) + 4.6 / 86400), 5);
    // splitDate keeps the part that Second() rounds away: 4.6 seconds still has 600 milliseconds,
    // while Second() says 5.
    EXPECT_EQ(splitDate(DateSerial(2025, 1, 1) + 4.6 / 86400).millisecond, 600);
}

TEST(OleDate, YearsAddedKeepMonthDayAndTime) {
    struct Case {
        const char* name;
        OleDate from;
        int years;
        const char* expected;
    };
    // 29 February moved to a common year becomes 1 March, the same roll-over as DateSerial(2023,
    // 2, 29). 28 February stays the 28th even when the target is a leap year.
    const Case cases[] = {
        {"29 Feb one year back", at(2024, 2, 29, 13, 45, 10), -1, "2023-03-01 13:45:10"},
        {"29 Feb four years on", at(2024, 2, 29, 8, 0, 0), 4, "2028-02-29 08:00:00"},
        {"28 Feb back", at(2025, 2, 28, 23, 59, 59), -1, "2024-02-28 23:59:59"},
        {"new year's day back", at(2026, 1, 1, 0, 0, 0), -1, "2025-01-01 00:00:00"},
        {"new year's eve back", at(2025, 12, 31, 23, 59, 59), -1, "2024-12-31 23:59:59"},
        {"forward", at(2025, 6, 15, 12, 0, 0), 1, "2026-06-15 12:00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(shown(addYears(c.from, c.years)), c.expected) << c.name;
}

TEST(OleDate, NowFollowsTheProcessClockInLocalTime) {
    const InTimeZone zone("UTC");
    VirtualClock clock;  // 2026-01-15 10:00:00 UTC
    EXPECT_EQ(shown(Now()), "2026-01-15 10:00:00");
    const OleDate start = Now();
    clock.advance(std::chrono::milliseconds(4500));
    // Differences are compared in whole milliseconds, since fractions of a day such as 4.5/86400
    // aren't exact in a double.
    EXPECT_EQ(toMilliseconds(Now() - start), 4500);
    EXPECT_LT(Now() - start, CDate("0:00:05"));
    // Brings the total to exactly 5000 ms, the boundary of the interval.
    clock.advance(std::chrono::milliseconds(500));
    EXPECT_EQ(toMilliseconds(Now() - start), toMilliseconds(CDate("0:00:05")));
    // A poll time set one year back is far past any interval.
    EXPECT_GT(Now() - addYears(Now(), -1), CDate("0:00:05"));
}

TEST(OleDate, NowAcrossAYearBoundaryInAnotherZone) {
    const InTimeZone zone("WET0WEST,M3.5.0/1,M10.5.0");  // Lisbon, without tzdata
    // Starts one second before 2026 in UTC, which equals local time in this zone in winter.
    VirtualClock clock(std::chrono::sys_days{std::chrono::year{2026} / 1 / 1} - std::chrono::seconds(1));
    EXPECT_EQ(shown(Now()), "2025-12-31 23:59:59");
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(shown(Now()), "2026-01-01 00:00:00");
    clock.setWallTime(std::chrono::sys_days{std::chrono::year{2026} / 7 / 1});  // summer time
    // Midnight UTC is 01:00 local time, one hour ahead under the summer rule.
    EXPECT_EQ(shown(Now()), "2026-07-01 01:00:00");
}

TEST(OleDate, ReadingDateAndTimeTexts) {
    struct Case {
        const char* text;
        const Locale locale;
        const char* expected;  // nullptr: not a date
    };
    const Locale iso = Locale::invariant();
    const Locale comma = platform::testing::commaLocale();
    const Locale us = platform::testing::usLocale();
    // A four-digit first field is read as the year in each locale; otherwise the locale's order
    // decides, so 14/03/2011 and 3/14/2011 name the same day. Two-digit years split at 30: 29 is
    // 2029 and 30 is 1930. Unlike DateSerial, reading does not roll over: 29/02/2023 and 0:00:60
    // are no dates. A lone number such as "5" isn't one either.
    const Case cases[] = {
        {"0:00:05", iso, "1899-12-30 00:00:05"},
        {"0:00:30", comma, "1899-12-30 00:00:30"},
        {" 00:01:00 ", us, "1899-12-30 00:01:00"},
        {"17:30", iso, "1899-12-30 17:30:00"},
        {"5:30:00 PM", iso, "1899-12-30 17:30:00"},
        {"12:00:05 am", us, "1899-12-30 00:00:05"},
        {"12:00 PM", us, "1899-12-30 12:00:00"},
        {"14/03/2011", comma, "2011-03-14 00:00:00"},
        {"3/14/2011", us, "2011-03-14 00:00:00"},
        {"2011-03-14", iso, "2011-03-14 00:00:00"},
        {"2011/03/14 08:05:09", comma, "2011-03-14 08:05:09"},
        {"2011/03/14 08:05:09", us, "2011-03-14 08:05:09"},
        {"29.02.2024 23:59:59", comma, "2024-02-29 23:59:59"},
        {"1005/03/14 08:5:9", iso, "1005-03-14 08:05:09"},  // before 1899-12-30
        {"1/2/29", comma, "2029-02-01 00:00:00"},
        {"1/2/30", comma, "1930-02-01 00:00:00"},
        {"29/02/2023", comma, nullptr},
        {"31/04/2024", comma, nullptr},
        {"24:00:00", iso, nullptr},
        {"0:60:00", iso, nullptr},
        {"0:00:60", iso, nullptr},
        {"13:00 PM", iso, nullptr},
        {"5", iso, nullptr},
        {"1.5", comma, nullptr},
        {"abc", iso, nullptr},
        {"", iso, nullptr},
        {"0:00:05x", iso, nullptr},
        {"100:00:00", iso, nullptr},
        {"14/03/2011 25:00", comma, nullptr},
        {"2011-13-01", iso, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsDate(c.text, c.locale), c.expected != nullptr) << '"' << c.text << '"';
        if (c.expected) {
            EXPECT_EQ(shown(CDate(c.text, c.locale)), c.expected) << c.text;
        } else {
            // Written out instead of EXPECT_THROW because the error number matters too;
            // ADD_FAILURE catches the case where CDate returns normally.
            try {
                CDate(c.text, c.locale);
                ADD_FAILURE() << c.text << " read as a date";
            } catch (const VbError& e) {
                EXPECT_EQ(e.number(), 13) << c.text;
            }
        }
    }
}

TEST(OleDate, WritingTimesAndDatesInTheLocalesFormats) {
    const Locale iso = Locale::invariant();
    const Locale comma = platform::testing::commaLocale();
    const Locale us = platform::testing::usLocale();
    const OleDate interval = TimeSerial(0, 0, 5);
    // Day 0 is left out of the text, so an interval shows as a bare time. In the same way a time
    // of midnight is left out after a real date, but the value 0 itself is still written as
    // "0:00:00".
    EXPECT_EQ(dateText(interval, iso), "0:00:05");
    EXPECT_EQ(dateText(interval, comma), "00:00:05");
    EXPECT_EQ(dateText(interval, us), "12:00:05 AM");
    EXPECT_EQ(dateText(0, iso), "0:00:00");
    EXPECT_EQ(dateText(at(2011, 3, 14), comma), "14/03/2011");
    EXPECT_EQ(dateText(at(2011, 3, 14, 17, 5, 9), us), "3/14/2011 5:05:09 PM");
    EXPECT_EQ(formatTime(at(2011, 3, 14, 17, 5, 9), iso), "17:05:09");
    EXPECT_EQ(formatShortDate(at(2011, 3, 14, 17, 5, 9), iso), "2011-03-14");
    // Quoted text is copied as it stands, so the t in 'at' is not taken for the designator; a
    // single t outside quotes gives only its first letter, A.
    EXPECT_EQ(formatDate(at(2011, 3, 4, 7, 5, 9), "d.M.yy 'at' h:m:s t", us), "4.3.11 at 7:5:9 A");
    // A remaining time larger than a day shows its time of day (a clock set back).
    EXPECT_EQ(formatTime(1 + TimeSerial(0, 0, 3), iso), "0:00:03");
    // Every written time reads back as the same time.
    for (const Locale& l : {iso, comma, us}) {
        // Five seconds past midnight and noon are both written with hour 12 under the us locale,
        // so AM and PM have to survive the round trip.
        for (const OleDate t : {interval, TimeSerial(0, 0, 30), TimeSerial(23, 59, 59), TimeSerial(12, 0, 0)})
            EXPECT_EQ(toMilliseconds(CDate(dateText(t, l), l)), toMilliseconds(t)) << dateText(t, l);
    }
    // The last two calls pass no locale and must follow this one.
    const platform::ScopedLocale scoped(comma);
    EXPECT_EQ(dateText(at(2024, 2, 29, 8, 0, 0)), "29/02/2024 08:00:00");
    EXPECT_TRUE(IsDate("29/02/2024 08:00:00"));
}
