/*
 * Converts between the text a person types or reads and the numbers and bytes behind it. The
 * parsers take the whole text or nothing: leftover characters, a value out of range or a missing
 * part give an empty optional, so callers need no exception handling. The clock and zone parsers
 * try a plain integer first and fall back to a fixed-position form, where a digit check has to
 * come before each conversion. The formatters accept any value of their type, and nothing here
 * keeps state between calls.
 */
#include "simulator/value_text.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <string_view>

namespace hvx::sim {

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

namespace {

// The length test comes first, so the loop stays inside the string; a field running past the end
// counts as not numeric.
bool all_digits(const std::string& s, std::size_t from, std::size_t count) {
    if (from + count > s.size())
        return false;
    for (std::size_t i = from; i < from + count; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i])))
            return false;
    return true;
}

// Call only on a field that all_digits has accepted: std::stoi throws on text without a leading
// number. It reads base 10, so "08" gives 8 and is not taken as octal.
int number_at(const std::string& s, std::size_t from, std::size_t count) {
    return std::stoi(s.substr(from, count));
}

}  // namespace

std::optional<std::vector<std::uint8_t>> parse_hex(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    std::size_t i = 0;
    while (i < text.size()) {
        // Blanks are skipped only where a pair may start. In "0 4" the blank lands in the low
        // digit's place, hex_digit returns -1 and the text is refused.
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        // One digit is left without a partner; this also keeps the text[i + 1] below in range.
        if (i + 1 >= text.size())
            return std::nullopt;
        int high = hex_digit(text[i]), low = hex_digit(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // The first digit is the high half: "f2" gives 15 << 4 | 2 = 242.
        bytes.push_back(std::uint8_t(high << 4 | low));
        i += 2;
    }
    // Empty or all-blank text ends here with no bytes, which is a success and not a parse failure.
    return bytes;
}

std::string to_hex(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    out.reserve(bytes.size() * 3);
    // Room for exactly a blank, two digits and the terminating zero.
    char buffer[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, i ? " %02x" : "%02x", bytes[i]);
        out += buffer;
    }
    return out;
}

