#include "setup_tool/pages/app_pageTimeClock.h"

#include <ctime>

namespace hvx::setup {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12).
std::int64_t days_from_civil(std::int64_t y, int m, int d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The recorder's month table: February always has 28 days.
int recorder_month_length(int month) {
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return lengths[month];
}

// The day of the month of the last Sunday in a month of `length` days, seen
// from day `day` whose weekday is `weekday`.
int last_sunday(int day, int weekday, int length) { return length - (weekday + length - day) % 7; }

// The day of the month of the first Sunday, seen from `day` and its `weekday`.
int first_sunday(int day, int weekday) { return ((day - 1 - weekday) % 7 + 7) % 7 + 1; }

}  // namespace

clock_fields break_down_utc(std::int64_t seconds) {
    if (seconds < 0)
        seconds = 0;
    const std::int64_t days = seconds / kSecondsPerDay;
    const std::int64_t rest = seconds % kSecondsPerDay;

    // Civil date from days since 1970 (era arithmetic, valid for every 64-bit input we can get).
    const std::int64_t z = days + 719468;
    const std::int64_t era = z / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int day = int(doy - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    const std::int64_t year = yoe + era * 400 + (month <= 2);

    clock_fields t;
    t.year = int(year);
    t.month = month - 1;
    t.day = day;
    t.hour = int(rest / 3600);
    t.minute = int(rest / 60 % 60);
    t.second = int(rest % 60);
    t.weekday = int((days + 4) % 7);  // 1970-01-01 was a Thursday
    t.yearday = int(days - days_from_civil(year, 1, 1));
    return t;
}

bool daylight_applies(const clock_fields& t) {
    switch (t.month) {
    case 4: case 5: case 6: case 7: case 8:
        return true;
    case 3: {
        // From 1987 summer time starts on April's first Sunday at 2:00, before
        // that on its last Sunday.
        const int start = t.year >= 1987 ? first_sunday(t.day, t.weekday) : last_sunday(t.day, t.weekday, 30);
        return t.day > start || (t.day == start && t.hour >= 2);
    }
    case 9: {
        const int end = last_sunday(t.day, t.weekday, 31);
        return t.day < end || (t.day == end && t.hour < 2);
    }
    default:
        return false;
    }
}

void add_daylight_hour(clock_fields& t) {
    if (++t.hour <= 23)
        return;
    t.hour = 0;
    ++t.day;
    t.weekday = (t.weekday + 1) % 7;
    ++t.yearday;
    if (t.day > recorder_month_length(t.month)) {
        t.day = 1;
        if (++t.month > 11) {
            t.month = 0;
            ++t.year;
            t.yearday = 0;
        }
    }
}

clock_fields recorder_local_time(std::int64_t clock, std::int32_t zone_offset, std::int32_t daylight_flag) {
    std::int64_t local = clock + std::int64_t(zone_offset);
    clock_fields t = break_down_utc(local < 0 ? 0 : local);
    if (daylight_flag != 0 && daylight_applies(t))
        add_daylight_hour(t);
    return t;
}

const char* month_abbreviation(int month) {
    static const char* const names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return month >= 0 && month < 12 ? names[month] : "---";
}

std::optional<std::int64_t> local_to_utc_seconds(const custom_date_time& local) {
    std::tm tm{};
    tm.tm_year = local.year - 1900;
    tm.tm_mon = local.month - 1;
    tm.tm_mday = local.day;
    tm.tm_hour = local.hour;
    tm.tm_min = local.minute;
    tm.tm_sec = local.second;
    tm.tm_isdst = -1;  // the zone's own rules decide, as the PC's clock does
    const std::time_t t = std::mktime(&tm);
    if (t == std::time_t(-1))
        return std::nullopt;
    return std::int64_t(t);
}

custom_clock_choice choose_custom_clock(const custom_date_time& local) {
    custom_clock_choice choice;
    if (local.year < kCustomFirstYear || local.year > kCustomLastYear) {
        choice.year_rejected = true;
        return choice;
    }
    choice.time = local_to_utc_seconds(local);
    return choice;
}

}  // namespace hvx::setup
