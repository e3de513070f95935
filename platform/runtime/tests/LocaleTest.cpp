/*
 * Checks how a Locale is built from strftime formats, from a named system locale and from the
 * environment, and how ScopedLocale puts one in force. Tests that depend on LC_* or LANG change
 * them through ScopedEnvironment, which puts the old values back when it goes out of scope. The
 * installed-locale test compiles its own locales into a temporary folder, so it doesn't depend on
 * which ones the machine has.
 */
#include "platform/runtime/Locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "platform/runtime/tests/CompiledLocale.h"
#include "platform/runtime/tests/TempFolder.h"
#include "platform/runtime/tests/TestLocales.h"

using platform::DateOrder;
using platform::Locale;

namespace {

// Sets environment variables for one test and restores them afterwards.
class ScopedEnvironment {
public:
    void set(const char* name, const char* value) {
        // Only the first change of a name saves its value; a second set() would otherwise save the
        // test's own value as the one to restore.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        // A null value removes the variable, which is not the same as setting it to empty text.
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }

private:
    // Value before the first change, by variable name; nullopt means it was unset and is to be
    // unset again.
    std::map<std::string, std::optional<std::string>> saved_;
};

// Compares the separators and the two formats only; the AM/PM designators are left out.
bool sameLocale(const Locale& a, const Locale& b) {
    return a.decimalSeparator == b.decimalSeparator && a.groupSeparator == b.groupSeparator &&
           a.shortDateFormat == b.shortDateFormat && a.timeFormat == b.timeFormat;
}

}  // namespace

TEST(Locale, SystemFormatsBecomePatterns) {
    // A literal letter is quoted, as in HH'h'mm, because a bare h would read as an hour field. %b
    // has no counterpart here and yields nothing, so the blanks on both sides of it remain.
    const std::pair<const char*, const char*> cases[] = {
        {"%d/%m/%Y", "dd/MM/yyyy"},   {"%m/%d/%y", "MM/dd/yy"},       {"%d.%m.%Y", "dd.MM.yyyy"},
        {"%Y-%m-%d", "yyyy-MM-dd"},   {"%F", "yyyy-MM-dd"},           {"%H:%M:%S", "HH:mm:ss"},
        {"%T", "HH:mm:ss"},           {"%I:%M:%S %p", "hh:mm:ss tt"}, {"%r", "hh:mm:ss tt"},
        {"%k:%M", "H:mm"},            {"%Hh%M", "HH'h'mm"},           {"%e. %b %Y", "d.  yyyy"},
    };
    for (const auto& [format, pattern] : cases) EXPECT_EQ(platform::patternFromStrftime(format), pattern) << format;
}

TEST(Locale, OrderOfDateFields) {
    EXPECT_EQ(platform::dateOrderOf("dd/MM/yyyy"), DateOrder::DayMonthYear);
    EXPECT_EQ(platform::dateOrderOf("M/d/yyyy"), DateOrder::MonthDayYear);
    EXPECT_EQ(platform::dateOrderOf("yyyy-MM-dd"), DateOrder::YearMonthDay);
    EXPECT_EQ(platform::dateOrderOf("dd.MM.yy"), DateOrder::DayMonthYear);
}

TEST(Locale, PlainOrMissingSystemLocalesGiveTheInvariantOne) {
    const Locale invariant = Locale::invariant();
    EXPECT_EQ(invariant.decimalSeparator, ".");
    EXPECT_EQ(invariant.timeFormat, "H:mm:ss");
    for (const char* name : {"C", "POSIX", "C.UTF-8", "", "xx_NOWHERE.UTF-8"}) {
        // Declared inside the loop, so the environment is restored before the next name is tried.
        ScopedEnvironment env;
        env.set("LC_ALL", nullptr);
        env.set("LC_NUMERIC", nullptr);
        env.set("LC_TIME", nullptr);
        env.set("LANG", name);
        EXPECT_TRUE(sameLocale(Locale::fromEnvironment(), invariant)) << name;
        EXPECT_TRUE(sameLocale(Locale::fromSystemLocale(name), invariant)) << name;
    }
}

TEST(Locale, InjectedLocaleHoldsForItsScope) {
    const auto before = platform::currentLocale();
    {
        const platform::ScopedLocale comma(platform::testing::commaLocale());
        EXPECT_EQ(platform::currentLocale()->decimalSeparator, ",");
        {
            const platform::ScopedLocale us(platform::testing::usLocale());
            EXPECT_EQ(platform::currentLocale()->timeFormat, "h:mm:ss tt");
        }
        EXPECT_EQ(platform::currentLocale()->groupSeparator, ".");
    }
    // Compares what currentLocale() returns, not single fields: the earlier locale itself must be
    // back.
    EXPECT_EQ(platform::currentLocale(), before);
}

TEST(Locale, InstalledSystemLocalesAreReadFromTheEnvironment) {
    platform::testing::TempFolder folder;
    const std::string dir = folder.path().string();
    ASSERT_TRUE(platform::testing::compileLocale(dir, "de_DE", "de_DE.UTF-8"));
    ASSERT_TRUE(platform::testing::compileLocale(dir, "en_US", "en_US.UTF-8"));
    // Declared after folder and so destroyed before it: LOCPATH is restored while the folder
    // object still exists.
    ScopedEnvironment env;
    env.set("LOCPATH", dir.c_str());
    env.set("LC_ALL", nullptr);
    env.set("LANG", "de_DE.UTF-8");
    // LC_TIME outranks LANG for dates and times, so the result mixes German separators with US
    // formats.
    env.set("LC_TIME", "en_US.UTF-8");
    const Locale read = Locale::fromEnvironment();
    EXPECT_EQ(read.decimalSeparator, ",");
    EXPECT_EQ(read.groupSeparator, ".");
    EXPECT_EQ(read.shortDateFormat, "MM/dd/yyyy");
    EXPECT_EQ(read.timeFormat, "hh:mm:ss tt");
    EXPECT_EQ(read.pmDesignator, "PM");

    // Reading by name takes all from that one locale, although LC_TIME still names en_US.
    const Locale german = Locale::fromSystemLocale("de_DE.UTF-8");
    EXPECT_EQ(german.shortDateFormat, "dd.MM.yyyy");
    EXPECT_EQ(german.timeFormat, "HH:mm:ss");

    env.set("LC_ALL", "C");  // LC_ALL wins over everything
    EXPECT_TRUE(sameLocale(Locale::fromEnvironment(), Locale::invariant()));
}
