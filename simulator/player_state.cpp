/*
 * Turns a virtual player's state into key=value text and back, and refuses text that describes an
 * impossible player. Loading splits the file into lines and hands each pair to set_player_value,
 * which judges one value at a time and passes drive keys on to set_drive_value. Rules that span
 * several keys wait until every line is in, then check_layout applies them. Saving goes the other
 * way, through to_text and an atomic write. A key needs both a branch in set_player_value and a
 * line in to_text: without the branch a saved file is refused, without the line the value is lost
 * at the next save.
 */
#include "simulator/player_state.h"

#include "simulator/atomic_file.h"
#include "simulator/key_value_text.h"
#include "simulator/value_text.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace hvx::sim {

namespace {

std::optional<bool> parse_flag(const std::string& value) {
    if (value == "0")
        return false;
    if (value == "1")
        return true;
    return std::nullopt;
}

// The digit count is a minimum width, so a larger value is printed in full rather than cut. The
// buffer holds the 16 digits of the widest 64-bit value and its terminator.
std::string hex_word(std::uint64_t value, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

std::string version_text(const DriveVersion& v) {
    return hex_word(v.major, 4) + "." + hex_word(v.minor, 4) + "." + hex_word(v.revision, 4);
}

// Reads back what version_text writes: "0001.0002.0003" gives 1, 2, 3. The parts are collected
// first, so a text with two or four of them is refused instead of being partly used.
std::optional<DriveVersion> parse_version(const std::string& value) {
    std::vector<std::uint16_t> parts;
    std::stringstream in(value);
    std::string part;
    while (std::getline(in, part, '.')) {
        auto n = parse_hex_number(part, 0xFFFF);
        if (!n)
            return std::nullopt;
        parts.push_back(std::uint16_t(*n));
    }
    if (parts.size() != 3)
        return std::nullopt;
    return DriveVersion{parts[0], parts[1], parts[2]};
}

// "drive7" -> 7, "drive7_product" -> 7 with suffix "_product".
std::optional<std::size_t> drive_key(const std::string& key, std::string& suffix) {
    if (!key.starts_with("drive"))
        return std::nullopt;
    std::size_t end = 5;
    while (end < key.size() && std::isdigit(static_cast<unsigned char>(key[end])))
        ++end;
    // At least one and at most two digits, which also keeps stoul from throwing. "drive123" is
    // therefore no drive key at all and ends up as an unknown key, while "drive25" passes here and
    // is refused by the range check in set_drive_value.
    if (end == 5 || end - 5 > 2)
        return std::nullopt;
    suffix = key.substr(end);
    return std::stoul(key.substr(5, end - 5));
}

// Handles the three kinds of drive line: an empty suffix is the allocation entry itself, the other
// two are its versions. They may come in any order, because whichever comes first creates the
// entry.
std::string set_drive_value(PlayerState& s, std::size_t number, const std::string& suffix, const std::string& value) {
    if (number >= kMaxPlayerDrives)
        return "drive numbers go from 0 to " + std::to_string(kMaxPlayerDrives - 1);
    // Growing fills the gap with default drives: drive3 on an empty table makes four entries.
    // parse_player_state later insists that each of them got a line of its own.
    if (s.drives.size() <= number)
        s.drives.resize(number + 1);
    PlayerDrive& d = s.drives[number];
    if (suffix == "_product" || suffix == "_component") {
        auto v = parse_version(value);
        if (!v)
            return "a drive version is MAJOR.MINOR.REVISION in hex, e.g. 0001.0002.0003";
        (suffix == "_product" ? d.product : d.component) = *v;
        return {};
    }
    if (!suffix.empty())
        return "unknown key 'drive" + std::to_string(number) + suffix + "'";
    std::istringstream in(value);
    std::string type, tag, bytes, offset, extra;
    // The read of a fifth word must fail, otherwise trailing text after the offset would be
    // silently ignored.
    if (!(in >> type >> tag >> bytes >> offset) || (in >> extra))
        return "a drive is \"TYPE TAG BYTES OFFSET\" (tag in hex)";
    auto t = parse_integer(type, 0, 255);
    auto g = parse_hex_number(tag, 0xFF);
    auto b = parse_size(bytes);
    auto o = parse_size(offset);
    // All four fields are parsed before the first is stored, so a bad one never leaves a
    // half-changed entry.
    if (!t || !g || !b || !o)
        return "a drive is \"TYPE TAG BYTES OFFSET\" (tag in hex)";
    d.type = std::uint8_t(*t);
    d.tag = std::uint8_t(*g);
    d.bytes = *b;
    d.offset = *o;
    return {};
}

}  // namespace

std::string set_player_value(PlayerState& s, const std::string& key, const std::string& value) {
    std::string suffix;
    // Drive keys carry a number in their name and cannot be compared with fixed strings, so they
    // are split off before the chain below.
    if (auto number = drive_key(key, suffix))
        return set_drive_value(s, *number, suffix, value);
    if (key == "protocol") {
        auto dot = value.find('.');
        auto major = parse_integer(value.substr(0, dot), 2, 7);
        // Without a dot the minor version is 0: "4" means 4.0, and "4.2" gives 4 and 2.
        auto minor = dot == std::string::npos ? std::optional<std::int64_t>(0) : parse_integer(value.substr(dot + 1), 0, 255);
        if (!major || !minor)
            return "protocol is MAJOR[.MINOR]: major 2 (limited firmware) or 3 to 7, minor 0 to 255";
        s.protocol_major = std::uint8_t(*major);
        s.protocol_minor = std::uint8_t(*minor);
    } else if (key == "chip_id" || key == "rom_revision") {
        auto n = parse_hex_number(value, 0xFFFF);
        if (!n)
            return key + " is a 16-bit hexadecimal number";
        (key == "chip_id" ? s.chip_id : s.rom_revision) = std::uint16_t(*n);
    } else if (key == "serial") {
        auto bytes = parse_hex(value);
        // The limit of 255 comes from the serial number command, which reports the length in a
        // single byte.
        if (!bytes || bytes->size() > 255)
            return "serial is up to 255 bytes as hex pairs";
        s.serial = *bytes;
    } else if (key == "external_ram_mb" || key == "virtual_ram_mb" || key == "nand_chip_selects" ||
               key == "nand_page_size") {
        auto n = parse_integer(value, 0, 0xFFFFFFFFll);
        if (!n)
            return key + " is a whole number from 0 to 4294967295";
        auto v = std::uint32_t(*n);
        if (key == "external_ram_mb")
            s.external_ram_mb = v;
        else if (key == "virtual_ram_mb")
            s.virtual_ram_mb = v;
        else if (key == "nand_chip_selects")
            s.nand_chip_selects = v;
        else
            s.nand_page_bytes = v;
    } else if (key == "media_type") {
        auto n = parse_integer(value, 0, 255);
        if (!n)
            return "media_type is 0 (NAND), 1 (MMC/SD), 2 (HDD), 3 (RAM), 4 (iNAND) or another byte";
        s.media_type = std::uint8_t(*n);
    } else if (key == "media_size") {
        auto n = parse_size(value);
        if (!n || *n == 0)
            return "media_size is a byte count such as 1073741824, 512M or 32G";
        s.media_bytes = *n;
    } else if (key == "sector_size") {
        auto n = parse_integer(value, 512, 65536);
        // A power of two has one bit set, so clearing its lowest bit leaves zero: 2048 & 2047 is
        // 0, but 3072 & 3071 is 2048 and is refused. The lower limit of 512 also keeps the
        // divisions by sector_bytes elsewhere from dividing by zero.
        if (!n || (*n & (*n - 1)) != 0)
            return "sector_size is a power of two from 512 to 65536 (512 or 2048 as a rule)";
        s.sector_bytes = std::uint32_t(*n);
    } else if (key == "media_initialized" || key == "janus_initialized") {
        auto f = parse_flag(value);
        if (!f)
            return key + " is 0 or 1";
        (key == "media_initialized" ? s.media_initialized : s.janus_initialized) = *f;
    } else if (key == "nand_maker") {
        auto n = parse_hex_number(value, 0xFF);
        if (!n)
            return "nand_maker is one hexadecimal byte";
        s.nand_maker = std::uint8_t(*n);
    } else if (key == "nand_id") {
        auto bytes = parse_hex(value);
        if (!bytes || bytes->size() != s.nand_id.size())
            return "nand_id is 8 bytes as hex pairs";
        std::copy(bytes->begin(), bytes->end(), s.nand_id.begin());
    } else if (key == "data_stores") {
        // Collected aside so that one bad number leaves the stored set alone. Repeated numbers
        // collapse into one, and an empty value empties the set.
        std::set<std::uint8_t> stores;
        std::istringstream in(value);
        std::string item;
        while (in >> item) {
            auto n = parse_integer(item, 0, 255);
            if (!n)
                return "data_stores is a list of store numbers (0 to 255)";
            stores.insert(std::uint8_t(*n));
        }
        s.data_stores = stores;
    } else if (key == "last_reset") {
        if (value != "" && value != "chip" && value != "recovery" && value != "updater")
            return "last_reset is empty, chip, recovery or updater";
        s.last_reset = value;
    } else {
        return "unknown key '" + key + "'";
    }
    return {};
}

// Needs sizes from several keys at once, so it can only run on a complete state. The first problem
// found is the one reported.
std::string check_layout(const PlayerState& s) {
    if (s.media_bytes % s.sector_bytes != 0)
        return "media_size is not a whole number of " + std::to_string(s.sector_bytes) + "-byte sectors";
    std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
    for (std::size_t i = 0; i < s.drives.size(); ++i) {
        const auto& d = s.drives[i];
        std::string name = "drive" + std::to_string(i);
        if (d.bytes == 0)
            return name + " has no sectors";
        if (d.bytes % s.sector_bytes != 0 || d.offset % s.sector_bytes != 0)
            return name + " does not start and end on a sector boundary";
        // Compared by subtraction because offset + bytes could wrap around in 64 bits and look
        // small. The offset test must come first, or the subtraction itself would wrap.
        if (d.offset > s.media_bytes || d.bytes > s.media_bytes - d.offset)
            return name + " reaches past the end of the media";
        spans.emplace_back(d.offset, d.offset + d.bytes);
    }
    // Once sorted by start, comparing neighbours is enough to find an overlap. Spans are half
    // open, so drives at 0-512 and 512-1024 touch without sharing a sector.
    std::sort(spans.begin(), spans.end());
    for (std::size_t i = 1; i < spans.size(); ++i)
        if (spans[i].first < spans[i - 1].second)
            return "two drives share media sectors";
    return {};
}

// Byte-sized fields go through int(), since a stream would print a uint8_t as a character. Tags,
// versions and chip numbers are written in hex and the rest in decimal, matching how
// set_player_value parses each key.
std::string PlayerState::to_text() const {
    std::ostringstream out;
    out << "# virtual player state; rewritten after every command that changes it\n"
        << "# driveN=TYPE TAG BYTES OFFSET (type 0 data, 1 system, 2 hidden data; tag in hex;\n"
        << "# OFFSET = where the drive starts in " << kMediaImageFile << ")\n"
        << "protocol=" << int(protocol_major) << "." << int(protocol_minor) << "\n"
        << "chip_id=" << hex_word(chip_id, 4) << "\n"
        << "rom_revision=" << hex_word(rom_revision, 4) << "\n"
        << "serial=" << to_hex(serial) << "\n"
        << "external_ram_mb=" << external_ram_mb << "\n"
        << "virtual_ram_mb=" << virtual_ram_mb << "\n"
        << "media_type=" << int(media_type) << "\n"
        << "media_size=" << media_bytes << "\n"
        << "sector_size=" << sector_bytes << "\n"
        << "media_initialized=" << int(media_initialized) << "\n"
        << "nand_chip_selects=" << nand_chip_selects << "\n"
        << "nand_maker=" << hex_word(nand_maker, 2) << "\n"
        << "nand_id=" << to_hex(std::vector<std::uint8_t>(nand_id.begin(), nand_id.end())) << "\n"
        << "nand_page_size=" << nand_page_bytes << "\n"
        << "janus_initialized=" << int(janus_initialized) << "\n"
        << "data_stores=";
    bool first = true;
    for (auto store : data_stores) {
        out << (first ? "" : " ") << int(store);
        first = false;
    }
    out << "\n"
        << "last_reset=" << last_reset << "\n";
    for (std::size_t i = 0; i < drives.size(); ++i) {
        const auto& d = drives[i];
        out << "drive" << i << "=" << int(d.type) << " " << hex_word(d.tag, 2) << " " << d.bytes << " " << d.offset
            << "\n"
            << "drive" << i << "_product=" << version_text(d.product) << "\n"
            << "drive" << i << "_component=" << version_text(d.component) << "\n";
    }
    return out.str();
}

// Works on a fresh PlayerState and assigns it to out only at the end, so on an error the caller's
// state is unchanged.
std::optional<PlayerStateError> parse_player_state(const std::string& text, PlayerState& out) {
    std::vector<KeyValueLine> lines;
    if (auto bad = parse_key_value_lines(text, lines))
        return PlayerStateError{bad->line, bad->message};
    std::set<std::string> seen;
    PlayerState s;
    std::vector<bool> listed(kMaxPlayerDrives, false);
    for (const auto& l : lines) {
        if (!seen.insert(l.key).second)
            return PlayerStateError{l.number, "'" + l.key + "' is given twice"};
        if (auto err = set_player_value(s, l.key, l.value); !err.empty())
            return PlayerStateError{l.number, err};
        std::string suffix;
        // Only the plain driveN line counts as listing a drive. The index is within bounds because
        // set_player_value has already refused numbers of 20 and above.
        if (auto n = drive_key(l.key, suffix); n && suffix.empty())
            listed[*n] = true;
    }
    // Catches numbering gaps and drives known only by a version line. It runs before check_layout,
    // which would otherwise report such an entry merely as having no sectors.
    for (std::size_t i = 0; i < s.drives.size(); ++i)
        if (!listed[i])
            return PlayerStateError{0, "drive" + std::to_string(i) + " has no drive" + std::to_string(i) + "= line"};
    if (auto err = check_layout(s); !err.empty())
        return PlayerStateError{0, err};
    out = s;
    return std::nullopt;
}

std::optional<PlayerState> load_player_state(const std::filesystem::path& file, std::string* error) {
    auto text = read_text_file(file, error);
    if (!text)
        return std::nullopt;
    PlayerState s;
    if (auto bad = parse_player_state(*text, s)) {
        if (error)
            *error = located_error(file, bad->line, bad->message);
        return std::nullopt;
    }
    return s;
}

std::string save_player_state(const std::filesystem::path& file, const PlayerState& state) {
    return write_atomically(file, state.to_text());
}

// The same name gives the same 16 bytes each time, so a player keeps its serial number without
// storing it first.
std::vector<std::uint8_t> serial_from_name(const std::string& name) {
    // FNV-1a, spread over 16 bytes; stable across runs and machines.
    std::uint64_t h = 0xcbf29ce484222325ull;
    std::vector<std::uint8_t> serial;
    for (int round = 0; round < 2; ++round) {
        // The hash is not reset between rounds: the second continues from the first and ends in
        // '1' instead of '0', giving eight different bytes. The unsigned cast below keeps
        // non-ASCII names independent of whether char is signed.
        for (char c : name + char('0' + round)) {
            h ^= std::uint8_t(c);
            h *= 0x100000001b3ull;
        }
        // Most significant byte first, so the result does not depend on the machine's byte order.
        for (int i = 7; i >= 0; --i)
            serial.push_back(std::uint8_t(h >> (8 * i)));
    }
    return serial;
}

}  // namespace hvx::sim
