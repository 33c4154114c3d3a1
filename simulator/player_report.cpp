/*
 * Builds the text report on a player and copies whole drives between its media image and ordinary
 * files. A drive is a window of d.bytes at d.offset in the image, so positions are converted
 * between image and drive offsets throughout. The report and the export walk only the extents the
 * image stores, which keeps large, mostly empty drives cheap. Export and import pass the same
 * refusal check before they open anything, and both move data in chunks of bounded size.
 */
#include "simulator/player_report.h"

#include "simulator/player_modes.h"

#include "simulator/media_image.h"
#include "simulator/os/sim_file.h"
#include "simulator/partition_table.h"
#include "simulator/value_text.h"

#include <algorithm>
#include <fstream>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace hvx::sim {

namespace {

// Upper limit for one buffer, 1 MiB. sectors_with_data divides it by the sector size, so a sector
// must be no larger than this for its loop to advance.
constexpr std::size_t kChunk = 1 << 20;

// The digits argument is a minimum width, not a limit: 0x7 with 4 gives "0007", and a longer value
// is printed in full. A 64-bit value needs at most 16 digits, which fits the buffer.
std::string hex(std::uint64_t v, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(v));
    return text;
}

std::string version(const DriveVersion& v) { return hex(v.major, 4) + "." + hex(v.minor, 4) + "." + hex(v.revision, 4); }

const char* type_name(std::uint8_t type) {
    switch (type) {
    case kDataDrive:
        return "data";
    case kSystemDrive:
        return "system";
    case kHiddenDataDrive:
        return "hidden data";
    default:
        return "unknown";
    }
}

const char* media_name(std::uint8_t type) {
    const char* names[] = {"NAND", "MMC/SD", "HDD", "RAM", "iNAND"};
    return type < 5 ? names[type] : "unknown";
}

// Each byte is widened before the shift, since a byte promoted to int and shifted by 24 could
// reach the sign bit. The caller must provide four bytes from `at`.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

// Tests run from the most specific to the least. The fixed offsets used below reach well into the
// sector, so s must hold at least 512 bytes; describe_player pads its buffer for this.
std::string first_sector_kind(const std::vector<std::uint8_t>& s, std::uint64_t sectors) {
    if (std::all_of(s.begin(), s.end(), [](std::uint8_t b) { return b == 0; }))
        return "blank";
    if (std::all_of(s.begin(), s.end(), [](std::uint8_t b) { return b == 0xFF; }))
        return "all 0xFF";
    if (le32(s, 16) == 0x80071119 && le32(s, 20) == 0x19082879)
        return "Janus header (" + std::to_string(le32(s, 28)) + " sectors)";
    // Goes before the partition test because a FAT boot sector and an MBR end in the same 55 AA
    // mark. The text at byte 82 is where FAT32 keeps its type label.
    if (looks_like_fat_boot_sector(s))
        return std::string("FAT boot sector (") + (std::memcmp(&s[82], "FAT32", 5) == 0 ? "FAT32" : "FAT12/16") + ")";
    if (auto p = first_partition(s, sectors)) {
        std::uint8_t type = 0;
        // Walks the four 16-byte entries of the table and stops at the first non-zero type byte.
        // If entry 0 is empty and entry 1 has type 0x0B, the report says 0x0B.
        for (std::size_t e = 446; e < 510 && !type; e += 16)
            type = s[e + 4];  // the first used entry is the one the volume comes from
        return "MBR, first partition type 0x" + hex(type, 2) + " at sector " + std::to_string(p->first_sector);
    }
    return "data";
}

// Sectors of the drive holding any non-zero byte, read only where the image stores bytes.
std::uint64_t sectors_with_data(MediaImage& image, const PlayerDrive& d, std::uint32_t sector_bytes) {
    std::uint64_t count = 0;
    std::vector<std::uint8_t> chunk;
    for (auto [start, length] : image.stored_extents(d.offset, d.bytes)) {
        // Whole sectors only, measured from the drive's start.
        std::uint64_t first = (start - d.offset) / sector_bytes;
        // Rounds up so that a partly stored last sector is included. With 512-byte sectors, an
        // extent 700 bytes into the drive and 400 long gives first 1 and end (700 + 400 + 511) /
        // 512 = 3, so sectors 1 and 2 are read.
        std::uint64_t end = (start - d.offset + length + sector_bytes - 1) / sector_bytes;
        for (std::uint64_t at = first; at < end;) {
            std::uint64_t n = std::min<std::uint64_t>(end - at, kChunk / sector_bytes);
            chunk.resize(std::size_t(n * sector_bytes));
            // A read error ends the count early and returns what was found so far; the report has
            // no separate mark for it.
            if (!image.read(d.offset + at * sector_bytes, chunk).empty())
                return count;
            if (!all_zero(chunk))  // most of a large drive is never written
                for (std::uint64_t i = 0; i < n; ++i)
                    count += !all_zero(std::span(chunk.data() + i * sector_bytes, sector_bytes));
            at += n;
        }
    }
    return count;
}

}  // namespace

