// The virtual player's answers, command bytes in and answer bytes out.

#include "simulator/os/sim_file.h"
#include "simulator/player_allocation.h"
#include "simulator/tests/player_rig.h"

#include <filesystem>

namespace hvx::sim {
namespace {

constexpr std::uint64_t MiB = 1ull << 20;

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// A player with 64 MiB of media, of which the factory layout leaves 50 MiB to the data drive; the
// tests below count on that figure. The chip id, ROM revision, serial and external_ram_mb have
// differing bytes, 0x01020304 for one, so an answer with swapped or shifted bytes is noticed.
SimFolder::CreateOptions small_player(std::uint8_t protocol_major = 4, std::uint32_t sector_bytes = 512) {
    SimFolder::CreateOptions o;
    o.description = player_description(false);
    PlayerState s;
    s.media_bytes = 64 * MiB;
    s.sector_bytes = sector_bytes;
    s.protocol_major = protocol_major;
    s.protocol_minor = 1;
    s.chip_id = 0x6420;
    s.rom_revision = 0x00A3;
    s.serial = {0x12, 0x34, 0x56};
    s.external_ram_mb = 0x01020304;
    s.virtual_ram_mb = 64;
    o.player = s;
    return o;
}

TEST(PlayerIdentity, InquiryInBothModes) {
    struct Case {
        bool updater;
        std::string vendor, product;
    };
    // Vendor and product are fixed fields of 8 and 16 bytes padded with blanks, so the expected
    // texts carry the blanks.
    for (const auto& c : {Case{false, "Orvane  ", "SDK Device      "}, Case{true, "_Generic", "MSC Recovery    "}}) {
        testing::temp_folder dir;
        SimFolder bus(dir.path());
        SimFolder::CreateOptions o;
        o.description = player_description(c.updater);
        ASSERT_EQ(bus.create("p", o), "");
        auto d = bus.find("p")->description;
        VirtualPlayer player(d, bus.device_folder("p"));
        EXPECT_EQ(player.updater_mode(), c.updater);
        auto r = player.execute({0x12, 0, 0, 0, 0x60, 0}, {}, 96);
        ASSERT_EQ(r.status, 0);
        ASSERT_EQ(r.data.size(), 96u);
        EXPECT_EQ(r.data[0] & 0x1F, 0) << "direct-access device";
        EXPECT_EQ(std::vector<std::uint8_t>(r.data.begin() + 8, r.data.begin() + 16), bytes_of(c.vendor));
        EXPECT_EQ(std::vector<std::uint8_t>(r.data.begin() + 16, r.data.begin() + 32), bytes_of(c.product));
        EXPECT_EQ(player.execute({0x12, 0, 0, 0, 36, 0}, {}, 96).data.size(), 36u) << "cut to the allocation length";
        EXPECT_EQ(d.extra.at("usb_vid"), "2A7B");
    }
}

// Adds nothing to PlayerRig; GoogleTest names a suite after its fixture class, so this gives the
// tests below their name.
class PlayerCommands : public PlayerRig {};

TEST_F(PlayerCommands, VendorReadAnswers) {
    make(small_player(5));
    // Gives drive 4 version 1.2.3 of kind 8, as three 16-bit numbers with the high byte first. It
    // is read back after the table, where kind 7 must still hold 1.0.0, so the two kinds are
    // stored apart.
    ASSERT_EQ(run(vendor_cdb(0xC1, 0x20, {4, 8, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03})).status, 0);
    struct Case {
        std::vector<std::uint8_t> cdb;
        std::vector<std::uint8_t> answer;
    };
    // Chip and ROM revisions, media bytes and sector counts come high byte first, the property
    // words low byte first: 0x01020304 is answered as 04 03 02 01. The 64 MiB of media are
    // 0x04000000 bytes, and the data drive's 50 MiB make 102400 sectors of 512 bytes, which is
    // 0x19000.
    const Case cases[] = {
        {vendor_cdb(0xC0, 0x00), {5, 1}},                                        // protocol version
        {vendor_cdb(0xC0, 0x30), {0x64, 0x20}},                                  // chip major revision
        {vendor_cdb(0xC0, 0x37), {0x00, 0xA3}},                                  // ROM revision
        {vendor_cdb(0xC0, 0x32, {0}), {3, 0}},                                   // serial length, high byte
        {vendor_cdb(0xC0, 0x32, {1}), {0x12, 0x34, 0x56}},                       // serial bytes
        {vendor_cdb(0xC0, 0x45, {0}), {0x04, 0x03, 0x02, 0x01}},                 // property, little-endian
        {vendor_cdb(0xC0, 0x45, {1}), {64, 0, 0, 0}},
        {vendor_cdb(0xC0, 0x02, {0}), {0, 6}},                                   // drives allocated
        {vendor_cdb(0xC0, 0x02, {1}), {0, 0, 0, 0, 0x04, 0, 0, 0}},              // media bytes
        {vendor_cdb(0xC0, 0x02, {6}), {0, 0, 0, 0}},                             // NAND
        {vendor_cdb(0xC0, 0x02, {9}), {1}},                                      // initialised
        {vendor_cdb(0xC0, 0x02, {11}), {0, 0, 0, 1}},                            // chip selects
        {vendor_cdb(0xC0, 0x02, {12}), {0, 0, 0, 0xEC}},                         // maker
        {vendor_cdb(0xC0, 0x02, {13}), {0xEC, 0xD3, 0x51, 0x95, 0x58, 0, 0, 0}}, // NAND id
        {vendor_cdb(0xC0, 0x02, {14}), {0, 0, 0x08, 0}},                         // page size
        {vendor_cdb(0xC0, 0x12, {1, 0}), {0, 0, 2, 0}},                          // sector size
        {vendor_cdb(0xC0, 0x12, {1, 4}), {0, 0, 0, 0, 0, 0x01, 0x90, 0}},        // data drive: 50 MiB in sectors
        {vendor_cdb(0xC0, 0x12, {2, 2}), {0, 0, 0, 0, 0, 0x10, 0, 0}},           // Janus drive bytes
        {vendor_cdb(0xC0, 0x40), {0}},                                           // Janus status
    };
    for (const auto& c : cases) {
        auto r = ask(c.cdb);
        EXPECT_EQ(r.status, 0) << std::hex << int(c.cdb[1]);
        EXPECT_EQ(r.data, c.answer) << "command " << std::hex << int(c.cdb[1]) << " " << int(c.cdb[2]);
    }
    auto version = ask(vendor_cdb(0xC0, 0x12, {4, 8}));
    ASSERT_EQ(version.data.size(), 52u);
    EXPECT_EQ(std::vector<std::uint8_t>(version.data.begin(), version.data.begin() + 6),
              (std::vector<std::uint8_t>{0, 1, 0, 2, 0, 3}));
    EXPECT_EQ(ask(vendor_cdb(0xC0, 0x12, {4, 7})).data[1], 1) << "factory component version 1.0.0";
    EXPECT_EQ(ask(vendor_cdb(0xC0, 0x02, {1}), 3).data.size(), 3u) << "never more than the host's room";
}

TEST_F(PlayerCommands, AllocationTableAsReported) {
    make(small_player());
    // A 2-byte count and 20 entries of 11 bytes make 222 bytes. An entry holds the drive number,
    // type, tag and an 8-byte size.
    auto table = ask(vendor_cdb(0xC0, 0x05, {20}), 222).data;
    ASSERT_EQ(table.size(), 222u);
    EXPECT_EQ(table[1], 6);
    // Factory order: firmware 0x50, data, Janus, settings, firmware 0x60, 0x70.
    const std::uint8_t expect[6][3] = {{0, 1, 0x50}, {1, 0, 0x0A}, {2, 2, 0x0B}, {3, 2, 0x0C}, {4, 1, 0x60}, {5, 1, 0x70}};
    for (int i = 0; i < 6; ++i)
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(table[2 + 11 * i + b], expect[i][b]) << "entry " << i << " byte " << b;
    // Entry 1 starts at 2 + 11 = 13, and its size runs from 16 up to 24; 50 MiB is 0x03200000,
    // high byte first.
    std::vector<std::uint8_t> data_size(table.begin() + 2 + 11 + 3, table.begin() + 2 + 22);
    EXPECT_EQ(data_size, (std::vector<std::uint8_t>{0, 0, 0, 0, 0x03, 0x20, 0, 0})) << "50 MiB";
    EXPECT_EQ(std::count(table.begin() + 2 + 66, table.end(), 0), 222 - 68) << "unused entries zero";
    // Asking for 2 entries gives 2 + 22 bytes and a count of 2: the count tells the entries
    // delivered, not the six drives that exist.
    auto two = ask(vendor_cdb(0xC0, 0x05, {2}));
    EXPECT_EQ(two.data.size(), 24u);
    EXPECT_EQ(two.data[1], 2);
}

TEST_F(PlayerCommands, CommandsFollowTheProtocolVersion) {
    struct Case {
        std::uint8_t major;
        std::vector<std::uint8_t> cdb;
        bool known;
    };
    // Support is not a matter of a lowest version: the serial query is known at 3, refused at 4
    // and answered at 5 in VendorReadAnswers, and the Janus status is known at 4 and 5 but not at
    // 6. A row for one version therefore says nothing about the next.
    const Case cases[] = {
        {2, vendor_cdb(0xC0, 0x00), true},        {2, vendor_cdb(0xC0, 0x05, {20}), true},
        {2, vendor_cdb(0xC0, 0x30), false},       {2, vendor_cdb(0xC0, 0x37), false},
        {2, vendor_cdb(0xC1, 0x42), false},       {3, vendor_cdb(0xC0, 0x30), true},
        {3, vendor_cdb(0xC0, 0x32, {0}), true},   {3, vendor_cdb(0xC0, 0x02, {11}), true},
        {3, vendor_cdb(0xC0, 0x40), false},       {3, vendor_cdb(0xC1, 0x41), false},
        {4, vendor_cdb(0xC0, 0x32, {0}), false},  {4, vendor_cdb(0xC0, 0x45, {0}), false},
        {4, vendor_cdb(0xC0, 0x02, {13}), false}, {4, vendor_cdb(0xC0, 0x40), true},
        {4, vendor_cdb(0xC1, 0x43, {0}), true},   {5, vendor_cdb(0xC0, 0x40), true},
        {6, vendor_cdb(0xC0, 0x40), false},       {6, vendor_cdb(0xC0, 0x45, {1}), true},
    };
    // Each version gets its own folder and player, since the protocol version belongs to the
    // stored player state.
    for (std::uint8_t major : {2, 3, 4, 5, 6}) {
        testing::temp_folder d;
        SimFolder b(d.path());
        ASSERT_EQ(b.create("p", small_player(major)), "");
        VirtualPlayer p(b.find("p")->description, b.device_folder("p"));
        for (const auto& c : cases) {
            if (c.major != major)
                continue;
            auto r = p.execute(c.cdb, {}, 512);
            // 5/24 is sense key ILLEGAL REQUEST with INVALID FIELD IN CDB: the operation code C0
            // or C1 is accepted, the command byte after it is not.
            EXPECT_EQ(outcome(r), c.known ? "good" : "5/24")
                << "protocol " << int(major) << " command " << std::hex << int(c.cdb[0]) << " " << int(c.cdb[1]);
        }
    }
}

TEST_F(PlayerCommands, FailuresCarryTheDeviceErrorCode) {
    make(small_player());
    const std::uint64_t data_sectors = 50 * MiB / 512;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> cdb;
        std::vector<std::uint8_t> out;
        int code;
    };
    const std::vector<std::uint8_t> one_sector(512, 0xAB);
    // The data drive has sectors 0 to 102399. The wrapping case starts at 2^64 - 1 with a count of
    // 2: the sum overflows to 1, which a plain check of start + count against 102400 would accept.
    // A code of -1 stands for a refusal that carries no device code. The last case is refused
    // because the factory table is still in place.
    const Case cases[] = {
        {"media info type 3", vendor_cdb(0xC0, 0x02, {3}), {}, 0x204},
        {"media info type 15", vendor_cdb(0xC0, 0x02, {15}), {}, 0x204},
        {"drive info type 12", vendor_cdb(0xC0, 0x12, {1, 12}), {}, 0x105},
        {"drive info of drive 6", vendor_cdb(0xC0, 0x12, {6, 0}), {}, 0x101},
        {"serial type 2", vendor_cdb(0xC0, 0x32, {2}), {}, -1},  // protocol 4 has no serial query
        {"read past the end", sector_cdb(false, 1, data_sectors, 1), {}, 0x106},
        {"read across the end", sector_cdb(false, 1, data_sectors - 1, 2), {}, 0x106},
        {"read with a wrapping start", sector_cdb(false, 1, ~0ull, 2), {}, 0x106},
        {"write past the end", sector_cdb(true, 1, data_sectors, 1), one_sector, 0x106},
        {"read of drive 9", sector_cdb(false, 9, 0, 1), {}, 0x101},
        {"erase of drive 9", vendor_cdb(0xC1, 0x2F, {9}), {}, 0x101},
        {"version type 3", vendor_cdb(0xC1, 0x20, {0, 3}), {}, 0x105},
        {"allocate over a table", vendor_cdb(0xC1, 0x06, {1}), std::vector<std::uint8_t>(11, 0), 0x206},
    };
    for (const auto& c : cases)
        EXPECT_EQ(device_code(run(c.cdb, c.out, 4096)), c.code) << c.what;
    EXPECT_EQ(outcome(run({0x99, 0, 0, 0, 0, 0})), "5/20") << "unknown operation code";
    EXPECT_EQ(outcome(ask(vendor_cdb(0xC0, 0x99))), "5/24") << "unknown vendor command";
    EXPECT_EQ(outcome(ask({0xC0, 0x00})), "5/24") << "vendor command block too short";
    // Two sectors are announced and 512 bytes sent. The refusal has to come before anything is
    // stored, so even the first sector, whose bytes did arrive, stays zero.
    EXPECT_EQ(outcome(run(sector_cdb(true, 1, 0, 2), one_sector)), "5/1a") << "payload shorter than its count";
    EXPECT_EQ(ask(sector_cdb(false, 1, 0, 1)).data, std::vector<std::uint8_t>(512, 0)) << "short write wrote nothing";
}

TEST_F(PlayerCommands, EraseAndAllocate) {
    make(small_player());
    ASSERT_EQ(run(sector_cdb(true, 1, 7, 1), std::vector<std::uint8_t>(512, 0x5A)).status, 0);
    // Janus is switched on first, so the 0 read after the media erase shows that the erase ended
    // it.
    ASSERT_EQ(run(vendor_cdb(0xC1, 0x41)).status, 0);
    ASSERT_EQ(run(vendor_cdb(0xC1, 0x07, {0})).status, 0);
    EXPECT_EQ(ask(vendor_cdb(0xC0, 0x05, {20}), 222).data[1], 0) << "erased media has no table";
    EXPECT_EQ(ask(vendor_cdb(0xC0, 0x02, {9})).data, std::vector<std::uint8_t>{0}) << "not initialised";
    EXPECT_EQ(ask(vendor_cdb(0xC0, 0x40)).data, std::vector<std::uint8_t>{0}) << "Janus gone with the erase";
    // 2/3a is NOT READY with MEDIUM NOT PRESENT: the disk the host sees is the data drive, and the
    // erase took it away with the table.
    EXPECT_EQ(outcome(run({0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, 8)), "2/3a") << "no data drive, no disk";

    // Three entries as a host sends them: entry i at 10 i, the last 3 bytes zero.
    auto payload = [](std::vector<DriveRequest> entries) {
        std::vector<std::uint8_t> p(11 * entries.size(), 0);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            p[10 * i] = entries[i].type;
            p[10 * i + 1] = entries[i].tag;
            for (int b = 0; b < 8; ++b)
                p[10 * i + 2 + b] = std::uint8_t(entries[i].bytes >> (8 * (7 - b)));
        }
        return p;
    };
    struct Bad {
        const char* what;
        std::vector<DriveRequest> entries;
        int code;
    };
    // 60 + 5 MiB exceed the 64 MiB of media. In the second case the firmware drive fills the
    // media, so a data drive that asks for the rest would get 0 bytes. The 21 drives of 4 KiB
    // would fit by size, so it is their number that is refused.
    const Bad bad[] = {
        {"too large", {{1, 0x50, 60 * MiB}, {2, 0x0B, 5 * MiB}}, 0x205},
        {"no room left for the data drive", {{1, 0x50, 64 * MiB}, {0, 0x0A, 0}}, 0x205},
        {"unknown drive type", {{5, 0x50, MiB}}, 0x210},
        {"too many drives", std::vector<DriveRequest>(21, {1, 0x50, 4096}), 0x209},
    };
    for (const auto& b : bad) {
        auto cdb = vendor_cdb(0xC1, 0x06, {std::uint8_t(b.entries.size())});
        EXPECT_EQ(device_code(run(cdb, payload(b.entries))), b.code) << b.what;
        // An empty table after each refusal also keeps the next case valid: had a drive been
        // stored, the next attempt would fail with 0x206 for allocating over a table.
        EXPECT_TRUE(state().drives.empty()) << b.what << ": a refused allocation changes nothing";
    }
    EXPECT_EQ(outcome(run(vendor_cdb(0xC1, 0x06, {3}), std::vector<std::uint8_t>(25, 0))), "5/1a") << "short payload";

    // The data drive in the middle depends on the drive after it. 600 bytes become two sectors or
    // 1024 bytes, the hidden drive's 0 becomes 1 MiB, and 64 MiB - 1 MiB - 1024 = 66059264 bytes
    // are left for the data drive, which starts right behind the first drive.
    std::vector<DriveRequest> wanted = {{1, 0x50, 600}, {0, 0x0A, 0}, {2, 0x0B, 0}};
    ASSERT_EQ(run(vendor_cdb(0xC1, 0x06, {3}), payload(wanted)).status, 0);
    auto s = state();
    ASSERT_EQ(s.drives.size(), 3u);
    EXPECT_EQ(s.drives[0].bytes, 1024u) << "rounded up to whole sectors";
    EXPECT_EQ(s.drives[2].bytes, MiB) << "a hidden drive of size 0 gets the default";
    EXPECT_EQ(s.drives[1].bytes, 64 * MiB - MiB - 1024) << "the data drive takes the rest";
    EXPECT_EQ(s.drives[1].offset, 1024u);
    EXPECT_TRUE(s.media_initialized);
    EXPECT_EQ(ask(sector_cdb(false, 1, 6, 1)).data, std::vector<std::uint8_t>(512, 0)) << "erase cleared the bytes";
}

TEST_F(PlayerCommands, DriveSectorsVersionsAndDriveErase) {
    make(small_player());
    std::vector<std::uint8_t> two(1024);
    for (std::size_t i = 0; i < two.size(); ++i)
        two[i] = std::uint8_t(i * 7 + 1);
    // The Janus drive is 1 MiB or 2048 sectors, numbered 0 to 2047. Sector 0 of drive 3 is read
    // afterwards to see that the write did not run over.
    ASSERT_EQ(run(sector_cdb(true, 2, 2046, 2), two).status, 0) << "last two sectors of the Janus drive";
    EXPECT_EQ(ask(sector_cdb(false, 2, 2046, 2), 1024).data, two);
    EXPECT_EQ(ask(sector_cdb(false, 3, 0, 1)).data, std::vector<std::uint8_t>(512, 0)) << "next drive untouched";
    EXPECT_EQ(ask(sector_cdb(false, 2, 0, 2048), 4096).data.size(), 4096u) << "answer bounded by the host's room";

    // Kind 7 writes the component version, here 2.4.6. The drive erase must reset it along with
    // the bytes, or the state would claim content that is gone.
    ASSERT_EQ(run(vendor_cdb(0xC1, 0x20, {2, 7, 0, 2, 0, 4, 0, 6})).status, 0);
    EXPECT_EQ(state().drives[2].component, (DriveVersion{2, 4, 6}));
    ASSERT_EQ(run(vendor_cdb(0xC1, 0x2F, {2})).status, 0);
    EXPECT_EQ(ask(sector_cdb(false, 2, 2046, 2), 1024).data, std::vector<std::uint8_t>(1024, 0));
    EXPECT_EQ(state().drives[2].component, DriveVersion{}) << "an erased drive holds no version";

    // 0x43 adds 2 to data_stores and 0x41 sets the Janus status to 1; switching on must not drop
    // the store made before it.
    ASSERT_EQ(run(vendor_cdb(0xC1, 0x43, {2})).status, 0);
    ASSERT_EQ(run(vendor_cdb(0xC1, 0x41)).status, 0);
    EXPECT_EQ(ask(vendor_cdb(0xC0, 0x40)).data, std::vector<std::uint8_t>{1});
    EXPECT_EQ(state().data_stores, std::set<std::uint8_t>{2});
}

TEST_F(PlayerCommands, DataDriveAsADisk) {
    make(small_player(4, 2048));
    const std::uint32_t sectors = 50 * MiB / 2048;
    // READ CAPACITY reports the last sector's number, not the count: 50 MiB / 2048 is 25600, so
    // the answer carries 25599 or 0x63FF, followed by the sector size 0x800.
    auto cap = ask({0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8);
    ASSERT_EQ(cap.status, 0);
    const std::uint32_t last = sectors - 1;
    EXPECT_EQ(cap.data, (std::vector<std::uint8_t>{std::uint8_t(last >> 24), std::uint8_t(last >> 16),
                                                   std::uint8_t(last >> 8), std::uint8_t(last), 0, 0, 8, 0}));
    EXPECT_EQ(player->medium()->sectors, sectors);
    EXPECT_EQ(player->medium()->sector_bytes, 2048u);

    std::vector<std::uint8_t> block(4096, 0x3C);
    ASSERT_EQ(run(disk_cdb(true, sectors - 2, 2), block).status, 0);
    EXPECT_EQ(ask(sector_cdb(false, 1, sectors - 2, 2), 4096).data, block) << "the disk is the data drive";
    EXPECT_EQ(ask(disk_cdb(false, sectors - 2, 2), 4096).data, block);
    // 5/21 is LOGICAL BLOCK ADDRESS OUT OF RANGE: the first request starts on the last sector and
    // runs one past it, the second starts behind it. In the 5/1a case 3 sectors need 6144 bytes
    // and 4096 are sent.
    EXPECT_EQ(outcome(ask(disk_cdb(false, sectors - 1, 2), 4096)), "5/21");
    EXPECT_EQ(outcome(run(disk_cdb(true, sectors, 1), block)), "5/21");
    EXPECT_EQ(outcome(run(disk_cdb(true, 0, 3), block)), "5/1a");
    EXPECT_EQ(outcome(ask({0x00, 0, 0, 0, 0, 0})), "good") << "TEST UNIT READY";
    // The answer is a bare 4-byte header: the 3 counts the bytes after it, and the zeros mean no
    // write protection and no block descriptor.
    EXPECT_EQ(ask({0x1A, 0, 0x3F, 0, 0xC0, 0}, 192).data, (std::vector<std::uint8_t>{3, 0, 0, 0})) << "MODE SENSE";
    EXPECT_EQ(ask({0x03, 0, 0, 0, 18, 0}, 18).data.size(), 18u) << "REQUEST SENSE";
}

TEST_F(PlayerCommands, VolumeExtentFollowsThePartitionTable) {
    make(small_player());
    EXPECT_FALSE(player->volume_extent()) << "blank data drive";
    // Builds a master boot record: the first partition entry is at 446, with the type at +4, the
    // first sector at +8 and the sector count at +12, both low byte first. 0x0C is FAT32 with LBA,
    // and 55 AA at 510 marks the sector as a boot record.
    std::vector<std::uint8_t> mbr(512, 0);
    mbr[446 + 4] = 0x0C;
    mbr[446 + 8] = 0x3F;                       // first sector 63
    // 50 MiB are 50 * 2048 = 102400 sectors of 512 bytes; without the 63 before the partition,
    // 102337 remain.
    const std::uint32_t count = 50 * 2048 - 63;
    for (int i = 0; i < 4; ++i)
        mbr[446 + 12 + i] = std::uint8_t(count >> (8 * i));
    mbr[510] = 0x55;
    mbr[511] = 0xAA;
    ASSERT_EQ(run(disk_cdb(true, 0, 1), mbr).status, 0);
    auto extent = player->volume_extent();
    ASSERT_TRUE(extent);
    EXPECT_EQ(extent->first_sector, 63u);
    EXPECT_EQ(extent->sectors, count);
}

TEST_F(PlayerCommands, ResetsLeaveTheBusAndComeBackInTheirMode) {
    struct Case {
        std::uint8_t code;
        const char* name;
        const char* mode;  // what the player comes back as
    };
    for (const Case& c : {Case{0x31, "chip", "hostlink"}, Case{0x42, "recovery", "recovery"},
                          Case{0x44, "updater", "updater"}}) {
        // 60000 ms keeps the player away while the checks run and 0 brings it back at once, so
        // neither case has to sleep.
        for (const char* delay : {"60000", "0"}) {
            SCOPED_TRACE(std::string(c.name) + " with return delay " + delay);
            testing::temp_folder d;
            SimFolder b(d.path());
            auto options = small_player();
            options.description.extra["return_delay_ms"] = delay;
            ASSERT_EQ(b.create("p", options), "");
            VirtualPlayer p(b.find("p")->description, b.device_folder("p"));
            ASSERT_EQ(p.execute(sector_cdb(true, 1, 0, 1), std::vector<std::uint8_t>(512, 0x77), 0).status, 0);
            ASSERT_EQ(p.execute(vendor_cdb(0xC1, c.code), {}, 0).status, 0);
            EXPECT_FALSE(p.present()) << "the handle of the old mode is dead";
            EXPECT_EQ(b.player_state("p")->last_reset, c.name);
            auto entry = b.find("p");
            ASSERT_TRUE(entry);
            if (std::string(delay) != "0") {
                EXPECT_FALSE(entry->plugged) << "away until its delay has passed";
                EXPECT_TRUE(b.plugged().empty());
                continue;
            }
            ASSERT_TRUE(entry->plugged);
            EXPECT_EQ(entry->description.extra.at("mode"), c.mode);
            // on_bus() counts the player in recovery mode too, while plugged() leaves it out, so 1
            // and 0 are expected there.
            EXPECT_EQ(b.on_bus().size(), 1u);
            EXPECT_EQ(b.plugged().size(), std::string(c.mode) == "recovery" ? 0u : 1u) << "a ROM is not a disk";
            if (std::string(c.mode) != "recovery") {
                VirtualPlayer back(entry->description, b.device_folder("p"));
                EXPECT_EQ(back.execute(sector_cdb(false, 1, 0, 1), {}, 512).data, std::vector<std::uint8_t>(512, 0x77))
                    << "media kept";
            }
        }
    }
}

TEST_F(PlayerCommands, StateSurvivesReopen) {
    make(small_player());
    ASSERT_EQ(run(vendor_cdb(0xC1, 0x20, {0, 8, 0, 9, 0, 8, 0, 7})).status, 0);
    ASSERT_EQ(run(vendor_cdb(0xC1, 0x43, {1})).status, 0);
    auto before = state();
    // A second SimFolder on the same path stands for a restart: what the reopened player knows
    // must come from the files in the folder.
    SimFolder again(dir.path() / "bus");
    VirtualPlayer reopened(again.find("p")->description, again.device_folder("p"));
    auto after = reopened.state();
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, before);
    EXPECT_EQ(after->drives[0].product, (DriveVersion{9, 8, 7}));
    auto r = reopened.execute(vendor_cdb(0xC0, 0x12, {0, 8}), {}, 52);
    EXPECT_EQ(std::vector<std::uint8_t>(r.data.begin(), r.data.begin() + 6),
              (std::vector<std::uint8_t>{0, 9, 0, 8, 0, 7}));
}

// The player keeps its parsed state between commands; whatever else writes
// the state file (another host process, hvxsim) is seen at the next command,
// and so is the player's own change through another handle.
TEST_F(PlayerCommands, StateWrittenBesideThePlayerIsSeenAtItsNextCommand) {
    make(small_player());
    // Folds the version into one number, 10 * major + minor, so 4.1 gives 41; -1 marks a refused
    // or wrongly sized answer.
    auto protocol = [&](VirtualPlayer& p) {
        auto r = p.execute(vendor_cdb(0xC0, 0x00, {}), {}, 2);
        return r.status == 0 && r.data.size() == 2 ? int(r.data[0]) * 10 + r.data[1] : -1;
    };
    VirtualPlayer other(bus.find("p")->description, bus.device_folder("p"));
    // Both handles are asked once before the file changes, so each has parsed state that could go
    // stale.
    EXPECT_EQ(protocol(*player), 41);
    EXPECT_EQ(protocol(other), 41);
    // The minor version goes 1, 2, 3, 2, one digit each time, so the size of the state file cannot
    // give the change away.
    for (int minor : {2, 3, 2}) {  // the same length of text each time
        SCOPED_TRACE(minor);
        PlayerState s = state();
        s.protocol_minor = std::uint8_t(minor);
        ASSERT_EQ(bus.write_player_state("p", s), "");
        EXPECT_EQ(protocol(*player), 40 + minor);
    }
    // A drive version written through one handle is read through the other.
    ASSERT_EQ(run(vendor_cdb(0xC1, 0x20, {0, 8, 0, 9, 0, 8, 0, 7})).status, 0);
    auto r = other.execute(vendor_cdb(0xC0, 0x12, {0, 8}), {}, 52);
    ASSERT_GE(r.data.size(), 6u);
    EXPECT_EQ(std::vector<std::uint8_t>(r.data.begin(), r.data.begin() + 6),
              (std::vector<std::uint8_t>{0, 9, 0, 8, 0, 7}));
}

TEST_F(PlayerCommands, LargeMediaCostsLittleDisk) {
    SimFolder::CreateOptions o = small_player();
    o.player->media_bytes = 32ull << 30;
    make(o);
    const std::uint64_t sectors = player->medium()->sectors;
    // The other factory drives take 14 MiB here as in the 64 MiB player, so 67080192 sectors
    // remain; the number fits the 32-bit casts below.
    EXPECT_EQ(sectors, ((32ull << 30) - 14 * MiB) / 512);
    std::vector<std::uint8_t> block(512, 0xC3);
    ASSERT_EQ(run(disk_cdb(true, std::uint32_t(sectors - 1), 1), block).status, 0);
    ASSERT_EQ(run(sector_cdb(true, 5, 8191, 1), block).status, 0) << "last sector of the media";
    EXPECT_EQ(ask(disk_cdb(false, std::uint32_t(sectors - 1), 1)).data, block);
    EXPECT_EQ(std::filesystem::file_size(player->image_file()), 32ull << 30);
    EXPECT_LT(os::allocated_bytes(player->image_file()).value_or(~0ull), 4 * MiB) << "the image stays sparse";
    // Command 0x07 erases the whole 32 GiB; zeros written out for it would take far more than the
    // 4 MiB allowed next.
    ASSERT_EQ(run(vendor_cdb(0xC1, 0x07, {0})).status, 0);
    EXPECT_LT(os::allocated_bytes(player->image_file()).value_or(~0ull), 4 * MiB) << "erasing writes no zeros";
}

}  // namespace
}  // namespace hvx::sim