std::optional<std::int64_t> parse_integer(const std::string& text, std::int64_t low, std::int64_t high) {
    std::int64_t value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // std::from_chars reads a minus sign but not a plus, so the plus is stepped over here.
    if (begin != end && *begin == '+')
        ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    // Requiring ptr to reach the end refuses trailing text such as "12x". Both limits are
    // inclusive, and a number too big for 64 bits is caught through ec.
    if (ec != std::errc() || ptr != end || begin == end || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<std::uint64_t> parse_hex_number(const std::string& text, std::uint64_t high) {
    std::string_view digits(text);
    // std::from_chars does not know the prefix: left in place, "0x1F" would stop after the 0 and
    // be refused for its remaining text.
    if (digits.starts_with("0x") || digits.starts_with("0X"))
        digits.remove_prefix(2);
    std::uint64_t value = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    // The empty check covers both empty text and a bare "0x".
    if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size() || value > high)
        return std::nullopt;
    return value;
}

std::optional<std::uint64_t> parse_size(const std::string& text) {
    std::uint64_t value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(begin, end, value);
    // A unit without a number, such as "G", is refused.
    if (ec != std::errc() || ptr == begin)
        return std::nullopt;
    std::string unit(ptr, end);
    for (auto& c : unit)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    int shift = 0;
    if (!unit.empty()) {
        const std::string units = "KMGT";
        auto at = units.find(unit[0]);
        if (at == std::string::npos)
            return std::nullopt;
        // Each unit is ten more bits: K is at index 0 and gives 10, G at index 2 gives 30, so "1G"
        // becomes 1 << 30.
        shift = int(at + 1) * 10;
        std::string rest = unit.substr(1);
        if (!rest.empty() && rest != "B" && rest != "IB")
            return std::nullopt;
    }
    // Refuses values whose top bits the shift would drop. For T the shift is 40, so 16777215 is
    // the largest number accepted.
    if (shift && value > (~std::uint64_t(0) >> shift))
        return std::nullopt;
    return value << shift;
}

std::string format_size(std::uint64_t bytes) {
    const char* units[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
    int unit = 0;
    // Divides only while nothing is lost: 1572864 becomes 1536 KiB and stops, since 1536 is not a
    // multiple of 1024. Without the zero test, 0 would climb to "0 TiB"; the limit of 4 keeps unit
    // inside the array.
    while (unit < 4 && bytes != 0 && bytes % 1024 == 0) {
        bytes /= 1024;
        ++unit;
    }
    return std::to_string(bytes) + " " + units[unit];
}

std::optional<std::uint32_t> parse_clock(const std::string& text) {
    if (text == "now")
        return std::uint32_t(std::time(nullptr));
    // A date fails this test at its first '-', so it falls through to the form below. A bare
    // "2024" is taken as 2024 seconds, not as a year.
    if (auto seconds = parse_integer(text, 0, 0xFFFFFFFFll))
        return std::uint32_t(*seconds);
    // YYYY-MM-DD HH:MM:SS
    std::string s = text;
    if (!s.empty() && (s.back() == 'Z' || s.back() == 'z'))
        s.pop_back();
    // The size test must stay first, because the character tests after it index fixed positions up
    // to 16.
    if (s.size() != 19 || !all_digits(s, 0, 4) || s[4] != '-' || !all_digits(s, 5, 2) || s[7] != '-' ||
        !all_digits(s, 8, 2) || (s[10] != ' ' && s[10] != 'T') || !all_digits(s, 11, 2) || s[13] != ':' ||
        !all_digits(s, 14, 2) || s[16] != ':' || !all_digits(s, 17, 2))
        return std::nullopt;
    using namespace std::chrono;
    const year_month_day date{year(number_at(s, 0, 4)), month(unsigned(number_at(s, 5, 2))),
                              day(unsigned(number_at(s, 8, 2)))};
    const int hour = number_at(s, 11, 2), minute = number_at(s, 14, 2), second = number_at(s, 17, 2);
    // 31 February is a typing error, not a day in March.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // Days since 1970 plus the time of day, with no leap seconds: "1970-01-02 00:00:10" gives
    // 86400 + 10 = 86410.
    const std::int64_t seconds = duration_cast<std::chrono::seconds>(sys_days(date).time_since_epoch()).count() +
                                 hour * 3600 + minute * 60 + second;
    // The result has to fit 32 unsigned bits, so dates before 1970 or after 2106-02-07 06:28:15
    // are refused.
    if (seconds < 0 || seconds > 0xFFFFFFFFll)
        return std::nullopt;
    return std::uint32_t(seconds);
}

std::optional<std::int32_t> parse_zone(const std::string& text) {
    if (auto seconds = parse_integer(text, INT32_MIN, INT32_MAX))
        return std::int32_t(*seconds);
    if (text.size() == 6 && (text[0] == '+' || text[0] == '-') && all_digits(text, 1, 2) && text[3] == ':' &&
        all_digits(text, 4, 2)) {
        int hours = number_at(text, 1, 2), minutes = number_at(text, 4, 2);
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        // "-05:30" gives 5 * 3600 + 30 * 60 = 19800, which is then negated to -19800.
        std::int32_t value = hours * 3600 + minutes * 60;
        return text[0] == '-' ? -value : value;
    }
    return std::nullopt;
}

std::string format_utc(std::int64_t seconds) {
    using namespace std::chrono;
    // Beyond years the calendar types hold.
    if (seconds > 900000000000ll || seconds < -900000000000ll)
        return "(out of range)";
    const sys_seconds t{std::chrono::seconds(seconds)};
    // Rounds down rather than toward zero, so the time of day is not negative before 1970: -1
    // gives 1969-12-31 23:59:59.
    const sys_days date = floor<days>(t);
    const year_month_day ymd{date};
    const hh_mm_ss time{t - date};
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u %02d:%02d:%02d", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()), int(time.hours().count()), int(time.minutes().count()),
                  int(time.seconds().count()));
    return buffer;
}

std::string format_zone(std::int32_t offset_seconds) {
    // Widened before the sign is dropped, because the lowest 32-bit value has no positive
    // counterpart in 32 bits.
    std::int64_t v = offset_seconds;
    char sign = v < 0 ? '-' : '+';
    if (v < 0)
        v = -v;
    char buffer[40];
    // Seconds appear only when the offset is not a whole number of minutes: 3600 gives
    // "UTC+01:00", 3661 gives "UTC+01:01:01".
    if (v % 60)
        std::snprintf(buffer, sizeof buffer, "UTC%c%02lld:%02lld:%02lld", sign, (long long)(v / 3600),
                      (long long)(v / 60 % 60), (long long)(v % 60));
    else
        std::snprintf(buffer, sizeof buffer, "UTC%c%02lld:%02lld", sign, (long long)(v / 3600),
                      (long long)(v / 60 % 60));
    return buffer;
}

}  // namespace hvx::sim
