// Device answers the drives must not trust: sector reads that come back
// short, sector sizes no player has, and drives the allocation table does
// not list. Each is an error, and nothing is sent or kept for it.

#include "updater/device/kv_data_drive.h"
#include "updater/device/kv_hidden_data_drive.h"
#include "updater/device/kv_system_drive.h"
#include "updater/device/tests/drive_player_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace hvx::updater::testing {
namespace {

constexpr std::uint64_t KiB = 1024;

// A firmware file of `size` bytes with a binary header, so that it loads.
std::vector<std::uint8_t> Firmware(std::size_t size) {
    std::vector<std::uint8_t> bytes = Pattern(size);
    std::memcpy(bytes.data() + 0x14, "RSRC", 4);
    return bytes;
}

class DeviceAnswers : public ::testing::Test, public PlayerRigBase {
public:
    // Drive 0: system 0x50; 1: data 0x0A (1 MiB, 16 chunks); 2: hidden
    // Janus 0x0B; 3: hidden settings 0x0C. Drives are bound to these
    // numbers unless `bound` is false.
    void Make(std::map<std::string, std::string> playerFaults, bool bound = true) {
        faults = std::move(playerFaults);
        MakeRig({{1, 0x50, 512 * KiB}, {0, 0x0A, 1024 * KiB}, {2, 0x0B, 1000 * 512}, {2, 0x0C, 64 * KiB}}, 512,
                {",Data,0,0x0A,0", "fw.sb,Firmware,1,0x50,0", ",Janus Drive,2,0x0B,0", ",Settings,2,0x0C,0"});
        WriteFile("fw.sb", Firmware(3000));
        KvAllocationEntry entries[] = {Entry(0), Entry(1), Entry(2), Entry(3)};
        auto entry = [&](std::uint8_t n) { return bound ? &entries[n] : nullptr; };
        data.SetIndex(0);
        data.SetTag(0x0A);
        ASSERT_EQ(data.Init(transport.get(), updater.get(), entry(1), 2), 0);
        system.SetIndex(1);
        system.SetTag(0x50);
        ASSERT_EQ(system.Init(transport.get(), updater.get(), entry(0), 2), 0);
        janus.SetIndex(2);
        janus.SetTag(0x0B);
        ASSERT_EQ(janus.Init(transport.get(), updater.get(), entry(2), 2), 0);
        settings.SetIndex(3);
        settings.SetTag(0x0C);
        ASSERT_EQ(settings.Init(transport.get(), updater.get(), entry(3), 2), 0);
    }

