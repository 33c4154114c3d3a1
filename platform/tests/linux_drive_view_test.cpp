/*
 * Checks the Linux drive view from its parts up. Mount-table parsing, the sysfs scan and the
 * handing out of letters from D are tested alone, then together through LinuxDriveView, over a
 * fixture tree and over a scratch tree that disks join and leave. LinuxSystemPaths carries the
 * sysfs, device and mount-table paths, so a test can put its own files in place of the system's.
 * Other tests cover volumes on unusual nodes, geometry derived from a size, and the report on
 * recorder nodes this user may not open.
 */
#include "platform/linux/linux_drive_letters.h"
#include "platform/linux/linux_drive_view.h"
#include "platform/linux/linux_mount_table.h"
#include "platform/linux/linux_sysfs.h"
#include "platform/linux/linux_volume.h"
#include "test_support/source_tree.h"

#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/wait.h>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace hvx::platform {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = hvx::testing::source_path("platform/tests/fixtures/linux");

// --- mount table -----------------------------------------------------------

TEST(LinuxMountTable, DecodesOctalEscapes) {
    struct Case {
        const char* raw;
        const char* decoded;
    };
    // Raw strings keep the backslashes as they stand in the file. \040 is 4 * 8 = 32, a space;
    // \777 would be 511, which does not fit a byte, so it stays as text.
    const Case cases[] = {
        {R"(/media/user/HVX\040CARD)", "/media/user/HVX CARD"},
        {R"(a\011b\012c)", "a\tb\nc"},
        {R"(back\134slash)", "back\\slash"},
        {R"(\040lead\040)", " lead "},
        {R"(trailing\04)", R"(trailing\04)"},       // too short to be an escape
        {R"(not\08octal)", R"(not\08octal)"},       // 8 is not an octal digit
        {R"(too\777big)", R"(too\777big)"},         // above one byte
        {R"(plain\)", R"(plain\)"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(linux_mounts::decode_field(c.raw), c.decoded) << c.raw;
}

// File order has to survive parsing, since the drive view takes the first of two mounts for drive
// E.
TEST(LinuxMountTable, ParsesTheFixtureInOrder) {
    auto table = linux_mounts::read_mount_table(kFixtures / "mounts");
    ASSERT_EQ(table.size(), 10u);
    EXPECT_EQ(table[0].source, "sysfs");
    EXPECT_EQ(table[2].mount_point, "/");
    EXPECT_EQ(table[5].source, "/dev/sdb1");
    EXPECT_EQ(table[5].mount_point, "/media/user/HVX CARD");
    // The decoded name holds a tab and a newline, so lines and fields must be split before escapes
    // are decoded.
    EXPECT_EQ(table[8].mount_point, "/media/user/first\ttab\nline");
    EXPECT_EQ(table[9].source, "server:/export");
}

TEST(LinuxMountTable, SkipsBrokenLinesAndToleratesMissingFile) {
    // Of these five lines only two have both a source and a mount point. They also cover a double
    // space and a tab as separators, a CRLF ending and a last line without a newline.
    auto table = linux_mounts::parse_mount_table("\n/dev/sdb1\n   \n/dev/sdc1  /mnt/c vfat rw 0 0\r\n/dev/sdd1\t/mnt/d");
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].mount_point, "/mnt/c");
    EXPECT_EQ(table[1].mount_point, "/mnt/d");
    EXPECT_TRUE(linux_mounts::read_mount_table(kFixtures / "no-such-file").empty());
}

// --- sysfs -----------------------------------------------------------------

TEST(LinuxSysfs, ListsHardwareDisksWithTypeSizeAndPartitions) {
    auto devices = linux_sysfs::scan_block_devices(kFixtures / "sys");
    std::vector<std::string> names;
    for (const auto& d : devices)
        names.push_back(d.name);
    EXPECT_EQ(names, (std::vector<std::string>{"sda", "sdb", "sdc", "sdd", "sr0"})) << "loop0 has no device link";

    const auto& sda = devices[0];
    EXPECT_EQ(sda.drive_type(), DriveType::Fixed);
    // The sysfs size counts units of 512 bytes whatever the disk's own sector size is.
    EXPECT_EQ(sda.size_bytes, 1000215216ull * 512);
    EXPECT_EQ(sda.partitions, (std::vector<std::string>{"sda1", "sda2"}));
    EXPECT_EQ(devices[1].drive_type(), DriveType::Removable);
    EXPECT_EQ(devices[2].size_bytes, 0u) << "empty card reader";
    EXPECT_TRUE(devices[2].partitions.empty());
    // This order decides which partition's mount becomes the root folder of drive G.
    EXPECT_EQ(devices[3].partitions, (std::vector<std::string>{"sdd2", "sdd10"})) << "by number, not by name";
    EXPECT_EQ(devices[4].drive_type(), DriveType::CdRom);

    EXPECT_TRUE(linux_sysfs::scan_block_devices(kFixtures / "nowhere").empty());
}

