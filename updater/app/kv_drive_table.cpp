/*
 * Turns the comma-separated text of a drive into a DriveEntry and prints a table of them for the
 * log. Parsing does not reject an entry as a whole: names are shortened, an unusable number leaves
 * its field at zero, and each such case is noted for the caller while the other fields are still
 * read. CKvConfigInfo::Load uses it for the configured drives and for its generated updater entry.
 */
#include "updater/app/kv_drive_table.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace hvx::updater {

namespace {

constexpr std::size_t kMaxNameCharacters = 259;

// Keeps at most `limit` characters (code points) of a UTF-8 text.
std::string bounded(const std::string& text, std::size_t limit, bool& cut) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character, so they are not counted and the cut
        // falls only before a new character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        // True at the first character beyond the limit: with limit 2, "abc" is cut to "ab", while
        // "ab" passes whole and `cut` stays as it was.
        if (characters++ == limit) {
            cut = true;
            return text.substr(0, i);
        }
    }
    return text;
}

// Reads a number the way the entry format allows: leading blanks, an
// optional sign, digits of `base` (with an optional "0x" for base 16), and
// for the last field anything after a blank is ignored.
bool parse_number(std::string field, int base, bool stopAtBlank, long long& out) {
    std::size_t start = field.find_first_not_of(' ');
    if (start == std::string::npos)
        return field.empty() ? true : (out = 0, true);
    field.erase(0, start);
    // The size field "100 KB" is read as 100, whereas "1 2" in another field keeps its inner blank
    // and fails the end test below.
    if (stopAtBlank)
        field = field.substr(0, field.find(' '));
    else
        field.erase(field.find_last_not_of(' ') + 1);
    if (field.empty())
        return true;
    // strtoll sets errno on overflow but does not clear it, so an old ERANGE would refuse a good
    // number.
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(field.c_str(), &end, base);
    if (end == field.c_str() || *end != '\0' || errno == ERANGE)
        return false;
    out = value;
    return true;
}

}  // namespace

DriveEntry ParseDriveEntry(const std::string& text, std::vector<std::string>* problems) {
    std::vector<std::string> fields;
    std::size_t pos = 0;
    for (;;) {
        std::size_t comma = text.find(',', pos);
        // The fifth field takes the rest of the text, commas included: "100 KB, spare" stays one
        // field and is read as 100.
        if (comma == std::string::npos || fields.size() == 4) {
            fields.push_back(text.substr(pos));
            break;
        }
        fields.push_back(text.substr(pos, comma - pos));
        pos = comma + 1;
    }
    auto note = [&](const std::string& what) {
        if (problems)
            problems->push_back("\"" + text + "\": " + what);
    };

    DriveEntry entry;
    bool cut = false;
    entry.file = bounded(fields[0], kMaxNameCharacters, cut);
    if (cut)
        note("file name shortened to 259 characters");
    // bounded() only ever sets the flag, so it is reset between the two names.
    cut = false;
    if (fields.size() > 1)
        entry.description = bounded(fields[1], kMaxNameCharacters, cut);
    if (cut)
        note("description shortened to 259 characters");

    struct Numeric {
        const char* name;
        int base;
        long long min, max;
    };
    // Tags are hexadecimal with or without "0x", so "10" means 16, while type and size are
    // decimal.
    static const Numeric numerics[] = {{"type", 10, -128, 127},
                                       {"tag", 16, 0, 0xFF},
                                       {"size", 10, 0, std::numeric_limits<std::uint32_t>::max()}};
    for (std::size_t i = 0; i < 3 && i + 2 < fields.size(); ++i) {
        // An empty field leaves this zero, which passes the range test. The test runs before the
        // narrowing casts, so a type of 200 is noted instead of turning into -56.
        long long value = 0;
        if (!parse_number(fields[i + 2], numerics[i].base, i == 2, value) || value < numerics[i].min ||
            value > numerics[i].max) {
            note(std::string("unusable ") + numerics[i].name + " \"" + fields[i + 2] + "\"");
            continue;
        }
        if (i == 0)
            entry.type = static_cast<std::int8_t>(value);
        else if (i == 1)
            entry.tag = static_cast<std::uint8_t>(value);
        else
            entry.sizeKB = static_cast<std::uint32_t>(value);
    }
    return entry;
}

std::string DumpDriveEntries(const std::vector<DriveEntry>& entries, std::size_t count) {
    char line[700];
    std::snprintf(line, sizeof line, "gDriveArray[%d]\n\n", static_cast<int>(count));
    std::string out = line;
    // Both bounds are needed, as `count` comes from the caller and may exceed the entries present.
    for (std::size_t i = 0; i < count && i < entries.size(); ++i) {
        const DriveEntry& e = entries[i];
        const char* typeName;
        switch (e.type) {
        case kDriveData: typeName = "Data_t,       "; break;
        case kDriveSystem: typeName = "System_t,     "; break;
        case kDriveHiddenData: typeName = "HiddenData_t, "; break;
        case kDriveNonVolatile: typeName = "NonVolatile_t,"; break;
        case kDriveInvalid: typeName = "Invalid_t,    "; break;
        default: typeName = "Unknown_t,    "; break;
        }
        std::string size;
        // A stored size of 256 prints as "0x100 KB". With size zero, data drives and hidden drives
        // without a file show "0"; the others show "file_size".
        if (e.sizeKB) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "0x%X KB", e.sizeKB);
            size = buffer;
        } else if (e.type == kDriveData || (e.type == kDriveHiddenData && e.file.empty())) {
            size = "0";
        } else {
            size = "file_size";
        }
        out += "[0x";
        std::snprintf(line, sizeof line, "%02X", e.tag);
        out += line;
        out += "] ";
        out += typeName;
        // The names are appended to the string directly, so their length does not depend on the
        // fixed buffer.
        out += " \"" + e.description + "\", <" + e.file + ">, <" + size + ">\n";
    }
    return out;
}

}  // namespace hvx::updater
