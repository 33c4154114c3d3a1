/*
 * Turns the text of a recording into Records, one for each line after the header. read_recording
 * cuts the text at newlines and passes each line that is not blank to parse_record, which runs a
 * LineParser over it and then lifts "op" out of the parsed fields. While parsing, a filled
 * optional carries the reason for a failure and nullopt means success; the first bad line ends the
 * reading. In the Record accessors and bytes_of_hex it is the other way round: an empty result
 * means there is nothing usable.
 */
#include "simulator/replay/recording_reader.h"

#include "simulator/value_text.h"

#include <charconv>

namespace hvx::sim::replay {

namespace {

// A recursive-descent reader over one line; lists nest only as deep as the
// format uses them (lists of plain values).
class LineParser {
public:
    explicit LineParser(std::string_view s) : s_(s) {}

    // Fills `out` as it goes, so after an error it holds the pairs read before the fault. A comma
    // must be followed by another key: in {"a":1,} the loop asks for a string and finds '}'.
    std::optional<std::string> object(std::map<std::string, Value>& out) {
        skip_blanks();
        if (!take('{'))
            return "a line is a JSON object, starting with '{'";
        skip_blanks();
        if (take('}'))
            return finish();
        for (;;) {
            skip_blanks();
            std::string key;
            if (auto e = string(key))
                return e;
            skip_blanks();
            if (!take(':'))
                return at("':' after a key");
            Value v;
            if (auto e = value(v, true))
                return e;
            // emplace copies the key, so it is still whole for the message, and it refuses a
            // second value instead of silently replacing the first.
            if (!out.emplace(key, std::move(v)).second)
                return "the key \"" + key + "\" appears twice";
            skip_blanks();
            if (take('}'))
                return finish();
            if (!take(','))
                return at("',' or '}'");
        }
    }

private:
    std::optional<std::string> finish() {
        skip_blanks();
        if (pos_ == s_.size())
            return std::nullopt;
        return at("the end of the line");
    }
    std::string at(const std::string& wanted) const {
        return "expected " + wanted + " at column " + std::to_string(pos_ + 1);
    }
    // '\r' counts as a blank because lines are cut at '\n' alone, which leaves it at the end of
    // each line of a CRLF file.
    void skip_blanks() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\r'))
            ++pos_;
    }
    bool take(char c) {
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // Does not look at what follows the word: in "truex" the x is left for the caller, which then
    // misses its comma or closing bracket.
    bool word(std::string_view w) {
        if (s_.substr(pos_, w.size()) != w)
            return false;
        pos_ += w.size();
        return true;
    }
    std::optional<std::string> string(std::string& out) {
        if (!take('"'))
            return at("a string");
        while (pos_ < s_.size()) {
            char c = s_[pos_++];
            if (c == '"')
                return std::nullopt;
            // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative
            // there and be taken for a control character. pos_ is already past c, which makes it
            // c's 1-based column.
            if (static_cast<unsigned char>(c) < 0x20)
                return "a control character inside a string at column " + std::to_string(pos_);
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= s_.size())
                break;
            char e = s_[pos_++];
            switch (e) {
            case '"': case '\\': case '/': out += e; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'u': {
                unsigned code = 0;
                for (int i = 0; i < 4; ++i) {
                    int d = pos_ < s_.size() ? hex_digit(s_[pos_]) : -1;
                    if (d < 0)
                        return at("four hex digits after \\u");
                    code = code * 16 + unsigned(d);
                    ++pos_;
                }
                // The format escapes only control characters; others pass as UTF-8.
                if (code < 0x80) {
                    out += char(code);
                } else if (code < 0x800) {
                    out += char(0xC0 | (code >> 6));
                    out += char(0x80 | (code & 0x3F));
                } else {
                    out += char(0xE0 | (code >> 12));
                    out += char(0x80 | ((code >> 6) & 0x3F));
                    out += char(0x80 | (code & 0x3F));
                }
                break;
            }
            default:
                return "an unknown escape \\" + std::string(1, e) + " at column " + std::to_string(pos_);
            }
        }
        return "a string that does not end";
    }
    // Expects a fresh Value, since string() appends to v.text and only the member that fits v.kind
    // is set. Items are read with list_allowed false, so a '[' inside a list falls through to the
    // last error and the recursion stops at two calls, whatever the input.
    std::optional<std::string> value(Value& v, bool list_allowed) {
        skip_blanks();
        if (pos_ >= s_.size())
            return at("a value");
        char c = s_[pos_];
        if (c == '"') {
            v.kind = Value::Kind::Text;
            return string(v.text);
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            auto [end, ec] = std::from_chars(s_.data() + pos_, s_.data() + s_.size(), v.number);
            if (ec != std::errc())
                return at("an integer within 64 bits");
            pos_ = std::size_t(end - s_.data());
            // from_chars stops at the point in 1.5 and reports success with 1; without this test
            // the complaint would be about a missing comma.
            if (pos_ < s_.size() && (s_[pos_] == '.' || s_[pos_] == 'e' || s_[pos_] == 'E'))
                return "numbers are integers (column " + std::to_string(pos_ + 1) + ")";
            v.kind = Value::Kind::Number;
            return std::nullopt;
        }
        if (word("true") || word("false")) {
            v.kind = Value::Kind::Flag;
            // Both words end in e and pos_ is just past it, so the letter before tells them apart:
            // u in true, s in false.
            v.flag = s_[pos_ - 1] == 'e' && s_[pos_ - 2] == 'u';
            return std::nullopt;
        }
        if (word("null")) {
            v.kind = Value::Kind::Null;
            return std::nullopt;
        }
        if (c == '[' && list_allowed) {
            ++pos_;
            v.kind = Value::Kind::List;
            skip_blanks();
            if (take(']'))
                return std::nullopt;
            for (;;) {
                Value item;
                if (auto e = value(item, false))
                    return e;
                v.items.push_back(std::move(item));
                skip_blanks();
                if (take(']'))
                    return std::nullopt;
                if (!take(','))
                    return at("',' or ']'");
            }
        }
        return at(list_allowed ? "a text, number, true, false, null or list" : "a text, number, true, false or null");
    }