// --- letters ---------------------------------------------------------------

TEST(LinuxDriveLetters, FollowArrivalsAndRemovals) {
    using Names = std::vector<std::string>;
    struct Step {
        const char* what;
        Names present;
        std::string expected;  // device per letter from D, '-' for a free letter
    };
    // Each letter of `expected` names the device's last character.
    const Step steps[] = {
        {"present at start: name order", {"sdc", "sda", "sdb"}, "abc"},
        {"a newcomer takes the next letter", {"sda", "sdb", "sdc", "sdd"}, "abcd"},
        {"letters stay while devices stay", {"sda", "sdc", "sdd"}, "a-cd"},
        {"the freed letter is reused", {"sda", "sdc", "sdd", "sde"}, "aecd"},
        {"then the next one", {"sda", "sdc", "sdd", "sde", "sdb"}, "aecdb"},
        {"everyone leaves", {}, ""},
        {"duplicates count once", {"sdf", "sdf"}, "f"},
    };
    // One map runs through the steps, so each row starts from the letters the row before left.
    // When sdb goes, E is free and shows as '-'; sde then takes E, so a returning sdb gets H, the
    // next free letter, and the string reads "aecdb".
    DriveLetterMap map;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        map.update(step.present);
        std::string got;
        for (char letter = 'D'; letter <= 'Z'; ++letter) {
            auto device = map.device_at(letter);
            got += device ? device->back() : '-';
        }
        // Drops the free letters after the last used one. With no device at all the search gives
        // npos, and npos + 1 wraps to 0, which erases the whole string.
        got.erase(got.find_last_not_of('-') + 1);
        EXPECT_EQ(got, step.expected);
        // Looks each device up the other way round, so the two directions of the map must agree.
        for (const auto& name : step.present)
            EXPECT_EQ(map.device_at(*map.letter_of(name)), name);
    }
}

TEST(LinuxDriveLetters, DevicesBeyondZWaitForAFreeLetter) {
    std::vector<std::string> names;
    // Makes diska0 to diskc4, which sort in the order they are made, so the two left without a
    // letter are the last two.
    for (int i = 0; i < 25; ++i)
        names.push_back("disk" + std::string(1, char('a' + i / 10)) + std::string(1, char('0' + i % 10)));
    DriveLetterMap map;
    map.update(names);
    // D to Z are 23 letters.
    EXPECT_EQ(map.letters().size(), 23u);
    EXPECT_EQ(map.letters().front(), 'D');
    EXPECT_EQ(map.letters().back(), 'Z');
    EXPECT_FALSE(map.letter_of(names[23]));
    EXPECT_FALSE(map.letter_of(names[24]));

    names.erase(names.begin() + 1);  // frees E
    map.update(names);
    // The erase moved the later names down by one: index 22 is the former 23, and index 23 the
    // former 24, for which no letter is left.
    EXPECT_EQ(map.letter_of(names[22]), 'E') << "the first waiting device";
    EXPECT_FALSE(map.letter_of(names[23]));
}

// --- drive view over the fixture tree ----------------------------------------

LinuxSystemPaths fixture_paths() {
    LinuxSystemPaths p;
    p.sysfs = kFixtures / "sys";
    // Stays at the real /dev because the mount sources in the fixture, such as /dev/sdb1, name
    // nodes there.
    p.dev = "/dev";
    p.mount_table = kFixtures / "mounts";
    return p;
}

