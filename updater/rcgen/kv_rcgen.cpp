// Compiles the updater's readable resource scripts into one C++ source file
// (byte arrays and string tables) so that the program carries its resources
// without a platform resource compiler.
//
// Usage: kv_rcgen <output.cpp> <function name> <script>...
//
// Script lines (blank lines and lines starting with '#' are ignored):
//   type <NAME>                       resource type of the entries that follow
//   language <id>                     language of the entries that follow
//   <id|NAME> u8|u16|u32 <number>     little-endian number
//   <id|NAME> text [width=N] [pad=N] "..."
//                                     UTF-16LE text with terminator, blank padded
//                                     to N characters, zero-filled to N bytes
//   <id|NAME> file <path>             raw bytes of a file (relative to the script)
//   @<file name> ...                  numeric id derived from a firmware file name
//                                     (bound firmware images, type QRNXFWRESTYPE)
//   strings <language id>             the lines that follow are string-table
//   <id> "..."                        entries of that language
// Every string table beside the English one (0x0009) must hold each id of the
// English table, with the same printf placeholders in the same order; a table
// that does not is refused with the id and the language.
// Texts are UTF-8 in double quotes with the escapes \n \r \t \" \\.
// Ids are decimal, 0 to 65535 ("010" is 10). Numbers are decimal or 0x-hex,
// within their type, without a leading zero. width is at most 65536 bytes, pad
// 32768 characters; an embedded file is a plain file of at most 64 MiB. Any
// fault is reported with file and line, and leaves no output behind.

#include "updater/app/kv_fw_resource_id.h"
#include "updater/rcgen/kv_string_check.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct Resource {
    std::string type;
    std::uint32_t id = 0;
    std::string name;
    unsigned language = 0;
    std::vector<unsigned char> bytes;
};

struct StringEntry {
    unsigned language;
    unsigned id;
    std::string text;
    std::string where;  // file:line, for messages
};

class ParseError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string unquote(const std::string& line, std::size_t& pos) {
    while (pos < line.size() && line[pos] == ' ')
        ++pos;
    if (pos >= line.size() || line[pos] != '"')
        throw ParseError("expected a quoted text");
    std::string out;
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++pos >= line.size())
            break;
        switch (line[pos]) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        default: throw ParseError(std::string("unknown escape \\") + line[pos]);
        }
    }
    throw ParseError("unterminated text");
}

std::u16string utf8_to_utf16(const std::string& text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        std::uint32_t cp;
        int extra;
        if (c < 0x80) { cp = c; extra = 0; }
        else if ((c >> 5) == 6) { cp = c & 0x1F; extra = 1; }
        else if ((c >> 4) == 14) { cp = c & 0x0F; extra = 2; }
        else if ((c >> 3) == 30) { cp = c & 0x07; extra = 3; }
        else throw ParseError("invalid UTF-8");
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) >> 6) != 2)
                throw ParseError("invalid UTF-8");
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        i += extra + 1;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

// A number of a script, at most `max`: decimal, or hexadecimal after "0x". A
// leading zero (octal in C) is refused rather than guessed at; so are signs.
std::uint32_t parse_number(const std::string& word, std::uint32_t max) {
    bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    std::string digits = hex ? word.substr(2) : word;
    if (!hex && digits.size() > 1 && digits[0] == '0')
        throw ParseError("number with a leading zero " + word + " (write it in decimal, or with 0x)");
    if (digits.empty() || digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
        throw ParseError("bad number " + word);
    std::uint64_t value = 0;
    for (char c : digits) {
        int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        if (value > max)
            throw ParseError(word + " is out of range (0 to " + std::to_string(max) + ")");
    }
    return static_cast<std::uint32_t>(value);
}

constexpr std::uint32_t kMaxU8 = 0xFF, kMaxU16 = 0xFFFF, kMaxU32 = 0xFFFFFFFF;
// Resource and string ids are 16-bit, as the program's resources are.
constexpr std::uint32_t kMaxId = 0xFFFF;
// Bounds checked before anything is allocated: a text's width in bytes and
// padding in characters, and an embedded file's size.
constexpr std::uint32_t kMaxTextWidth = 65536, kMaxTextPad = kMaxTextWidth / 2;
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{64} << 20;

// An id: decimal, leading zeros allowed ("010" is 10), as people count.
std::uint32_t parse_id(const std::string& word) {
    std::size_t start = word.find_first_not_of('0');
    return start == std::string::npos ? 0 : parse_number(word.substr(start), kMaxId);
}

// Where the words read so far from `words` end in their line.
std::size_t position_after(std::istringstream& words, const std::string& line) {
    std::streampos pos = words.tellg();
    return pos < 0 ? line.size() : static_cast<std::size_t>(pos);
}

// A text option's value, at most `max`, with the option named in the message.
std::uint32_t parse_bounded(const std::string& word, std::uint32_t max, const char* option) {
    std::uint32_t value = parse_number(word, kMaxU32);
    if (value > max)
        throw ParseError(std::string(option) + "=" + word + " is more than " + std::to_string(max));
    return value;
}

std::vector<unsigned char> read_embedded_file(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::file_status status = std::filesystem::status(file, error);
    if (!std::filesystem::exists(status))
        throw ParseError("cannot open " + file.string());
    if (!std::filesystem::is_regular_file(status))
        throw ParseError(file.string() + " is not a regular file");
    std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size > kMaxFileBytes)
        throw ParseError(file.string() + " is larger than " + std::to_string(kMaxFileBytes) + " bytes");
    std::ifstream data(file, std::ios::binary);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    if (!data || !data.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)) ||
        data.peek() != std::char_traits<char>::eof())
        throw ParseError("cannot read " + file.string());
    return bytes;
}

