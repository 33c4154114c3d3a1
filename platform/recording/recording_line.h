#pragma once
// One line of a device-traffic recording: a flat JSON object built field by
// field, with byte strings as lower-case hex and digests of bytes that are
// not kept. The layout is documented in docs/recordings.md.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace hvx::platform::recording {

// The digest a recording keeps in place of bytes: "fnv1a64:" and 16 hex digits.
std::string digest_of(std::span<const std::uint8_t> bytes);
std::string hex_of(std::span<const std::uint8_t> bytes);

class Line {
public:
    explicit Line(const std::string& op);
    Line& text(const char* key, const std::string& value);
    Line& number(const char* key, std::int64_t value);
    Line& flag(const char* key, bool value);
    Line& hex(const char* key, std::span<const std::uint8_t> bytes);
    Line& numbers(const char* key, const std::vector<std::uint32_t>& values);
    Line& texts(const char* key, const std::vector<std::string>& values);
    // Bytes as "<key>" in hex when `keep` is set, else as "<key>_digest" with
    // their length beside it: the reader can check them but not read them.
    Line& bytes(const char* key, std::span<const std::uint8_t> bytes, bool keep);
    // The fields without the sequence number, as a key for "has this answer changed".
    const std::string& body() const { return body_; }

private:
    void key(const char* key);
    std::string body_;
};

// A JSON string literal of `value`, quotes included.
std::string quoted(const std::string& value);

}  // namespace hvx::platform::recording
