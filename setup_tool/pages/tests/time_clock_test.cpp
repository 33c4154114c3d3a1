/*
 * Checks the clock arithmetic behind the time page with tables of inputs and expected results.
 * Seconds since 1970 are split into calendar fields, the recorder's clock is shifted by its zone
 * and daylight rule, and a date entered by hand is turned into UTC seconds. Expected instants come
 * from timegm, which ignores TZ, so they hold while fixed_zone changes the zone. TZ belongs to the
 * whole process, so the tests of the custom time keep a fixed_zone alive while they convert.
 */
#include "setup_tool/pages/app_pageTimeClock.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <string>

namespace hvx::setup {
namespace {

// Puts all fields into one text, so a single comparison covers them. The month field counts from 0
// and gets 1 added; weekday 0 is Sunday and yearday 0 is January 1st, so second 0, a Thursday,
// ends in wd4 yd0.
std::string describe(const clock_fields& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d wd%d yd%d", t.year, t.month + 1, t.day, t.hour,
                  t.minute, t.second, t.weekday, t.yearday);
    return text;
}

std::int64_t utc(int year, int month, int day, int hour, int minute = 0, int second = 0) {
    // Independent of the code under test: timegm on a broken-down UTC time.
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so 2001 and 9 are stored as 101 and 8.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return timegm(&tm);
}

TEST(TimeClock, BreaksSecondsDownAsUtc) {
    struct row {
        std::int64_t seconds;
        const char* expected;
    };
    // A negative count is clamped to 0. The year 2100 is no leap year, so March 1st is day 59, the
    // number February 29th has in 2000. The last row is beyond a signed 32-bit count.
    const row rows[] = {
        {0, "1970-01-01 00:00:00 wd4 yd0"},
        {-5, "1970-01-01 00:00:00 wd4 yd0"},
        {1000000000, "2001-09-09 01:46:40 wd0 yd251"},
        {utc(2000, 2, 29, 23, 59, 59), "2000-02-29 23:59:59 wd2 yd59"},
        {utc(2024, 12, 31, 12), "2024-12-31 12:00:00 wd2 yd365"},
        {utc(2100, 3, 1, 0), "2100-03-01 00:00:00 wd1 yd59"},
        {0xFFFFFFFFll, "2106-02-07 06:28:15 wd0 yd37"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(describe(break_down_utc(r.seconds)), r.expected) << r.seconds;
}

// The recorder shows its clock plus zone offset, and one hour more inside summer
// time when its daylight flag is set.
TEST(TimeClock, RecorderLocalTimeAppliesZoneAndDaylightRule) {
    struct row {
        const char* what;
        std::int64_t clock;
        std::int32_t zone;
        std::int32_t daylight;
        const char* expected;
    };
    // The switch is judged on the zone time before the extra hour: on the last Sunday of October
    // 01:59 still shows 02:59, while 02:00 shows 02:00. Weekday and day of year come from the
    // shifted time, so April 30th 23:00 becomes May 1st, day 120. In 2010 the switch day is April
    // 4th, so 00:30 on April 11th already gets the hour.
    const row rows[] = {
        {"zone only", 1000000000, 3600, 0, "2001-09-09 02:46:40 wd0 yd251"},
        {"September is summer time", 1000000000, 3600, 1, "2001-09-09 03:46:40 wd0 yd251"},
        {"west of Greenwich", utc(2001, 9, 9, 3), -5 * 3600, 0, "2001-09-08 22:00:00 wd6 yd250"},
        {"negative local time becomes 0", 100, -3600, 1, "1970-01-01 00:00:00 wd4 yd0"},
        {"January never moves", utc(2010, 1, 15, 12), 0, 1, "2010-01-15 12:00:00 wd5 yd14"},
        {"March never moves", utc(2010, 3, 31, 12), 0, 1, "2010-03-31 12:00:00 wd3 yd89"},
        {"November never moves", utc(2010, 11, 2, 12), 0, 1, "2010-11-02 12:00:00 wd2 yd305"},
        // 1990: April 1st is a Sunday, the first Sunday of April.
        {"first Sunday before 2:00", utc(1990, 4, 1, 1, 59), 0, 1, "1990-04-01 01:59:00 wd0 yd90"},
        {"first Sunday at 2:00", utc(1990, 4, 1, 2), 0, 1, "1990-04-01 03:00:00 wd0 yd90"},
        // 2010: April 4th is the first Sunday.
        {"April before the first Sunday", utc(2010, 4, 3, 12), 0, 1, "2010-04-03 12:00:00 wd6 yd92"},
        {"April after the first Sunday", utc(2010, 4, 5, 12), 0, 1, "2010-04-05 13:00:00 wd1 yd94"},
        {"a later April Sunday is summer time all day", utc(2010, 4, 11, 0, 30), 0, 1,
         "2010-04-11 01:30:00 wd0 yd100"},
        // 1986: last Sunday of April is the 27th.
        {"1986 before the last Sunday", utc(1986, 4, 26, 12), 0, 1, "1986-04-26 12:00:00 wd6 yd115"},
        {"1986 last Sunday before 2:00", utc(1986, 4, 27, 1), 0, 1, "1986-04-27 01:00:00 wd0 yd116"},
        {"1986 last Sunday at 2:00", utc(1986, 4, 27, 2), 0, 1, "1986-04-27 03:00:00 wd0 yd116"},
        {"1986 after the last Sunday", utc(1986, 4, 29, 8), 0, 1, "1986-04-29 09:00:00 wd2 yd118"},
        // 2001: last Sunday of October is the 28th.
        {"October before the last Sunday", utc(2001, 10, 27, 8), 0, 1, "2001-10-27 09:00:00 wd6 yd299"},
        {"October last Sunday before 2:00", utc(2001, 10, 28, 1, 59), 0, 1, "2001-10-28 02:59:00 wd0 yd300"},
        {"October last Sunday at 2:00", utc(2001, 10, 28, 2), 0, 1, "2001-10-28 02:00:00 wd0 yd300"},
        {"October after the last Sunday", utc(2001, 10, 30, 8), 0, 1, "2001-10-30 08:00:00 wd2 yd302"},
        {"the extra hour carries into the next day", utc(2005, 6, 14, 23, 30), 0, 1,
         "2005-06-15 00:30:00 wd3 yd165"},
        {"and into the next month", utc(2005, 6, 30, 23, 30), 0, 1, "2005-07-01 00:30:00 wd5 yd181"},
        {"April 30th late at night", utc(2010, 4, 30, 23), 0, 1, "2010-05-01 00:00:00 wd6 yd120"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(describe(recorder_local_time(r.clock, r.zone, r.daylight)), r.expected) << r.what;
}

TEST(TimeClock, SnapshotShowsOnlyClocksAfter1970) {
    // The year decides: December 31st 1970 is still hidden, the first second of 1971 is shown.
    // Month numbers count from 0 here, as in clock_fields.
    EXPECT_FALSE(snapshot_shows(recorder_local_time(0, 0, 0)));
    EXPECT_FALSE(snapshot_shows(recorder_local_time(utc(1970, 12, 31, 23), 0, 0)));
    EXPECT_TRUE(snapshot_shows(recorder_local_time(utc(1971, 1, 1, 0), 0, 0)));
    EXPECT_STREQ(month_abbreviation(0), "Jan");
    EXPECT_STREQ(month_abbreviation(8), "Sep");
    EXPECT_STREQ(month_abbreviation(11), "Dec");
}

// Runs a block with the process's time zone fixed, restoring it afterwards.
class fixed_zone {
public:
    explicit fixed_zone(const char* tz) {
        // The old value is copied into a string, because the pointer from getenv may go stale once
        // setenv replaces the variable.
        if (const char* old = std::getenv("TZ"))
            previous_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~fixed_zone() {
        if (previous_)
            setenv("TZ", previous_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Holds no value when TZ was not set at all; the destructor then unsets the variable, which
    // differs from setting it to an empty text.
    std::optional<std::string> previous_;
};

TEST(TimeClock, CustomTimeIsLocalTimeOfThePc) {
    struct row {
        const char* tz;
        custom_date_time local;
        std::int64_t expected;
    };
    // POSIX zone strings: no zone database needed.
    const char* berlin = "CET-1CEST,M3.5.0,M10.5.0/3";
    const char* new_york = "EST5EDT,M3.2.0,M11.1.0";
    // POSIX offsets count westwards, so CET-1 is one hour ahead of UTC: 12:30:15 in January is
    // 11:30:15 UTC, and noon in July, with summer time, is 10:00. The JST-9 row gives an instant
    // in 2009 yet passes the year check, which therefore looks at the local year.
    const row rows[] = {
        {"UTC0", {2015, 6, 1, 12, 0, 0}, utc(2015, 6, 1, 12)},
        {berlin, {2015, 1, 10, 12, 30, 15}, utc(2015, 1, 10, 11, 30, 15)},
        {berlin, {2015, 7, 10, 12, 0, 0}, utc(2015, 7, 10, 10)},
        {new_york, {2020, 12, 31, 23, 59, 59}, utc(2021, 1, 1, 4, 59, 59)},
        {new_york, {2020, 7, 4, 0, 0, 0}, utc(2020, 7, 4, 4)},
        {"JST-9", {2010, 1, 1, 0, 0, 0}, utc(2009, 12, 31, 15)},
    };
    for (const auto& r : rows) {
        fixed_zone zone(r.tz);
        auto choice = choose_custom_clock(r.local);
        EXPECT_FALSE(choice.year_rejected) << r.tz;
        // The time is optional; comparing it directly makes an empty one fail the check without
        // being dereferenced.
        EXPECT_EQ(choice.time, r.expected) << r.tz << " " << r.local.year << "-" << r.local.month;
    }
}

TEST(TimeClock, CustomYearMustLieIn2010To2025) {
    fixed_zone zone("UTC0");
    struct row {
        int year;
        bool rejected;
    };
    // Both ends are inclusive: with December 31st 23:59:59 in each row, the last second of 2025 is
    // still accepted.
    const row rows[] = {{2009, true}, {2010, false}, {2025, false}, {2026, true}, {1970, true}, {2100, true}};
    for (const auto& r : rows) {
        auto choice = choose_custom_clock({r.year, 12, 31, 23, 59, 59});
        EXPECT_EQ(choice.year_rejected, r.rejected) << r.year;
        // A rejected date sends no time of its own: the PC's time is written instead.
        EXPECT_EQ(choice.time.has_value(), !r.rejected) << r.year;
    }
}

}  // namespace
}  // namespace hvx::setup
