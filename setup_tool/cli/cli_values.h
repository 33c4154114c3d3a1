#pragma once
// The values a user types on hvxcam's command line (drive letters, settings
// bytes in hex, dates and times) and the way the state is written back out.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hvx::setup::cli {

// A parsed value, or the reason it could not be parsed.
template <typename T>
struct parsed {
    std::optional<T> value;
    std::string error;
    explicit operator bool() const { return value.has_value(); }
};

using settings_bytes = std::array<std::uint8_t, 48>;

// "E", "e" or "E:"; only the letters a recorder can have (D to Z).
parsed<char> parse_drive_letter(std::string_view text);

// Exactly 48 bytes as hex: tokens separated by blanks, commas or line breaks,
// each an even run of hex digits with an optional 0x; '#' starts a comment.
parsed<settings_bytes> parse_settings_hex(std::string_view text);
std::string to_hex(const std::uint8_t* bytes, std::size_t size);

// "YYYY-MM-DD HH:MM:SS" (a 'T' instead of the blank, and no seconds, are
// accepted) as seconds since 1970 on a plain calendar with no time zone.
parsed<std::int64_t> parse_calendar_time(std::string_view text);
// The same calendar form, "YYYY-MM-DD HH:MM:SS"; seconds before 1970 are shown as they fall.
std::string format_calendar_time(std::int64_t seconds);
int calendar_year(std::int64_t seconds);

// "+01:00", "-05:00", "+05:45".
std::string format_zone_offset(std::int32_t seconds);

// Recorder text (one character per byte, Latin-1) as UTF-8 for the terminal.
std::string to_utf8(const std::wstring& text);

// A JSON string literal, quotes included.
std::string json_string(std::string_view text);

}  // namespace hvx::setup::cli