TEST(LinuxDriveViewFixture, TypesAndRootFolders) {
    LinuxDriveView view(fixture_paths());
    EXPECT_EQ(view.letters(), (std::vector<char>{'D', 'E', 'F', 'G', 'H'}));
    struct Case {
        char letter;
        DriveType type;
        std::optional<fs::path> root;
    };
    const Case cases[] = {
        {'D', DriveType::Fixed, fs::path("/boot/efi")},   // whole disk unmounted: first mounted partition
        {'E', DriveType::Removable, fs::path("/media/user/HVX CARD")},  // first of two mounts
        {'F', DriveType::Removable, std::nullopt},        // no medium, nothing mounted
        {'G', DriveType::Removable, fs::path("/media/user/first\ttab\nline")},  // partition 2 before 10
        {'H', DriveType::CdRom, std::nullopt},
        {'I', DriveType::NoRootDir, std::nullopt},
        {'C', DriveType::NoRootDir, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letter);
        EXPECT_EQ(view.drive_type(c.letter), c.type);
        EXPECT_EQ(view.root_folder(c.letter), c.root);
    }
}

TEST(LinuxDriveViewFixture, WholeDiskMountAndLinkedSourcesCount) {
    testing::temp_folder folder;
    fs::create_directories(folder.path() / "dev" / "disk" / "by-label");
    std::ofstream(folder.path() / "dev" / "sdb1");
    std::ofstream(folder.path() / "dev" / "sdd");
    // The link target is relative to the by-label folder, so two steps up lead to dev/sdb1.
    fs::create_symlink("../../sdb1", folder.path() / "dev" / "disk" / "by-label" / "CARD");
    const std::string dev = (folder.path() / "dev").string();
    // The partition sdd2 is listed before the disk sdd, so taking the first matching line would
    // give G the wrong folder.
    std::ofstream(folder.path() / "mounts") << dev << "/disk/by-label/CARD /media/card vfat rw 0 0\n"
                                            << dev << "/sdd2 /media/part vfat rw 0 0\n"
                                            << dev << "/sdd /media/whole vfat rw 0 0\n";
    // The disks still come from the fixture's sysfs tree, so E remains sdb and G remains sdd.
    LinuxSystemPaths paths = fixture_paths();
    paths.dev = folder.path() / "dev";
    paths.mount_table = folder.path() / "mounts";
    LinuxDriveView view(paths);
    EXPECT_EQ(view.root_folder('E'), fs::path("/media/card"));
    EXPECT_EQ(view.root_folder('G'), fs::path("/media/whole")) << "the disk itself before its partitions";
}

// A sysfs tree in a scratch folder that devices can join and leave.
class LinuxDriveViewLive : public ::testing::Test {
protected:
    // Call paths() first: it makes the dev folder, without which the node file is silently not
    // written.
    void plug(const std::string& name, bool removable) {
        fs::path disk = folder.path() / "sys" / "block" / name;
        // The device entry is what marks a hardware disk; the scan passes over a block device
        // without one, like loop0 in the fixture.
        fs::create_directories(disk / "device");
        std::ofstream(disk / "removable") << (removable ? "1\n" : "0\n");
        std::ofstream(disk / "size") << "15523840\n";
        // The node is an ordinary file, so it opens but has no SCSI device behind it.
        std::ofstream(folder.path() / "dev" / name) << "node";
    }
    void unplug(const std::string& name) {
        fs::remove_all(folder.path() / "sys" / "block" / name);
        fs::remove(folder.path() / "dev" / name);
    }
    LinuxSystemPaths paths() {
        fs::create_directories(folder.path() / "dev");
        return {folder.path() / "sys", folder.path() / "dev", folder.path() / "mounts", {}};
    }
    testing::temp_folder folder;
};

TEST_F(LinuxDriveViewLive, LettersStayWithTheirDevices) {
    LinuxDriveView view(paths());
    // Both disks arrive before the view is first asked, so it meets them together and sda gets D
    // although sdb was plugged in first.
    plug("sdb", true);
    plug("sda", false);
    EXPECT_EQ(view.drive_type('D'), DriveType::Fixed) << "start-up devices in name order";
    EXPECT_EQ(view.drive_type('E'), DriveType::Removable);

    plug("sdc", true);
    EXPECT_EQ(view.letters(), (std::vector<char>{'D', 'E', 'F'})) << "a newcomer after the others";
    unplug("sda");
    EXPECT_EQ(view.letters(), (std::vector<char>{'E', 'F'})) << "the others keep their letters";
    EXPECT_EQ(view.drive_type('D'), DriveType::NoRootDir);
    EXPECT_EQ(view.open_volume('D'), nullptr);

    // The name sorts last, yet it gets D: the lowest free letter counts, not the name.
    plug("sdz", true);
    EXPECT_EQ(view.letters(), (std::vector<char>{'D', 'E', 'F'})) << "the freed D is handed out again";
    EXPECT_EQ(view.device_at('D')->name, "sdz");
}