void put_le(std::vector<unsigned char>& bytes, unsigned long value, int width) {
    for (int i = 0; i < width; ++i)
        bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

struct Script {
    std::vector<Resource> resources;
    std::vector<StringEntry> strings;
};

void parse_script(const std::filesystem::path& path, Script& script) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ParseError("cannot open " + path.string());
    std::string type, line;
    unsigned language = 0x7F;
    bool in_strings = false;
    unsigned string_language = 0;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        try {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            std::istringstream words(line);
            std::string first;
            if (!(words >> first) || first[0] == '#')
                continue;
            if (first == "type") {
                words >> type;
                in_strings = false;
                continue;
            }
            if (first == "language") {
                std::string value;
                words >> value;
                language = parse_number(value, kMaxU16);
                continue;
            }
            if (first == "strings") {
                std::string value;
                words >> value;
                string_language = parse_number(value, kMaxU16);
                in_strings = true;
                continue;
            }
            if (in_strings) {
                std::size_t pos = position_after(words, line);
                script.strings.push_back({string_language, parse_id(first), unquote(line, pos),
                                          path.string() + ":" + std::to_string(number)});
                continue;
            }
            if (type.empty())
                throw ParseError("entry before any type line");
            Resource r;
            r.type = type;
            r.language = language;
            if (first[0] == '@')
                r.id = hvx::updater::FirmwareResourceId(first.substr(1));
            else if (first.find_first_not_of("0123456789") == std::string::npos)
                r.id = parse_id(first);
            else
                r.name = first;
            std::string kind;
            words >> kind;
            if (kind == "u8" || kind == "u16" || kind == "u32") {
                std::string value;
                words >> value;
                int width = kind == "u8" ? 1 : kind == "u16" ? 2 : 4;
                put_le(r.bytes, parse_number(value, width == 1 ? kMaxU8 : width == 2 ? kMaxU16 : kMaxU32), width);
            } else if (kind == "text") {
                // Options and the text follow the keyword, read as a word: a
                // name such as "context" holds no keyword.
                std::size_t width = 0, pad = 0;
                std::size_t pos = position_after(words, line);
                for (;;) {
                    while (pos < line.size() && line[pos] == ' ')
                        ++pos;
                    bool isWidth = line.compare(pos, 6, "width=") == 0;
                    if (!isWidth && line.compare(pos, 4, "pad=") != 0)
                        break;
                    std::size_t eq = line.find('=', pos), end = std::min(line.find(' ', eq), line.size());
                    std::string value = line.substr(eq + 1, end - eq - 1);
                    if (isWidth)
                        width = parse_bounded(value, kMaxTextWidth, "width");
                    else
                        pad = parse_bounded(value, kMaxTextPad, "pad");
                    pos = end;
                }
                std::u16string text = utf8_to_utf16(unquote(line, pos));
                if (text.size() < pad)
                    text.append(pad - text.size(), u' ');
                text += u'\0';
                for (char16_t unit : text)
                    put_le(r.bytes, unit, 2);
                if (width) {
                    if (r.bytes.size() > width)
                        throw ParseError("text longer than its width");
                    r.bytes.resize(width, 0);
                }
            } else if (kind == "file") {
                std::string file;
                words >> file;
                if (file.empty())
                    throw ParseError("file entry without a file name");
                r.bytes = read_embedded_file(path.parent_path() / file);
            } else {
                throw ParseError("unknown kind " + kind);
            }
            script.resources.push_back(std::move(r));
        } catch (const std::exception& e) {
            throw ParseError(path.string() + ":" + std::to_string(number) + ": " + e.what());
        }
    }
    if (in.bad())
        throw ParseError("cannot read " + path.string());
}