    CKvDataDrive data;
    CKvSystemDrive system;
    CKvHiddenDataDrive janus;
    CKvHiddenDataDrive settings;
};

struct Step {
    const char* name;
    std::function<int(DeviceAnswers&)> run;
};

int ReadSectorsOf(CKvDrive& d, std::uint64_t first, std::uint32_t count) {
    std::uint32_t size = 0;
    if (int err = d.ReadSectorSize(size))
        return err;
    CKvByteArray out(std::size_t{count} * size);
    out.Fill(0xAA);
    return d.ReadSectors(first, count, out);
}

int ReadWholeDrive(CKvDrive& d, std::size_t bytes) {
    CKvByteArray out(bytes);
    return d.ReadAll(out);
}

// A READ answer shorter than asked is an error wherever it comes in: the
// missing sectors must not pass for zeros or for the previous chunk.
TEST_F(DeviceAnswers, ShortSectorReadsAreErrors) {
    const Step steps[] = {
        {"read_sectors", [](DeviceAnswers& r) { return ReadSectorsOf(r.data, 0, 8); }},
        {"read_one_sector", [](DeviceAnswers& r) { return ReadSectorsOf(r.data, 3, 1); }},
        {"read_whole_data_drive", [](DeviceAnswers& r) { return ReadWholeDrive(r.data, 1024 * KiB); }},
        {"read_whole_settings_drive", [](DeviceAnswers& r) { return ReadWholeDrive(r.settings, 64 * KiB); }},
        {"verify_image",
         [](DeviceAnswers& r) {
             if (int err = r.system.WriteContent(nullptr))
                 return err;
             return r.system.VerifyImage();
         }},
    };
    for (const Step& step : steps) {
        // The same steps pass against a player that answers in full.
        ASSERT_NO_FATAL_FAILURE(Make({}));
        EXPECT_EQ(step.run(*this), 0) << step.name;
        ASSERT_EQ(DestroyPlayer(), "");

        ASSERT_NO_FATAL_FAILURE(Make({{sim::kFaultShortRead, "yes"}}));
        EXPECT_EQ(step.run(*this), -3) << step.name;
        ASSERT_EQ(DestroyPlayer(), "");
    }
}

// Only sector sizes from 512 bytes to 32 KiB, powers of two, are taken; any
// other answer fails the step before a buffer is sized from it.
TEST_F(DeviceAnswers, SectorSizesNoPlayerHasAreRefused) {
    const char* sizes[] = {"0x78000000", "0", "256", "520", "65536", "0xFFFFFFFF"};
    const Step steps[] = {
        {"read_sector_size",
         [](DeviceAnswers& r) {
             std::uint32_t size = 7;
             int err = r.data.ReadSectorSize(size);
             return err ? (size == 7 && r.data.SectorSize() == 0 ? err : -1000) : 0;
         }},
        {"write_image", [](DeviceAnswers& r) { return r.system.WriteContent(nullptr); }},
        {"write_janus_header", [](DeviceAnswers& r) { return r.janus.WriteContent(nullptr); }},
        {"read_whole_drive", [](DeviceAnswers& r) { return ReadWholeDrive(r.settings, 64 * KiB); }},
        {"write_whole_drive",
         [](DeviceAnswers& r) {
             CKvByteArray in(4096);
             return r.settings.WriteAll(in);
         }},
    };
    for (const char* size : sizes)
        for (const Step& step : steps) {
            ASSERT_NO_FATAL_FAILURE(Make({{sim::kFaultSectorSize, size}}));
            EXPECT_EQ(step.run(*this), -33) << step.name << " with " << size;
            // No sector was read or written.
            EXPECT_EQ(std::count(transport->commands.begin(), transport->commands.end(), "c0 13"), 0);
            EXPECT_EQ(std::count(transport->commands.begin(), transport->commands.end(), "c1 23"), 0);
            ASSERT_EQ(DestroyPlayer(), "");
        }
    ASSERT_NO_FATAL_FAILURE(Make({{sim::kFaultSectorSize, "0x78000000"}}));
    std::uint32_t size = 0;
    data.ReadSectorSize(size);
    EXPECT_EQ(log.lines.back(),
              "   FAIL: Logical Drive 1 reports sectors of 2013265920 bytes; a player's sectors are 512 to 32768 "
              "bytes, a power of two.");
}

// A configured drive the player's allocation table does not list stays at
// drive number 255: every step on it fails with -30 and sends nothing.
TEST_F(DeviceAnswers, DrivesOutsideTheTableSendNothing) {
    const Step steps[] = {
        {"erase", [](DeviceAnswers& r) { return r.system.Erase(); }},
        {"sector_size",
         [](DeviceAnswers& r) {
             std::uint32_t size = 0;
             return r.data.ReadSectorSize(size);
         }},
        {"sector_count",
         [](DeviceAnswers& r) {
             std::uint64_t count = 0;
             return r.data.ReadSectorCount(count);
         }},
        {"read_sectors",
         [](DeviceAnswers& r) {
             CKvByteArray out(512);
             return r.data.ReadSectors(0, 1, out);
         }},
        {"write_sectors",
         [](DeviceAnswers& r) {
             std::vector<std::uint8_t> bytes(512, 1);
             return r.data.WriteSectors(0, 1, bytes);
         }},
        {"write_image", [](DeviceAnswers& r) { return r.system.WriteContent(nullptr); }},
        {"read_version",
         [](DeviceAnswers& r) {
             CKvVersionInfo version;
             return r.system.ReadProductVersion(version);
         }},
        {"write_version",
         [](DeviceAnswers& r) {
             CKvVersionInfo version;
             return r.system.WriteComponentVersion(version);
         }},
        {"write_janus_header", [](DeviceAnswers& r) { return r.janus.WriteContent(nullptr); }},
        {"read_whole_drive", [](DeviceAnswers& r) { return ReadWholeDrive(r.settings, 64 * KiB); }},
        {"write_whole_drive",
         [](DeviceAnswers& r) {
             CKvByteArray in(512);
             return r.settings.WriteAll(in);
         }},
    };
    for (const Step& step : steps) {
        ASSERT_NO_FATAL_FAILURE(Make({}, false));
        EXPECT_EQ(step.run(*this), -30) << step.name;
        EXPECT_TRUE(transport->commands.empty()) << step.name << ": " << transport->commands.front();
        EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                                [](const std::string& l) { return l.find("255") != std::string::npos; }),
                  0)
            << step.name;
        ASSERT_EQ(DestroyPlayer(), "");
    }
}

}  // namespace
}  // namespace hvx::updater::testing
