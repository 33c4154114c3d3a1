// Identical players side by side on the virtual bus, reached through the
// real transport: the formatter writes the partition table and boot sector,
// and the second-drive image, to the disk behind the volume it was given,
// whatever order the players were plugged in; when that disk cannot be
// known it writes nothing.

#include "platform/virtual/virtual_device_bus.h"
#include "platform/raw_disk.h"
#include "simulator/sim_folder.h"
#include "simulator/virtual_player.h"
#include "test_support/temp_folder.h"
#include "updater/app/tests/updater_test_support.h"
#include "updater/device/kv_data_drive.h"
#include "updater/device/kv_formatter.h"
#include "updater/device/kv_scsi.h"
#include "updater/device/tests/updater_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <numeric>

namespace hvx::updater::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A provider that cannot tell which disk holds a volume.
class NoDiskOfVolume : public platform::RawDiskProvider {
public:
    explicit NoDiskOfVolume(platform::RawDiskProvider& inner) : inner_(inner) {}
    std::unique_ptr<platform::RawDisk> open_volume(char letter, int& os_error) override {
        return inner_.open_volume(letter, os_error);
    }
    std::unique_ptr<platform::RawDisk> open_physical(int number, int& os_error) override {
        return inner_.open_physical(number, os_error);
    }

private:
    platform::RawDiskProvider& inner_;
};

class Players : public UpdaterRig {
public:
    // `count` identical players in updater mode, the i-th as drive letter
    // D + i, plugged in the order `plugOrder` gives (indexes, first plugged
    // first), each with its data drive's first 64 KiB set to 0xC0 + i.
    void Make(std::size_t count, const std::vector<std::size_t>& plugOrder) {
        for (std::size_t i = 0; i < count; ++i) {
            sim::SimFolder::CreateOptions options;
            options.description = sim::player_description(true);
            options.description.letter = static_cast<char>('D' + i);
            options.letter_given = true;
            sim::PlayerState state;
            state.media_bytes = 64ull << 20;
            options.player = state;
            ASSERT_EQ(bus.create(Name(i), options), "");
            WriteData(i, 0, Bytes(65536, static_cast<std::uint8_t>(0xC0 + i)));
        }
        // The system numbers whole disks in plug order.
        const auto now = fs::file_time_type::clock::now();
        for (std::size_t k = 0; k < plugOrder.size(); ++k)
            fs::last_write_time(bus.plugged_file(Name(plugOrder[k])), now - std::chrono::minutes(10 - k));
        drives = std::make_unique<platform::VirtualDriveView>(bus.root());
        disks = platform::make_virtual_raw_disks(bus.root().string());
        MakeUpdater({",Data,0,0x0A,0", "disk2.img,Second,0,0x1A,0"}, log, progress);
    }

    static std::string Name(std::size_t i) { return "player" + std::to_string(i); }

