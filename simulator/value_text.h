#pragma once
// Text forms of the values a person types or reads in state files and on the
// hvxsim command line: hex byte strings, clock times, zone offsets.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hvx::sim {

// The value of one hex digit; -1 for any other character.
int hex_digit(char c);
// "04 02 ff" -> bytes; pairs of hex digits, blanks between pairs optional.
std::optional<std::vector<std::uint8_t>> parse_hex(const std::string& text);
// Bytes as lower-case hex pairs separated by single blanks.
std::string to_hex(const std::vector<std::uint8_t>& bytes);

// A clock value: whole seconds since 1970 (0..4294967295), "now", or a UTC
// date "YYYY-MM-DD HH:MM:SS" (a 'T' and a trailing 'Z' are accepted too).
std::optional<std::uint32_t> parse_clock(const std::string& text);
// A zone offset: signed seconds ("3600", "-18000") or "+HH:MM" / "-HH:MM".
std::optional<std::int32_t> parse_zone(const std::string& text);
std::optional<std::int64_t> parse_integer(const std::string& text, std::int64_t low, std::int64_t high);
// A hexadecimal number with an optional "0x" prefix, at most `high`.
std::optional<std::uint64_t> parse_hex_number(const std::string& text, std::uint64_t high);
// A byte count: decimal digits with an optional binary suffix K, M, G or T
// ("1G" = 2^30; "KiB", "MB" and the like are read the same way).
std::optional<std::uint64_t> parse_size(const std::string& text);
// "1 GiB", "512 MiB", "1536 KiB" or "1000 bytes": the largest unit that divides evenly.
std::string format_size(std::uint64_t bytes);

// "YYYY-MM-DD HH:MM:SS" of seconds since 1970, read as UTC.
std::string format_utc(std::int64_t seconds);
// "UTC+01:00", "UTC-05:30".
std::string format_zone(std::int32_t offset_seconds);

}  // namespace hvx::sim