TEST_F(LinuxDriveViewLive, VolumeOnANodeThatIsNotADisk) {
    LinuxDriveView view(paths());
    plug("sdb", true);
    auto volume = view.open_volume('D');
    ASSERT_NE(volume, nullptr) << "the node opens";
    std::vector<std::uint8_t> data(63);
    ScsiCommand inquiry{{0x12, 0, 0, 0, 63, 0}, DataDirection::FromDevice, data, 30};
    ScsiResult r = volume->pass_through(inquiry);
    // A file without a SCSI pass-through must read as NotSupported, apart from an I/O error of a
    // real device.
    EXPECT_EQ(r.transport, TransportResult::NotSupported);
    EXPECT_FALSE(r.good());
    EXPECT_FALSE(volume->geometry()) << "no size from a plain file: no card";

    // Only the node goes; the sysfs entry stays, so D still has a device and the null comes from
    // the failed open.
    fs::remove(folder.path() / "dev" / "sdb");
    EXPECT_EQ(view.open_volume('D'), nullptr) << "a node that cannot be opened gives no volume";
}

// A node this user may only read (no write permission on it, as for a user
// outside the group that owns /dev/sdX): the volume still opens, so the device
// can be recognised and read, but it says writes are refused and they never
// go out. A sysfs attribute of mode 0444 refuses writing even to root.
TEST_F(LinuxDriveViewLive, VolumeOnANodeThatMayOnlyBeReadRefusesWrites) {
    const fs::path read_only = "/sys/devices/system/cpu/online";
    // The test needs a file that refuses read-write opening with exactly EACCES. If the open
    // works, or fails for another reason such as a missing file, the premise does not hold and the
    // test is skipped.
    if (int fd = ::open(read_only.c_str(), O_RDWR); fd >= 0 || errno != EACCES) {
        if (fd >= 0)
            ::close(fd);
        GTEST_SKIP() << read_only << " does not refuse writing here";
    }
    LinuxDriveView view(paths());
    plug("sdb", true);
    plug("sdc", true);
    // Swaps the ordinary node for a link to the read-only attribute. By name order sdb is D, the
    // writable one, and sdc is E, the refused one.
    fs::remove(folder.path() / "dev" / "sdc");
    fs::create_symlink(read_only, folder.path() / "dev" / "sdc");

    auto writable = view.open_volume('D');
    ASSERT_NE(writable, nullptr);
    // Zero means writes are not refused; otherwise the value is the errno of the refusal.
    EXPECT_EQ(writable->write_refusal(), 0);

    auto refused = view.open_volume('E');
    ASSERT_NE(refused, nullptr) << "a node that may be read still opens";
    EXPECT_EQ(refused->write_refusal(), EACCES);
    std::vector<std::uint8_t> data(63);
    ScsiCommand mode_select{{0x15, 0, 0, 0, 63, 0}, DataDirection::ToDevice, data, 30};
    ScsiResult r = refused->pass_through(mode_select);
    EXPECT_FALSE(r.good());
    EXPECT_EQ(r.os_error, EACCES) << "refused before the device, not failed at it";
}