    sim::PlayerDrive DataDrive(std::size_t i) {
        const sim::PlayerState s = *bus.player_state(Name(i));
        const auto it = std::find_if(s.drives.begin(), s.drives.end(), [](const sim::PlayerDrive& d) {
            return d.type == sim::kDataDrive && d.tag == 0x0A;
        });
        EXPECT_NE(it, s.drives.end());
        return *it;
    }
    Bytes ReadData(std::size_t i, std::uint64_t at, std::size_t count) {
        Bytes bytes(count);
        std::ifstream media(bus.media_image(Name(i)), std::ios::binary);
        media.seekg(static_cast<std::streamoff>(DataDrive(i).offset + at));
        media.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
        return bytes;
    }
    void WriteData(std::size_t i, std::uint64_t at, const Bytes& bytes) {
        std::fstream media(bus.media_image(Name(i)), std::ios::binary | std::ios::in | std::ios::out);
        media.seekp(static_cast<std::streamoff>(DataDrive(i).offset + at));
        media.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // The transport on the volume of letter index `target`, open and
    // locked, and the data drive bound through it.
    int OpenVolume(std::size_t target, platform::RawDiskProvider& provider) {
        transport = std::make_unique<CKvScsi_Nt>(updater.get(), drives.get(), &provider);
        transport->SetRetryPause(std::chrono::milliseconds(0));
        if (int err = transport->OpenByDriveLetter(static_cast<int>(target), 1))
            return err;
        if (transport->GetDriveLetter() != 'D' + static_cast<int>(target))
            return -1000;
        if (int err = transport->OpenVolume())
            return err;
        if (int err = transport->LockVolume())
            return err;
        data = std::make_unique<CKvDataDrive>();
        return data->Init(transport.get(), updater.get(), nullptr, 2);
    }
    std::unique_ptr<CKvFormatter> Formatter() {
        auto f = std::make_unique<CKvFormatter>(updater.get(), data.get(), transport.get(), 9, 1);
        f->SetBootSectorPause(std::chrono::milliseconds(0));
        return f;
    }
    bool Untouched(std::size_t i) { return ReadData(i, 0, 65536) == Bytes(65536, static_cast<std::uint8_t>(0xC0 + i)); }

    ScratchFolder cwd;  // the second-drive file is read from here
    hvx::testing::temp_folder dir;
    sim::SimFolder bus{dir.path() / "bus"};
    std::unique_ptr<platform::VirtualDriveView> drives;
    std::unique_ptr<platform::RawDiskProvider> disks;
    std::unique_ptr<CKvScsi_Nt> transport;
    std::unique_ptr<CKvDataDrive> data;
    LogLines log;
    ProgressCalls progress;
};

// Two and three identical players, plugged in every order; every one of
// them formatted by its letter in turn.
TEST(FormatterDiskChoice, FormatWritesThePlayerOfTheOpenedVolume) {
    for (std::size_t count : {2u, 3u}) {
        std::vector<std::size_t> order(count);
        std::iota(order.begin(), order.end(), 0);
        do {
            for (std::size_t target = 0; target < count; ++target) {
                SCOPED_TRACE("players " + std::to_string(count) + ", plugged " + std::to_string(order[0]) +
                             std::to_string(order[1]) + (count > 2 ? std::to_string(order[2]) : "") +
                             ", format of " + std::string(1, static_cast<char>('D' + target)) + ":");
                Players rig;
                ASSERT_NO_FATAL_FAILURE(rig.Make(count, order));
                ASSERT_EQ(rig.OpenVolume(target, *rig.disks), 0);
                ASSERT_EQ(rig.Formatter()->Format(0, "HVXCAM", 6, static_cast<int>(target)), 0);
                for (std::size_t i = 0; i < count; ++i) {
                    const Bytes mbr = rig.ReadData(i, 0, 512);
                    if (i == target) {
                        EXPECT_EQ(mbr[510], 0x55);
                        EXPECT_EQ(mbr[511], 0xAA);
                        EXPECT_EQ(mbr[446], 0x80);  // the partition entry
                    } else {
                        EXPECT_TRUE(rig.Untouched(i)) << "player at " << static_cast<char>('D' + i);
                    }
                }
            }
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

TEST(FormatterDiskChoice, ImageFileGoesToThePlayerOfTheOpenedVolume) {
    const Bytes image = [] {
        Bytes b(3 * 65536 + 700);
        for (std::size_t i = 0; i < b.size(); ++i)
            b[i] = static_cast<std::uint8_t>(i * 13 + 5);
        return b;
    }();
    for (const std::vector<std::size_t>& order : {std::vector<std::size_t>{1, 0}, {2, 0, 1}, {1, 2, 0}}) {
        for (std::size_t target = 0; target < order.size(); ++target) {
            Players rig;
            ASSERT_NO_FATAL_FAILURE(rig.Make(order.size(), order));
            std::ofstream("disk2.img", std::ios::binary)
                .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
            ASSERT_EQ(rig.OpenVolume(target, *rig.disks), 0);
            // The caller opens the second volume and closes it again before
            // the image is written.
            rig.transport->UnlockVolume();
            rig.transport->CloseVolume();
            ASSERT_EQ(rig.Formatter()->WriteImageFile(), 0) << target;
            for (std::size_t i = 0; i < order.size(); ++i) {
                if (i == target) {
                    Bytes expected = image;
                    expected.resize(image.size() + 324, 0);  // the tail padded to a whole sector
                    EXPECT_EQ(rig.ReadData(i, 0, expected.size()), expected) << target;
                } else {
                    EXPECT_TRUE(rig.Untouched(i)) << "player at " << static_cast<char>('D' + i);
                }
            }
        }
    }
}

// Without a way to tell which disk holds the volume, nothing is written
// anywhere and the reason is -55 ("Unable to get drive map information.").
TEST(FormatterDiskChoice, UnknownDiskIsRefused) {
    Players rig;
    ASSERT_NO_FATAL_FAILURE(rig.Make(2, {1, 0}));
    std::ofstream("disk2.img", std::ios::binary) << std::string(4096, 'x');
    NoDiskOfVolume blind(*rig.disks);
    ASSERT_EQ(rig.OpenVolume(0, blind), 0);
    EXPECT_EQ(rig.Formatter()->Format(0, "HVXCAM", 6, 0), -55);
    EXPECT_EQ(rig.Formatter()->WriteImageFile(), -55);
    EXPECT_TRUE(rig.Untouched(0));
    EXPECT_TRUE(rig.Untouched(1));
    EXPECT_TRUE(rig.log.Has("The disk that holds volume D: cannot be found."));
}

}  // namespace
}  // namespace hvx::updater::testing