std::string describe_player(VirtualPlayer& player, const PlayerState& s) {
    std::ostringstream out;
    // The state file lies in the player's backing folder, which is what describe_player_mode
    // expects.
    out << describe_player_mode(player.state_file().parent_path())
        << "protocol:    " << int(s.protocol_major) << "." << int(s.protocol_minor)
        << (s.protocol_major < 3 ? " (limited)" : "") << "\n"
        << "chip id:     " << hex(s.chip_id, 4) << "\n"
        << "ROM rev:     0x" << hex(s.rom_revision, 0) << "\n"
        << "serial:      " << to_hex(s.serial) << "\n"
        << "RAM:         external " << s.external_ram_mb << " MB, virtual " << s.virtual_ram_mb << " MB\n"
        << "media:       " << media_name(s.media_type) << ", " << format_size(s.media_bytes) << ", "
        << s.sector_bytes << "-byte sectors, " << (s.media_initialized ? "initialised" : "not initialised") << "\n";
    // Types 0 and 4 are the NAND and iNAND entries of media_name; the chip details are printed
    // only for these.
    if (s.media_type == 0 || s.media_type == 4)
        out << "NAND:        maker 0x" << hex(s.nand_maker, 2) << ", id "
            << to_hex(std::vector<std::uint8_t>(s.nand_id.begin(), s.nand_id.end())) << ", "
            << s.nand_chip_selects << " chip select(s), page " << s.nand_page_bytes << "\n";
    out << "janus:       " << (s.janus_initialized ? "initialised" : "not initialised") << "\n"
        << "data stores: ";
    if (s.data_stores.empty())
        out << "none initialised";
    for (auto store : s.data_stores)
        out << int(store) << " ";
    out << "\n";
    if (!s.last_reset.empty())
        out << "last reset:  " << s.last_reset << "\n";
    out << "allocation:  " << s.drives.size() << (s.drives.size() == 1 ? " drive" : " drives")
        << (s.drives.empty() ? " (erased media)" : "") << "\n";
    MediaImage image(player.image_file());
    const PlayerDrive* data = first_data_drive(s);
    for (std::size_t i = 0; i < s.drives.size(); ++i) {
        const auto& d = s.drives[i];
        const std::uint64_t sectors = d.bytes / s.sector_bytes;
        // Never smaller than 512 bytes, even for smaller sectors, because first_sector_kind reads
        // at fixed offsets. Only sector_bytes of it are filled from the image.
        std::vector<std::uint8_t> first(std::max<std::uint32_t>(s.sector_bytes, 512), 0);
        // The result is dropped on purpose of the cast: a failed read does not stop the report. A
        // drive smaller than one sector is not read and shows "none".
        if (sectors)
            (void)image.read(d.offset, std::span(first.data(), s.sector_bytes));
        out << "drive " << i << ":" << std::string(i < 10 ? 5 : 4, ' ') << type_name(d.type) << ", tag 0x"
            << hex(d.tag, 2) << ", " << format_size(d.bytes) << " (" << sectors << " sectors), image offset "
            << d.offset << "\n"
            << "             versions: product " << version(d.product) << ", component " << version(d.component)
            << "\n"
            << "             contents: " << sectors_with_data(image, d, s.sector_bytes) << " of " << sectors
            << " sectors hold data; sector 0: " << (sectors ? first_sector_kind(first, sectors) : "none") << "\n";
        // Compares addresses, so d must stay a reference into s.drives; a copy would never match.
        // The volume line appears under the first data drive alone, and nowhere if there is none.
        if (&d == data) {
            // The last sector is inclusive: a volume starting at 63 with 1000 sectors is shown as
            // 63 to 1062.
            if (auto v = player.volume_extent())
                out << "             volume: first partition, sectors " << v->first_sector << " to "
                    << v->first_sector + v->sectors - 1 << "\n";
            else
                out << "             volume: the whole drive (no partition table)\n";
        }
    }
    return out.str();
}

