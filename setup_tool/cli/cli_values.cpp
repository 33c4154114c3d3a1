/*
 * Converts between the text a user types or sees and the values hvxcam works with. The parsers are
 * strict: they give a value only when the whole text fits, and otherwise a reason to show the
 * user. Times are plain second counts with no time zone; formatting and the year lookup share
 * break_down, so they agree on times before 1970 as well. No function keeps state between calls.
 */
#include "setup_tool/cli/cli_values.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace hvx::setup::cli {

namespace {

// Gives -1 for anything that is not a hex digit. parse_settings_hex tests a whole token for this
// before it combines digits, so -1 never gets into a byte.
int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ','; }

// Reads exactly `width` decimal digits at `at`.
bool read_number(std::string_view text, std::size_t at, std::size_t width, int& out) {
    // Tested first so that the loop cannot index past the end. `out` is written only on success.
    if (at + width > text.size())
        return false;
    int value = 0;
    for (std::size_t i = at; i < at + width; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    out = value;
    return true;
}

}  // namespace

parsed<char> parse_drive_letter(std::string_view text) {
    if (text.size() == 2 && text[1] == ':')
        text.remove_suffix(1);
    if (text.size() == 1) {
        // Lower case is folded before the range test, so "e:" gives 'E', while "c" becomes 'C' and
        // is refused.
        char c = text[0];
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c >= 'D' && c <= 'Z')
            return {c, {}};
    }
    return {std::nullopt, "'" + std::string(text) + "' is not a drive letter from D to Z"};
}

// Each round starts at a comment, a separator or a token. One token may hold many bytes:
// "0x0102,ff" gives 01 02 ff. A token with an odd number of digits, such as "1", is refused and
// not padded.
parsed<settings_bytes> parse_settings_hex(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '#') {
            // Stops on the line break, which the separator branch then skips. '#' also ends a
            // token, so a comment may follow a byte directly.
            while (i < text.size() && text[i] != '\n')
                ++i;
            continue;
        }
        if (is_separator(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !is_separator(text[end]) && text[end] != '#')
            ++end;
        std::string_view token = text.substr(i, end - i);
        std::string_view digits = token;
        // The prefix is dropped only when digits follow. A bare "0x" keeps it and then fails on
        // the 'x'.
        if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
            digits.remove_prefix(2);
        bool good = digits.size() % 2 == 0;
        for (char c : digits)
            good = good && hex_digit(c) >= 0;
        // The byte number in the message counts from 0: after two bytes read, a bad token is
        // reported as "byte 2 onwards".
        if (!good)
            return {std::nullopt, "'" + std::string(token) + "' is not hex bytes (byte " +
                                      std::to_string(bytes.size()) + " onwards)"};
        for (std::size_t k = 0; k < digits.size(); k += 2)
            bytes.push_back(std::uint8_t(hex_digit(digits[k]) * 16 + hex_digit(digits[k + 1])));
        i = end;
    }
    settings_bytes block{};
    // The count must match before the copy, which would otherwise run past the end of the block or
    // leave part of it zero.
    if (bytes.size() != block.size())
        return {std::nullopt, std::to_string(bytes.size()) + " bytes given; a settings block is exactly 48"};
    std::copy(bytes.begin(), bytes.end(), block.begin());
    return {block, {}};
}

// Blanks stand only between bytes, and parse_settings_hex can read the result back: {1, 255} gives
// "01 ff".
std::string to_hex(const std::uint8_t* bytes, std::size_t size) {
    std::string out;
    char cell[4];
    for (std::size_t i = 0; i < size; ++i) {
        std::snprintf(cell, sizeof cell, "%02x", bytes[i]);
        if (i)
            out += ' ';
        out += cell;
    }
    return out;
}

parsed<std::int64_t> parse_calendar_time(std::string_view text) {
    const std::string bad = "'" + std::string(text) + "' is not a time of the form \"YYYY-MM-DD HH:MM:SS\"";
    int year, month, day, hour, minute, second = 0;
    // The length is tested first, which keeps every fixed position after it inside the text.
    // `second` stays 0 in the 16-character form.
    bool shape = (text.size() == 16 || text.size() == 19) && read_number(text, 0, 4, year) && text[4] == '-' &&
                 read_number(text, 5, 2, month) && text[7] == '-' && read_number(text, 8, 2, day) &&
                 (text[10] == ' ' || text[10] == 'T') && read_number(text, 11, 2, hour) && text[13] == ':' &&
                 read_number(text, 14, 2, minute) &&
                 (text.size() == 16 || (text[16] == ':' && read_number(text, 17, 2, second)));
    if (!shape)
        return {std::nullopt, bad};
    std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(unsigned(month)),
                                     std::chrono::day(unsigned(day))};
    // date.ok() knows month lengths and leap years: 2024-02-29 passes and 2023-02-29 does not. A
    // leap second written as :60 is refused.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59)
        return {std::nullopt, "'" + std::string(text) + "' is not a valid date and time"};
    // Days are counted from 1970-01-01, so "1970-01-02 00:00:01" gives 1 * 86400 + 1 = 86401.
    std::int64_t days = std::chrono::sys_days(date).time_since_epoch().count();
    return {days * 86400 + hour * 3600 + minute * 60 + second, {}};
}

namespace {
struct broken_down {
    std::chrono::year_month_day date;
    int hour, minute, second;
};
// Days are rounded down, not towards zero, so that `rest` stays within 0 to 86399 before 1970 too.
// For -1, days is -((1 + 86399) / 86400) = -1 and rest is 86399, which is 1969-12-31 23:59:59.
broken_down break_down(std::int64_t seconds) {
    std::int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    std::int64_t rest = seconds - days * 86400;
    return {std::chrono::year_month_day(std::chrono::sys_days(std::chrono::days(days))), int(rest / 3600),
            int(rest % 3600 / 60), int(rest % 60)};
}
}  // namespace

std::string format_calendar_time(std::int64_t seconds) {
    broken_down t = break_down(seconds);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", int(t.date.year()), unsigned(t.date.month()),
                  unsigned(t.date.day()), t.hour, t.minute, t.second);
    return text;
}

int calendar_year(std::int64_t seconds) { return int(break_down(seconds).date.year()); }

// The sign is written apart from the hours, so -1800 keeps it and gives "-00:30". The value is
// widened first because the magnitude of the lowest 32-bit number does not fit in 32 bits.
std::string format_zone_offset(std::int32_t seconds) {
    std::int64_t magnitude = std::llabs(std::int64_t(seconds));
    char text[32];
    std::snprintf(text, sizeof text, "%c%02lld:%02lld", seconds < 0 ? '-' : '+', (long long)(magnitude / 3600),
                  (long long)(magnitude % 3600 / 60));
    std::string out = text;
    // Seconds appear only when there are some: 20700 gives "+05:45" and 20730 gives "+05:45:30".
    if (magnitude % 60) {
        std::snprintf(text, sizeof text, ":%02lld", (long long)(magnitude % 60));
        out += text;
    }
    return out;
}

std::string to_utf8(const std::wstring& text) {
    std::string out;
    for (wchar_t wc : text) {
        // Only the low byte of each character is used. From 0x80 up it takes two bytes in UTF-8:
        // 0xE9 becomes 0xC3 0xA9.
        auto c = std::uint32_t(wc) & 0xFF;
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
            if (std::uint8_t(c) < 0x20) {
                char cell[8];
                std::snprintf(cell, sizeof cell, "\\u%04x", unsigned(std::uint8_t(c)));
                out += cell;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

}  // namespace hvx::setup::cli
