/*
 * Builds the text of one recording line by appending JSON fields to a body string. Each adder
 * writes its key, which also places the comma, then its value, and returns the line so that calls
 * can be chained. The braces are not part of the body; the log adds them when it writes the line.
 */
#include "platform/recording/recording_line.h"

namespace hvx::platform::recording {

namespace {
constexpr char kDigits[] = "0123456789abcdef";
}

std::string hex_of(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

std::string digest_of(std::span<const std::uint8_t> bytes) {
    // 64-bit FNV-1a: each byte is mixed in by xor before the multiplication, which wraps modulo
    // 2^64. Empty input leaves the starting value, giving "fnv1a64:cbf29ce484222325".
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::uint8_t b : bytes) {
        h ^= b;
        h *= 0x100000001b3ull;
    }
    std::string out = "fnv1a64:";
    // Takes the highest four bits first and keeps leading zeros, so the digest always has 16
    // digits.
    for (int shift = 60; shift >= 0; shift -= 4)
        out += kDigits[(h >> shift) & 15];
    return out;
}

std::string quoted(const std::string& value) {
    std::string out = "\"";
    for (unsigned char c : value) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\u00";
            out += kDigits[c >> 4];
            out += kDigits[c & 15];
        } else {
            out += char(c);  // UTF-8 passes as it is
        }
    }
    return out + "\"";
}

Line::Line(const std::string& op) { text("op", op); }

void Line::key(const char* key) {
    // The constructor adds "op" first, so only that field finds an empty body and goes without a
    // comma.
    if (!body_.empty())
        body_ += ',';
    body_ += quoted(key);
    body_ += ':';
}

Line& Line::text(const char* k, const std::string& value) {
    key(k);
    body_ += quoted(value);
    return *this;
}

Line& Line::number(const char* k, std::int64_t value) {
    key(k);
    body_ += std::to_string(value);
    return *this;
}

Line& Line::flag(const char* k, bool value) {
    key(k);
    body_ += value ? "true" : "false";
    return *this;
}

Line& Line::hex(const char* k, std::span<const std::uint8_t> bytes) { return text(k, hex_of(bytes)); }

Line& Line::numbers(const char* k, const std::vector<std::uint32_t>& values) {
    key(k);
    body_ += '[';
    for (std::size_t i = 0; i < values.size(); ++i)
        body_ += (i ? "," : "") + std::to_string(values[i]);
    body_ += ']';
    return *this;
}

Line& Line::texts(const char* k, const std::vector<std::string>& values) {
    key(k);
    body_ += '[';
    for (std::size_t i = 0; i < values.size(); ++i)
        body_ += (i ? "," : "") + quoted(values[i]);
    body_ += ']';
    return *this;
}

Line& Line::bytes(const char* k, std::span<const std::uint8_t> data, bool keep) {
    if (keep)
        return hex(k, data);
    // The changed key tells a reader whether the value is the bytes or their digest: "data"
    // becomes "data_digest".
    std::string digest_key = std::string(k) + "_digest";
    return text(digest_key.c_str(), digest_of(data));
}

}  // namespace hvx::platform::recording
