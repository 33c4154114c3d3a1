/*
 * Overrides configuration values in a resource module from a text file, in two stages. The whole
 * file is first parsed into lists, and a bad line returns -1 before the module is touched; only
 * then are resources replaced. Numbers are stored as little-endian bytes and texts as UTF-16,
 * under the ids that CKvConfigInfo reads, so the file must be applied before its Load to affect
 * the fields and the drive table.
 */
#include "updater/app/kv_deployment.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace hvx::updater {

namespace {

constexpr std::uint32_t kDriveCountId = 300;
constexpr std::uint32_t kFirstDriveId = 301;
constexpr std::uint32_t kMaxDrives = 12;

// Each byte becomes one unit with a zero high byte, and a zero unit ends the text: "A" gives 41 00
// 00 00.
std::vector<std::uint8_t> Utf16(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    for (unsigned char c : text) {
        bytes.push_back(c);
        bytes.push_back(0);
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

std::vector<std::uint8_t> Le(std::uint32_t value, int width) {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < width; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return bytes;
}

// The quoted text after `rest`'s leading blanks; false when it is not one.
bool Quoted(std::istringstream& rest, std::string& out) {
    std::string tail;
    std::getline(rest >> std::ws, tail);
    // Only the outer quotes are removed, and quotes inside stay. A lone quote or anything after
    // the closing one, even a blank, is refused.
    if (tail.size() < 2 || tail.front() != '"' || tail.back() != '"')
        return false;
    out = tail.substr(1, tail.size() - 2);
    return true;
}

}  // namespace

int ApplyDeploymentFile(const std::filesystem::path& file, ResourceModule& module, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = file.string() + ": cannot be read";
        return -1;
    }
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> values;
    std::vector<std::string> drives;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // A line ending in CR LF would otherwise leave a CR after the closing quote, and Quoted
        // would refuse it.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::string first;
        if (!(words >> first) || first[0] == '#')
            continue;
        auto bad = [&](const std::string& why) {
            error = file.string() + ":" + std::to_string(number) + ": " + why;
            return -1;
        };
        if (first == "drive") {
            std::string entry;
            if (!Quoted(words, entry))
                return bad("a drive entry is a quoted \"file,description,type,tag,sizeKB\"");
            if (drives.size() == kMaxDrives)
                return bad("at most " + std::to_string(kMaxDrives) + " drive entries");
            drives.push_back(entry);
            continue;
        }
        char* end = nullptr;
        const unsigned long id = std::strtoul(first.c_str(), &end, 10);
        std::string kind;
        // Ids from 300 up are refused because the count and entries of the drive table live there
        // and are written from the "drive" lines.
        if (!end || *end || id == 0 || id >= kDriveCountId || !(words >> kind))
            return bad("expected \"ID u16|u32 NUMBER\", \"ID text \\\"...\\\"\" or \"drive \\\"...\\\"\"");
        if (kind == "text") {
            std::string text;
            if (!Quoted(words, text))
                return bad("a text value is quoted");
            values.push_back({std::uint32_t(id), Utf16(text)});
        } else if (kind == "u16" || kind == "u32") {
            std::string v;
            words >> v;
            char* vend = nullptr;
            // Base 0 takes "0x10" as 16 and "010" as octal 8. A "-1" wraps to the largest value,
            // so the limit test refuses it.
            const unsigned long long value = std::strtoull(v.c_str(), &vend, 0);
            const unsigned long long limit = kind == "u16" ? 0xFFFFull : 0xFFFFFFFFull;
            if (v.empty() || *vend || value > limit)
                return bad("\"" + v + "\" is not a " + kind + " number");
            values.push_back({std::uint32_t(id), Le(std::uint32_t(value), kind == "u16" ? 2 : 4)});
        } else {
            return bad("unknown value kind \"" + kind + "\"");
        }
    }
    for (auto& [id, bytes] : values) {
        // Removing first also settles repeated ids: the value from the last line replaces the
        // earlier one.
        module.Remove(kInfoResourceType, id, kLanguageInvariant);
        module.Add(kInfoResourceType, id, kLanguageInvariant, std::move(bytes));
    }
    if (!drives.empty()) {
        // All 12 slots are cleared, not just those refilled, so a shorter table leaves no old
        // entries among them. Without drive lines the existing table stays.
        for (std::uint32_t i = 0; i < kMaxDrives; ++i)
            module.Remove(kInfoResourceType, kFirstDriveId + i, kLanguageInvariant);
        module.Remove(kInfoResourceType, kDriveCountId, kLanguageInvariant);
        // Two bytes wide, as CKvConfigInfo::Load reads the count.
        module.Add(kInfoResourceType, kDriveCountId, kLanguageInvariant, Le(std::uint32_t(drives.size()), 2));
        for (std::size_t i = 0; i < drives.size(); ++i)
            module.Add(kInfoResourceType, kFirstDriveId + std::uint32_t(i), kLanguageInvariant, Utf16(drives[i]));
    }
    return static_cast<int>(values.size() + drives.size());
}

}  // namespace hvx::updater