// Why drive `number` cannot be copied to or from `file` (`what` says how the
// player's own files would be used), or an empty string.
static std::string drive_copy_refusal(const VirtualPlayer& player, const PlayerState& s, std::size_t number,
                                      const std::filesystem::path& file, const char* what) {
    // Checked first because the callers index s.drives with this number as soon as the refusal
    // comes back empty.
    if (number >= s.drives.size())
        return "the player has no drive " + std::to_string(number) + " (" + std::to_string(s.drives.size()) +
               " allocated)";
    std::error_code ec;
    // Compares the files themselves rather than their paths, so a link or another spelling of the
    // same path is caught too. The exists test comes first because an export target usually does
    // not exist yet, and equivalent reports an error for a missing file.
    for (const auto& own : {player.image_file(), player.state_file()})
        if (std::filesystem::exists(file, ec) && std::filesystem::equivalent(file, own, ec))
            return std::string("refusing to ") + what + " the player's own " + own.filename().string();
    return "";
}

std::string export_drive(const VirtualPlayer& player, const PlayerState& s, std::size_t number,
                         const std::filesystem::path& file) {
    if (auto refusal = drive_copy_refusal(player, s, number, file, "write over"); !refusal.empty())
        return refusal;
    std::error_code ec;
    const PlayerDrive& d = s.drives[number];
    MediaImage image(player.image_file());
    os::SimFile out;
    std::string err = out.open(file, os::SimFile::Mode::Replace);
    if (!err.empty())
        return err;
    // Gives the file its full length up front, which lets the loop skip unstored ranges and chunks
    // of zeros and still produce a file as large as the drive.
    err = out.set_size(d.bytes);
    std::vector<std::uint8_t> chunk;
    // If set_size failed, the list is empty, so control falls through to the common close and
    // remove below.
    for (auto [start, length] : err.empty() ? image.stored_extents(d.offset, d.bytes)
                                            : std::vector<std::pair<std::uint64_t, std::uint64_t>>{}) {
        for (std::uint64_t done = 0; done < length && err.empty();) {
            std::size_t n = std::size_t(std::min<std::uint64_t>(length - done, kChunk));
            chunk.resize(n);
            err = image.read(start + done, chunk);
            // Converts an image position to a file position: with the drive at 1048576 and an
            // extent at 1052672, the first chunk goes to file offset 4096.
            const std::uint64_t at = start + done - d.offset;
            if (err.empty() && !all_zero(chunk))
                err = out.write_at(at, chunk);
            done += n;
        }
        if (!err.empty())
            break;
    }
    // The close runs whether or not an error came before, since it stands in the initialiser; its
    // own error is kept only when there is no earlier one. It must come before the removal, as
    // some platforms refuse to delete an open file.
    if (auto closed = out.close(); err.empty())
        err = closed;
    if (!err.empty())
        std::filesystem::remove(file, ec);
    return err;
}

std::string import_drive(const VirtualPlayer& player, const PlayerState& s, std::size_t number,
                         const std::filesystem::path& file) {
    if (auto refusal = drive_copy_refusal(player, s, number, file, "read"); !refusal.empty())
        return refusal;
    std::error_code ec;
    const PlayerDrive& d = s.drives[number];
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec)
        return "cannot read " + file.string() + ": " + ec.message();
    // Checked before the first write, so an oversized file leaves the drive untouched and no write
    // can run past the drive into its neighbour.
    if (size > d.bytes)
        return file.string() + " holds " + std::to_string(size) + " bytes, drive " + std::to_string(number) +
               " only " + std::to_string(d.bytes);
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return "cannot open " + file.string();
    MediaImage image(player.image_file());
    std::vector<std::uint8_t> chunk;
    // Chunks go straight into the image, so an error part way leaves the earlier ones written. An
    // empty file skips the loop and counts as success.
    for (std::uint64_t done = 0; done < size;) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(size - done, kChunk));
        chunk.resize(n);
        in.read(reinterpret_cast<char*>(chunk.data()), std::streamsize(n));
        // Fewer bytes than asked means the file ended or failed before the size measured above;
        // the short chunk is not written.
        if (std::size_t(in.gcount()) != n)
            return "cannot read " + file.string() + " completely";
        if (auto err = image.write(d.offset + done, chunk); !err.empty())
            return err;
        done += n;
    }
    return "";
}

}  // namespace hvx::sim