    std::string_view s_;
    std::size_t pos_ = 0;
};

}  // namespace

// A missing key and a value of another kind both give nullptr. The pointer leads into `fields`, so
// it must not outlive the Record or a clearing of its fields.
const std::string* Record::text(const std::string& key) const {
    auto it = fields.find(key);
    return it != fields.end() && it->second.kind == Value::Kind::Text ? &it->second.text : nullptr;
}

std::optional<long long> Record::number(const std::string& key) const {
    auto it = fields.find(key);
    if (it == fields.end() || it->second.kind != Value::Kind::Number)
        return std::nullopt;
    return it->second.number;
}

std::optional<bool> Record::flag(const std::string& key) const {
    auto it = fields.find(key);
    if (it == fields.end() || it->second.kind != Value::Kind::Flag)
        return std::nullopt;
    return it->second.flag;
}

// Clears the fields first, so a Record can be used again; `op` is written only on success and also
// stays among the fields.
std::optional<std::string> parse_record(std::string_view line, Record& out) {
    out.fields.clear();
    if (auto e = LineParser(line).object(out.fields))
        return e;
    const std::string* op = out.text("op");
    if (!op || op->empty())
        return std::string("the line has no \"op\" naming what it records");
    out.op = *op;
    return std::nullopt;
}

std::optional<ReadError> read_recording(std::string_view text, Recording& out) {
    out = {};
    bool header = false;
    int number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Without a final newline, end is the text's size and start goes one beyond it, which ends
        // the loop; with one, start equals the size and no extra empty line is read.
        start = end + 1;
        ++number;
        if (line.find_first_not_of(" \t\r") == std::string_view::npos)
            continue;
        Record r;
        r.line = number;
        if (auto e = parse_record(line, r))
            return ReadError{number, *e};
        // The first line that is not blank has to be the header; it sets `out.data` and is not
        // stored among the records.
        if (!header) {
            const std::string* format = r.text("format");
            if (r.op != "recording" || !format || *format != kFormatName)
                return ReadError{number, std::string("not a device-traffic recording: the first line must be the "
                                                     "header {\"op\":\"recording\",\"format\":\"") +
                                             kFormatName + "\",...}"};
            auto version = r.number("version");
            if (!version || *version < 1)
                return ReadError{number, "the header has no version"};
            if (*version > kFormatVersion)
                return ReadError{number, "a recording of format version " + std::to_string(*version) +
                                             "; this hvxsim reads version " + std::to_string(kFormatVersion)};
            out.data = r.flag("data").value_or(false);
            header = true;
            continue;
        }
        out.records.push_back(std::move(r));
    }
    if (!header)
        return ReadError{0, "the recording is empty"};
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> bytes_of_hex(const std::string& hex) {
    // Empty text passes and gives an empty vector, which a caller can tell from the nullopt for
    // bad hex.
    if (hex.size() % 2)
        return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int high = hex_digit(hex[i]), low = hex_digit(hex[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out.push_back(std::uint8_t(high << 4 | low));
    }
    return out;
}

std::string digest(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    // FNV-1a takes the XOR before the multiplication, and the unsigned product wraps at 64 bits;
    // with the two steps swapped, digests would no longer match the recorded ones.
    for (std::uint8_t b : bytes)
        h = (h ^ b) * 0x100000001b3ull;
    static const char digits[] = "0123456789abcdef";
    std::string out = "fnv1a64:";
    for (int shift = 60; shift >= 0; shift -= 4)
        out += digits[(h >> shift) & 15];
    return out;
}

}  // namespace hvx::sim::replay
