#pragma once
// Clock arithmetic of the date and time page: the recorder's clock as the
// snapshot shows it (zone offset and daylight rule applied), and the custom
// date and time the user picks turned into the seconds the recorder is given.

#include <cstdint>
#include <optional>

namespace hvx::setup {

// A broken-down time. Months count from 0 (January); weekdays from 0 (Sunday).
struct clock_fields {
    int year = 1970;
    int month = 0;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 4;
    int yearday = 0;
};

// Seconds since 1970 broken down as UTC, with no zone applied. Negative
// seconds are treated as 0.
clock_fields break_down_utc(std::int64_t seconds);

// Whether the recorder's daylight-saving rule puts this local standard time
// into summer time (April to October, North-American style).
bool daylight_applies(const clock_fields& t);
// One hour later, carrying into the next day and month.
void add_daylight_hour(clock_fields& t);

// The recorder's local time from its clock page: clock + zone offset (never
// below 0), with an hour added when the daylight flag is set and the rule applies.
clock_fields recorder_local_time(std::int64_t clock, std::int32_t zone_offset, std::int32_t daylight_flag);

// The snapshot keeps its last texts for a clock that is not after 1970
// (a recorder that never had its clock set).
inline bool snapshot_shows(const clock_fields& t) { return t.year > 1970; }

// "Jan" ... "Dec"; the snapshot shows them in English whatever the language.
const char* month_abbreviation(int month);

// Years the recorder accepts as a custom date.
inline constexpr int kCustomFirstYear = 2010;
inline constexpr int kCustomLastYear = 2025;

// A date and time picked on the page, in the PC's local time. Months 1-12.
struct custom_date_time {
    int year = 2010;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Local date and time to seconds since 1970 UTC by the process's time zone,
// daylight saving decided by the zone's own rules; none when the C library
// cannot represent it.
std::optional<std::int64_t> local_to_utc_seconds(const custom_date_time& local);

// What the page asks the recorder link to write for the custom choice.
struct custom_clock_choice {
    bool year_rejected = false;       // the warning box is due
    std::optional<std::int64_t> time; // none: the PC's time at the moment of writing
};
custom_clock_choice choose_custom_clock(const custom_date_time& local);

}  // namespace hvx::setup