TEST(LinuxVolumeGeometry, DerivedFromTheMediumSize) {
    struct Case {
        std::uint64_t bytes;
        std::uint32_t sector;
        bool removable;
        std::optional<std::int64_t> cylinders;
        std::uint32_t bytes_per_sector;
        std::uint32_t media_type;
    };
    // A cylinder is 255 * 63 = 16065 sectors and fractions are dropped: 15523840 / 16065 is 966.3,
    // so 966. One byte less than a cylinder gives 0 cylinders but still a geometry, while a size
    // of 0 gives none.
    const Case cases[] = {
        {0, 512, true, std::nullopt, 0, 0},                        // reader without a card
        {15523840ull * 512, 512, true, 966, 512, 11},              // 8 GB card
        {16065ull * 512 - 1, 512, true, 0, 512, 11},               // under one cylinder: still a medium
        {16065ull * 4096 * 2, 4096, false, 2, 4096, 12},
        {16065ull * 512, 0, true, 1, 512, 11},                     // unknown sector size counts as 512
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        auto g = geometry_from_size(c.bytes, c.sector, c.removable);
        ASSERT_EQ(g.has_value(), c.cylinders.has_value());
        if (!g)
            continue;
        EXPECT_EQ(g->cylinders, *c.cylinders);
        EXPECT_EQ(g->tracks_per_cylinder, 255u);
        EXPECT_EQ(g->sectors_per_track, 63u);
        EXPECT_EQ(g->bytes_per_sector, c.bytes_per_sector);
        EXPECT_EQ(g->media_type, c.media_type);
    }
}

// A recorder whose node this user may not open is reported by node, with
// what to do; other failures and other devices are not this report's.
TEST_F(LinuxDriveViewLive, RecorderNodesThisUserMayNotOpenAreReported) {
    const struct {
        const char* vendor;
        int open_error;  // 0: the open works
        bool reported;
    } rows[] = {
        {"HVX", EACCES, true},
        {"HVX", EPERM, true},
        {"HVX", 0, false},
        {"HVX", ENOENT, false},
        {"Generic", EACCES, false},  // a USB stick the rule does not open either
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.vendor) + " " + std::to_string(r.open_error));
        LinuxSystemPaths p = paths();
        plug("sdb", true);
        // Vendor and model are padded with blanks, which must be gone from the message expected
        // below.
        std::ofstream(folder.path() / "sys" / "block" / "sdb" / "device" / "vendor") << r.vendor << "     \n";
        std::ofstream(folder.path() / "sys" / "block" / "sdb" / "device" / "model") << "R42             \n";
        // Stands in for open(2) and, like it, sets errno before returning -1, since the report
        // depends on the error code.
        p.open_node = [&](const char* path, int flags) {
            if (!r.open_error)
                return ::open(path, flags);
            errno = r.open_error;
            return -1;
        };
        auto problems = LinuxDriveView(p).access_problems();
        if (r.reported) {
            ASSERT_EQ(problems.size(), 1u);
            const std::string node = (folder.path() / "dev" / "sdb").string();
            EXPECT_EQ(problems[0], "the recorder HVX R42 at " + node + " cannot be opened by this user (" +
                                       std::strerror(r.open_error) +
                                       "). Install the udev rule 70-hvx-devices.rules (package hvx-cam-udev, see "
                                       "docs/install.md), then unplug the recorder and plug it in again");
        } else {
            // The message is evaluated only when the check fails, so front() is not called on an
            // empty list.
            EXPECT_TRUE(problems.empty()) << problems.front();
        }
        // Clears the sysfs entry, so the next row starts without this row's vendor and model.
        unplug("sdb");
    }
}

// The same through the real open(2): a node of mode 000, looked at by a user
// who is not root (a child process drops to "nobody" when the test runs as root).
TEST_F(LinuxDriveViewLive, RecorderNodeWithoutPermissionIsReportedThroughTheRealOpen) {
    const LinuxSystemPaths p = paths();
    plug("sdc", true);
    std::ofstream(folder.path() / "sys" / "block" / "sdc" / "device" / "vendor") << "HVX\n";
    fs::permissions(folder.path() / "dev" / "sdc", fs::perms::none);
    // The privileges are dropped in a child because the test process could not take them back
    // afterwards.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Mode 000 does not stop root, so root has to be given up. The group goes first, because
        // after the user change the process no longer has the right to change it.
        if (::geteuid() == 0 && (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0))
            ::_exit(100);
        // The child leaves through _exit, so it runs no destructors or exit handlers and the
        // scratch folder stays for the parent to remove.
        auto problems = LinuxDriveView(p).access_problems();
        ::_exit(problems.size() == 1 && problems[0].find("/dev/sdc cannot be opened by this user") !=
                                            std::string::npos
                    ? 0
                    : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code, so this comes before WEXITSTATUS is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "100: could not drop root; 1: not reported";
}

}  // namespace
}  // namespace hvx::platform