std::string c_string(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
            out += static_cast<char>(c);
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\%03o", c);
            out += buffer;
        }
    }
    return out + "\"";
}

void check_unique(const Script& script) {
    std::set<std::tuple<std::string, std::uint32_t, std::string, unsigned>> seen;
    for (const auto& r : script.resources)
        if (!seen.insert({r.type, r.id, r.name, r.language}).second)
            throw ParseError("duplicate resource " + r.type + " " + (r.name.empty() ? std::to_string(r.id) : r.name));
    std::set<std::pair<unsigned, unsigned>> ids;
    for (const auto& s : script.strings)
        if (!ids.insert({s.language, s.id}).second)
            throw ParseError("duplicate string " + std::to_string(s.id));
}

std::string language_name(unsigned language) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%04X", language);
    return buffer;
}

// Each translation against the English table: every English id present, and
// the same placeholders in the same order (the program formats them alike).
void check_translations(const Script& script) {
    constexpr unsigned kEnglish = 0x0009;
    std::map<unsigned, const StringEntry*> english;
    std::map<unsigned, std::map<unsigned, const StringEntry*>> tables;
    std::map<unsigned, std::string> table_file;
    for (const auto& s : script.strings) {
        if (s.language == kEnglish)
            english[s.id] = &s;
        else
            tables[s.language][s.id] = &s;
        if (!table_file.count(s.language))
            table_file[s.language] = s.where.substr(0, s.where.rfind(':'));
    }
    if (english.empty())
        return;
    for (const auto& [language, table] : tables) {
        for (const auto& [id, source] : english) {
            auto it = table.find(id);
            if (it == table.end())
                throw ParseError(table_file[language] + ": string " + std::to_string(id) +
                                 " of the English table is missing in language " + language_name(language));
            if (auto why = hvx::updater::PlaceholderMismatch(source->text, it->second->text))
                throw ParseError(it->second->where + ": string " + std::to_string(id) + " in language " +
                                 language_name(language) + ": " + *why);
        }
    }
}

std::string generate(const Script& script, const std::string& function) {
    std::ostringstream out;
    out << "// Generated by kv_rcgen from the resource scripts; do not edit.\n"
        << "#include \"updater/app/kv_resource_table.h\"\n\nnamespace {\n\n";
    for (std::size_t i = 0; i < script.resources.size(); ++i) {
        const auto& bytes = script.resources[i].bytes;
        out << "const unsigned char r" << i << "[" << (bytes.empty() ? 1 : bytes.size()) << "] = {";
        for (std::size_t k = 0; k < bytes.size(); ++k)
            out << (k % 24 == 0 ? "\n    " : "") << static_cast<unsigned>(bytes[k]) << ",";
        out << (bytes.empty() ? "0" : "") << "};\n";
    }
    out << "\nconst hvx::updater::ResourceEntry kEntries[] = {\n";
    for (std::size_t i = 0; i < script.resources.size(); ++i) {
        const auto& r = script.resources[i];
        out << "    {" << c_string(r.type) << ", " << r.id << "u, " << (r.name.empty() ? "nullptr" : c_string(r.name))
            << ", " << r.language << ", r" << i << ", " << r.bytes.size() << "},\n";
    }
    out << "    {nullptr, 0, nullptr, 0, nullptr, 0}};\n\nconst hvx::updater::StringEntry kStrings[] = {\n";
    for (const auto& s : script.strings)
        out << "    {" << s.language << ", " << s.id << ", " << c_string(s.text) << "},\n";
    out << "    {0, 0, nullptr}};\n\n}  // namespace\n\n"
        << "const hvx::updater::ResourceTable& " << function << "() {\n"
        << "    static const hvx::updater::ResourceTable table{kEntries, " << script.resources.size() << ", kStrings, "
        << script.strings.size() << "};\n    return table;\n}\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: kv_rcgen <output.cpp> <function name> <script>...\n";
        return 2;
    }
    std::string temp;
    try {
        Script script;
        for (int i = 3; i < argc; ++i)
            parse_script(argv[i], script);
        check_unique(script);
        check_translations(script);
        std::string text = generate(script, argv[2]);
        temp = std::string(argv[1]) + ".tmp";
        // Only a file written in full, up to its close, replaces the output.
        std::ofstream out(temp, std::ios::binary);
        out << text;
        out.close();
        if (!out)
            throw ParseError("cannot write " + temp);
        std::filesystem::rename(temp, argv[1]);
    } catch (const std::exception& e) {
        std::cerr << "kv_rcgen: " << e.what() << "\n";
        if (!temp.empty()) {
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
        }
        return 1;
    }
    return 0;
}
