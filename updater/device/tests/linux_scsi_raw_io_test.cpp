// The updater's SCSI layer over the Linux raw disk backend on a plain file:
// sector offsets past 4 GiB, and the lock refused while the file is mounted.

#include "platform/linux/linux_raw_disk.h"
#include "updater/device/kv_scsi.h"
#include "updater/device/tests/scsi_fakes.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace hvx::updater;
using namespace hvx::updater::testing;
namespace fs = std::filesystem;
namespace platform = hvx::platform;

namespace {

// A file's raw disk whose SCSI side is a fake player, so that the search
// finds it.
class PlayerOnFile : public platform::RawDisk {
public:
    // Takes ownership of the file's disk. Each one opened gets a fresh, default FakePlayer of its
    // own.
    explicit PlayerOnFile(std::unique_ptr<platform::RawDisk> file) : file_(std::move(file)) {}
    std::string name() const override { return file_->name(); }
    // SCSI commands stop here: the fake player answers them and the file is not touched, while
    // sector I/O, locks and the layout go to the file and leave the player out.
    platform::ScsiResult pass_through(platform::ScsiCommand& command) override {
        return AnswerPlayer(player_, command);
    }
    int read(std::uint64_t offset, std::span<std::uint8_t> data) override { return file_->read(offset, data); }
    int write(std::uint64_t offset, std::span<const std::uint8_t> data) override { return file_->write(offset, data); }
    int lock() override { return file_->lock(); }
    int unlock() override { return file_->unlock(); }
    int dismount() override { return file_->dismount(); }
    int geometry(platform::DiskGeometry& out) override { return file_->geometry(out); }
    int get_layout(platform::PartitionLayout& out) override { return file_->get_layout(out); }
    int set_layout(const platform::PartitionLayout& layout) override { return file_->set_layout(layout); }
    std::optional<platform::UsbIdentity> usb_identity() override { return player_.usb; }

private:
    std::unique_ptr<platform::RawDisk> file_;
    FakePlayer player_;
};

// A file standing in for a disk, with its own (empty or given) mount table.
class FileDisk : public platform::RawDiskProvider {
public:
    // mkdtemp writes the name it chose into its argument, so the pattern has to be a writable
    // array. The mount table starts empty, so the file counts as not mounted; disk.img itself does
    // not exist until Size runs.
    FileDisk() {
        char pattern[] = "/tmp/kv-rawdisk-XXXXXX";
        folder_ = mkdtemp(pattern);
        file_ = folder_ / "disk.img";
        std::ofstream(folder_ / "mounts").flush();
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~FileDisk() override {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    // Opening the stream creates or empties the file, because resize_file needs one that exists.
    // Afterwards every byte reads as zero.
    void Size(std::uint64_t bytes) {
        std::ofstream(file_).flush();
        fs::resize_file(file_, bytes);  // sparse
    }
    // Replaces the table with one line that names the file as the mounted device. Disks opened
    // earlier were given this table's path, so the change reaches them too, which the lock test
    // depends on.
    void MountIt() { std::ofstream(folder_ / "mounts") << file_.string() << " /media/player vfat rw 0 0\n"; }

    // The letter is ignored: whichever one is asked for leads to the one file.
    std::unique_ptr<platform::RawDisk> open_volume(char, int& os_error) override { return Open(os_error); }
    std::unique_ptr<platform::RawDisk> open_physical(int number, int& os_error) override {
        if (number != 0) {
            os_error = ENOENT;
            return nullptr;
        }
        return Open(os_error);
    }

    // Reads around the backend, through a descriptor of its own, so that a test sees what really
    // reached the file. The check is an EXPECT because gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    std::vector<std::uint8_t> Pread(std::uint64_t offset, std::size_t n) const {
        std::vector<std::uint8_t> bytes(n);
        int fd = ::open(file_.c_str(), O_RDONLY);
        EXPECT_EQ(::pread(fd, bytes.data(), n, off_t(offset)), ssize_t(n));
        ::close(fd);
        return bytes;
    }
    // There is no O_CREAT, so Size must have made the file first.
    void Pwrite(std::uint64_t offset, const std::vector<std::uint8_t>& bytes) const {
        int fd = ::open(file_.c_str(), O_WRONLY);
        EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), off_t(offset)), ssize_t(bytes.size()));
        ::close(fd);
    }

private:
    std::unique_ptr<platform::RawDisk> Open(int& os_error) {
        platform::LinuxDiskNodes nodes{file_, file_, "", {file_}, true};
        platform::LinuxSystemPaths paths;
        paths.mount_table = folder_ / "mounts";
        auto file = platform::open_linux_raw_disk(nodes, paths, os_error);
        if (!file)
            return nullptr;
        return std::make_unique<PlayerOnFile>(std::move(file));
    }
    fs::path folder_;
    fs::path file_;
};

// Byte i is seed + 7 * i modulo 256: seed 1 gives 1, 8, 15 and so on. A different seed for each
// case keeps data left by one from passing for another's.
CKvByteArray Pattern(std::size_t n, std::uint8_t seed) {
    CKvByteArray bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes.SetByte(i, std::uint8_t(seed + i * 7));
    return bytes;
}

std::vector<std::uint8_t> Vec(const CKvByteArray& a) { return {a.Bytes().begin(), a.Bytes().end()}; }

