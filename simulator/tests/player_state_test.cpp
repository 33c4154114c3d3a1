/*
 * Checks the parsers and formatters for player states, sizes, hex numbers and partition tables on
 * values in memory, with no device or folder involved. Most checks run through tables that pair an
 * input with the wanted result, and each failure names its case. EXPECT lets the remaining cases
 * run, while ASSERT guards the places where the next lines use a result that must exist.
 */
#include "simulator/partition_table.h"
#include "simulator/player_state.h"
#include "simulator/value_text.h"

#include <gtest/gtest.h>

namespace hvx::sim {
namespace {

TEST(PlayerStateText, RoundTripsEveryField) {
    PlayerState s;
    s.protocol_major = 6;
    s.protocol_minor = 1;
    s.chip_id = 0x6300;
    s.rom_revision = 0xA3;
    s.serial = {0xde, 0xad};
    s.media_type = 4;
    s.media_bytes = 8ull << 30;
    // The drive sizes and offsets below must be whole multiples of this.
    s.sector_bytes = 2048;
    s.media_initialized = false;
    s.nand_id = {1, 2, 3, 4, 5, 6, 7, 8};
    s.janus_initialized = true;
    s.data_stores = {0, 3};
    s.last_reset = "updater";
    // The third number is the drive's size and the fourth its start, both in bytes. The first
    // drive covers 0 to 4095, two sectors, and the second runs from 4096 to exactly the end of the
    // 8 GiB media: a layout without gap or overlap that just fits.
    s.drives = {{1, 0x50, 4096, 0, {1, 2, 3}, {0x10, 0x20, 0xFFFF}}, {0, 0x0A, (8ull << 30) - 4096, 4096, {}, {}}};
    PlayerState back;
    auto error = parse_player_state(s.to_text(), back);
    ASSERT_FALSE(error) << error->message;
    // Compares whole states, so a new field needs a value other than its default above, or losing
    // it in the text would go unnoticed.
    EXPECT_EQ(back, s);
}

TEST(PlayerStateText, RejectsBadValuesAndLayouts) {
    // The number is the line the error must name, counted from 1 with comment lines included. 0
    // stands for a layout that fails as a whole, where no single line is to blame. A repeated key
    // is reported at its second use.
    const std::pair<const char*, int> bad[] = {
        {"protocol=four", 1},
        {"protocol=8.0", 1},
        {"protocol=1", 1},
        {"chip_id=10000", 1},
        {"sector_size=1000", 1},
        {"media_size=0", 1},
        {"# c\ndrive0=1 50 1024", 2},
        {"drive0=1 50 1024 0\ndrive0_product=1.2", 2},
        {"drive20=1 50 512 0", 1},
        {"media_initialized=2", 1},
        {"last_reset=warm", 1},
        {"nand_id=00 01", 1},
        {"chip_id=1\nchip_id=2", 2},
        {"volume=3", 1},
        // Layouts are checked as a whole.
        {"drive0=1 50 1024 0\ndrive1=0 0A 1024 512", 0},                 // overlap
        {"media_size=1M\ndrive0=0 0A 1048576 512", 0},                   // past the end
        {"drive0=1 50 1000 0", 0},                                      // not whole sectors
        {"drive0=1 50 0 0", 0},                                         // no sectors
        {"drive1=1 50 512 0", 0},                                       // drive0 missing
        {"drive0_product=0001.0000.0000", 0},                           // version of no drive
    };
    for (auto [text, line] : bad) {
        PlayerState s;
        auto error = parse_player_state(text, s);
        ASSERT_TRUE(error) << text;
        EXPECT_EQ(error->line, line) << text << ": " << error->message;
    }
}

TEST(ValueText, SizesAndHexNumbers) {
    // Units are powers of 1024 in either letter case, with "B" or "iB" allowed after them. The
    // last entry is a well-formed number whose product does not fit in 64 bits, and must be
    // refused instead of wrapping.
    const std::pair<const char*, std::optional<std::uint64_t>> sizes[] = {
        {"512", 512},        {"1K", 1024},           {"1G", 1ull << 30}, {"32GiB", 32ull << 30},
        {"3m", 3ull << 20},  {"2TB", 2ull << 40},    {"", std::nullopt}, {"G", std::nullopt},
        {"1X", std::nullopt}, {"1Gx", std::nullopt}, {"99999999999T", std::nullopt},
    };
    for (auto [text, want] : sizes)
        EXPECT_EQ(parse_size(text), want) << text;
    // The second argument is the largest value allowed, and the "0x" is optional. "10000" is hex
    // for 65536, one more than 0xFFFF.
    EXPECT_EQ(parse_hex_number("0x2A7B", 0xFFFF), 0x2A7Bu);
    EXPECT_EQ(parse_hex_number("a010", 0xFFFF), 0xA010u);
    EXPECT_FALSE(parse_hex_number("10000", 0xFFFF));
    EXPECT_FALSE(parse_hex_number("0x", 0xFFFF));
    EXPECT_EQ(format_size(32ull << 30), "32 GiB");
    // The unit is the largest that divides the size evenly: 1536 KiB would be 1.5 MiB, so it stays
    // in KiB, and 1000 falls back to bytes.
    EXPECT_EQ(format_size(1536 * 1024), "1536 KiB");
    EXPECT_EQ(format_size(1000), "1000 bytes");
}

// Sector 0 variants and the volume a host would find.
TEST(PartitionTable, FirstPartitionOrNone) {
    // Builds a sector with one table entry and a valid signature. The four 16-byte entries start
    // at byte 446, so `entry` may be 0 to 3; first sector and count are little-endian.
    auto mbr = [](std::uint8_t boot, std::uint8_t type, std::uint32_t first, std::uint32_t count, int entry = 0) {
        std::vector<std::uint8_t> s(512, 0);
        std::size_t e = 446 + 16 * std::size_t(entry);
        s[e] = boot;
        s[e + 4] = type;
        for (int i = 0; i < 4; ++i) {
            s[e + 8 + i] = std::uint8_t(first >> (8 * i));
            s[e + 12 + i] = std::uint8_t(count >> (8 * i));
        }
        s[510] = 0x55;
        s[511] = 0xAA;
        return s;
    };
    // Has a valid signature and the "FAT" name where a FAT32 boot sector keeps it, but no used
    // entry, so the signature alone must not pass for a table.
    auto fat_boot = mbr(0, 0, 0, 0);
    fat_boot[0] = 0xEB;
    fat_boot[82] = 'F', fat_boot[83] = 'A', fat_boot[84] = 'T';
    // Differs from a good table only in its signature: sectors 2048 to 3047 fit on the disk, so
    // nothing else can cause the refusal.
    auto unsigned_table = mbr(0, 0x0C, 2048, 1000);
    unsigned_table[511] = 0;
    auto junk_boot = mbr(0x12, 0x0C, 2048, 1000);

    struct Case {
        const char* what;
        std::vector<std::uint8_t> sector;
        std::optional<std::pair<std::uint64_t, std::uint64_t>> extent;
    };
    // In sectors. The first case ends exactly here (2048 + 97952 = 100000) and is accepted; 2048 +
    // 99000 = 101048 is past the end.
    const std::uint64_t disk = 100000;
    const Case cases[] = {
        {"FAT32 partition at 2048", mbr(0x80, 0x0C, 2048, 97952), {{2048, 97952}}},
        {"first used entry is the second", mbr(0, 0x06, 63, 5000, 1), {{63, 5000}}},
        {"blank sector", std::vector<std::uint8_t>(512, 0), std::nullopt},
        {"no signature", unsigned_table, std::nullopt},
        {"FAT boot sector without a table", fat_boot, std::nullopt},
        {"boot indicator not 0 or 0x80", junk_boot, std::nullopt},
        {"partition past the disk", mbr(0, 0x0C, 2048, 99000), std::nullopt},
        {"partition at sector 0", mbr(0, 0x0C, 0, 100), std::nullopt},
        {"only empty entries", mbr(0, 0, 2048, 100), std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = first_partition(c.sector, disk);
        // Once both agree on having a value, checking `got` is enough to read `extent` as well.
        ASSERT_EQ(got.has_value(), c.extent.has_value()) << c.what;
        if (got) {
            EXPECT_EQ(got->first_sector, c.extent->first) << c.what;
            EXPECT_EQ(got->sectors, c.extent->second) << c.what;
        }
    }
}

}  // namespace
}  // namespace hvx::sim
