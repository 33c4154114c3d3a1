/*
 * Checks the small conversions between typed text and values: settings bytes in hex, calendar
 * times, zone offsets, drive letters and escaped output text. The parsers return a value or an
 * error, and the tests cover both sides, with limits and malformed input in tables. The cases
 * share no state and can run in any order.
 */
#include "setup_tool/cli/cli_values.h"

#include <gtest/gtest.h>

namespace hvx::setup::cli {
namespace {

// Writes the bytes 0 to 47, so each value equals its index and a lost or swapped byte shows at
// once. The separator goes between bytes only; an empty one gives 96 digits in a row.
std::string hex48(const char* separator) {
    std::string out;
    for (int i = 0; i < 48; ++i) {
        char cell[4];
        std::snprintf(cell, sizeof cell, "%02X", i);
        out += (i ? separator : "") + std::string(cell);
    }
    return out;
}

TEST(SettingsHex, AcceptsTheUsualWaysOfWritingBytes) {
    for (std::string text : {hex48(" "), hex48(""), hex48(","), hex48(", "), hex48("\n"),
                             "# block\n" + hex48(" ") + "  # trailing comment\n"}) {
        auto block = parse_settings_hex(text);
        ASSERT_TRUE(block) << text << ": " << block.error;
        for (int i = 0; i < 48; ++i)
            EXPECT_EQ((*block.value)[std::size_t(i)], i);
    }
    // The separator puts 0x before every byte but the first, which gets its own from the leading
    // literal.
    auto prefixed = parse_settings_hex("0x" + hex48(" 0x"));
    ASSERT_TRUE(prefixed) << prefixed.error;
    EXPECT_EQ((*prefixed.value)[47], 47);
}

TEST(SettingsHex, RejectsWrongLengthAndBadDigits) {
    struct bad_case {
        std::string text;
        const char* reason;
    };
    // The edits to the good block each cause one fault: substr(3) cuts "00 " and leaves 47 bytes,
    // and replace(3, 2, "0x") turns the second byte into a prefix without digits.
    for (const auto& c : std::vector<bad_case>{
             {"", "0 bytes given"},
             {hex48(" ").substr(3), "47 bytes given"},
             {hex48(" ") + " 00", "49 bytes given"},
             {hex48(" ").replace(0, 2, "zz"), "'zz' is not hex"},
             {hex48(" ").replace(0, 2, "0"), "'0' is not hex"},  // odd digit count
             {hex48(" ").replace(3, 2, "0x"), "'0x' is not hex"},
         }) {
        auto block = parse_settings_hex(c.text);
        EXPECT_FALSE(block) << c.text;
        EXPECT_NE(block.error.find(c.reason), std::string::npos) << block.error;
    }
}

TEST(CalendarTime, ParsesAndFormatsWithoutAnyTimeZone) {
    auto t = parse_calendar_time("2025-03-01 12:34:56");
    ASSERT_TRUE(t) << t.error;
    EXPECT_EQ(*t.value, 1740832496);
    EXPECT_EQ(format_calendar_time(*t.value), "2025-03-01 12:34:56");
    // A T may stand for the blank, and missing seconds count as 0: 56 less than the value above.
    EXPECT_EQ(*parse_calendar_time("2025-03-01T12:34").value, 1740832440);
    EXPECT_EQ(*parse_calendar_time("2024-02-29 00:00:00").value, 1709164800);
    EXPECT_EQ(format_calendar_time(0), "1970-01-01 00:00:00");
    // Times before 1970 must round down to the previous day; a division that truncates toward zero
    // would land on 1970-01-01.
    EXPECT_EQ(format_calendar_time(-1), "1969-12-31 23:59:59");
    EXPECT_EQ(calendar_year(1740832496), 2025);

    for (const char* bad : {"2025-02-29 00:00:00", "2025-13-01 00:00:00", "2025-01-01 24:00:00",
                            "2025-01-01 23:60:00", "2025-1-1 00:00:00", "tomorrow", "2025-01-01", ""})
        EXPECT_FALSE(parse_calendar_time(bad)) << bad;
}

TEST(ZoneOffset, SignedHoursAndMinutes) {
    EXPECT_EQ(format_zone_offset(3600), "+01:00");
    EXPECT_EQ(format_zone_offset(-18000), "-05:00");
    EXPECT_EQ(format_zone_offset(20700), "+05:45");
    EXPECT_EQ(format_zone_offset(0), "+00:00");
    // The hours and minutes are both zero here, so the sign has to come from the whole offset.
    // Seconds are shown because they are not zero.
    EXPECT_EQ(format_zone_offset(-30), "-00:00:30");
}

TEST(DriveLetter, OnlyLettersARecorderCanHave) {
    EXPECT_EQ(parse_drive_letter("e").value, 'E');
    EXPECT_EQ(parse_drive_letter("E:").value, 'E');
    EXPECT_EQ(parse_drive_letter("Z").value, 'Z');
    for (const char* bad : {"C", "c:", "", "EF", "1", "E:\\"})
        EXPECT_FALSE(parse_drive_letter(bad)) << bad;
}

TEST(TextForTerminals, Latin1BecomesUtf8AndJsonIsEscaped) {
    // One character above 0x7F becomes two bytes: E9 turns into C3 A9.
    EXPECT_EQ(to_utf8(L"1.0\xE9"), "1.0\xC3\xA9");
    EXPECT_EQ(json_string("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u0001\"");
}

}  // namespace
}  // namespace hvx::setup::cli