// scsi is given pointers to the updater, the bus and the disk, so it is declared last: built after
// them and destroyed before them.
class RawIo : public ::testing::Test {
protected:
    void SetUp() override {
        bus.letters_['E'].player = FakePlayer{};
        scsi.SetRetryPause(std::chrono::milliseconds(0));
    }
    // The search by letter has to find the player before its volume can be opened; the first error
    // ends the sequence and is returned.
    int Open() {
        if (int err = scsi.OpenByDriveLetter(0, 0); err != 0)
            return err;
        return scsi.OpenVolume();
    }
    UpdaterRig rig;
    FakeBus bus;  // letters only; the disk is the file
    FileDisk disk;
    CKvScsi_Nt scsi{rig.updater.get(), &bus, &disk};
};

TEST_F(RawIo, SectorsPastFourGibibytesLandWhereTheyBelong) {
    disk.Size(5ull << 30);
    const std::vector<std::uint8_t> marker(512, 0xEE);
    // The first case starts at sector 8388609, byte 4294967808, which is 2^32 + 512. Cut to 32
    // bits that is 512, so a wrapped write would destroy this marker.
    disk.Pwrite(512, marker);  // where a 32-bit offset would wrap to
    // The search runs on the fake bus; only raw I/O goes to the file.
    ASSERT_EQ(scsi.OpenByDriveLetter(0, 0), 0);

    struct Case {
        std::uint64_t sector;
        std::uint32_t sectorSize;
        std::uint32_t count;
    };
    // Sectors are counted in the case's own sector size, so the byte offset is sector *
    // sectorSize: the second case is 2097155 * 2048, or 4 GiB + 6144.
    const Case cases[] = {
        {(4ull << 30) / 512 + 1, 512, 2},
        {(4ull << 30) / 2048 + 3, 2048, 1},
        {(5ull << 30) / 4096 - 1, 4096, 1},  // the very last sector
    };
    ASSERT_EQ(scsi.OpenVolume(), 0);
    std::uint8_t seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sector);
        CKvByteArray data = Pattern(std::size_t(c.count) * c.sectorSize, seed++);
        ASSERT_EQ(scsi.WriteSectors(data, c.count, c.sector, c.sectorSize), 0);
        // Checked in the file before reading back through scsi, since a read and a write that
        // shared the same wrong offset would still agree with each other.
        EXPECT_EQ(disk.Pread(c.sector * c.sectorSize, data.GetSize()), Vec(data));
        CKvByteArray back;
        ASSERT_EQ(scsi.ReadSectors(back, c.count, c.sector, c.sectorSize), 0);
        EXPECT_EQ(Vec(back), Vec(data));
    }
    EXPECT_EQ(disk.Pread(512, 512), marker);
    EXPECT_EQ(disk.Pread(0, 512), std::vector<std::uint8_t>(512, 0));

    // Past the end.
    CKvByteArray out;
    // Sector 10485760 begins exactly at the file's end, one past the last valid 512-byte sector.
    EXPECT_EQ(scsi.ReadSectors(out, 1, (5ull << 30) / 512, 512), -36);
    CKvByteArray shortData(100);
    EXPECT_EQ(scsi.WriteSectors(shortData, 1, 0, 512), -3);  // less data than the sectors named
}

TEST_F(RawIo, LockRefusedWhileMountedAndLayoutWritten) {
    disk.Size(64ull << 20);
    ASSERT_EQ(Open(), 0);
    EXPECT_EQ(scsi.LockVolume(), 0);
    EXPECT_EQ(scsi.UnlockVolume(), 0);

    // The table changes while the volume is still open, so the refusal must come from the lock
    // call and not from opening.
    disk.MountIt();
    EXPECT_EQ(scsi.LockVolume(), -31);
    EXPECT_EQ(rig.updater->Error().OsError(), EBUSY);

    KvDiskGeometry geometry;
    ASSERT_EQ(scsi.GetDiskGeometry(geometry), 0);
    EXPECT_EQ(geometry.bytes_per_sector, 512u);
    EXPECT_EQ(geometry.tracks_per_cylinder, 255u);
    EXPECT_EQ(geometry.sectors_per_track, 63u);

    // A geometry with some cylinders so the partition has a length.
    KvDiskGeometry g{.cylinders = 8, .media_type = 11, .tracks_per_cylinder = 16, .sectors_per_track = 32,
                     .bytes_per_sector = 512};
    // With 32 hidden sectors the partition starts at byte 16384. The geometry holds 8 * 16 * 32 =
    // 4096 sectors, which leaves 4064 of them, or 2080768 bytes.
    ASSERT_EQ(scsi.SetDiskLayout(g, 32), 0);
    KvDriveLayout layout;
    ASSERT_EQ(scsi.GetDiskLayout(layout), 0);
    EXPECT_EQ(layout.partitions[0].type, 6);
    EXPECT_EQ(layout.partitions[0].start_bytes, 32u * 512);
    EXPECT_EQ(layout.partitions[0].length_bytes, (8u * 16 * 32 - 32) * 512);
    EXPECT_EQ(layout.partitions[0].hidden_sectors, 32u);
    EXPECT_EQ(layout.partitions[1].type, 0);
    // The same layout as raw bytes: the boot signature fills the sector's last two bytes, and the
    // first table entry, at 446, keeps its type in its fifth byte.
    auto mbr = disk.Pread(0, 512);
    EXPECT_EQ(mbr[510], 0x55);
    EXPECT_EQ(mbr[511], 0xAA);
    EXPECT_EQ(mbr[446 + 4], 6);
}

}  // namespace
