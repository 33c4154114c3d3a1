// CKvRecoveryDev and CKvHidDevice over a fake boot-device bus: which device
// is opened, which image is loaded, the bytes of every write, the time limit
// of each, and the result codes of the failures.

#include "updater/device/kv_hid_device.h"
#include "updater/device/kv_recovery_dev.h"
#include "updater/device/tests/boot_fakes.h"
#include "updater/device/tests/updater_rig.h"

#include <gtest/gtest.h>

namespace hvx::updater {
namespace {

using testing::FakeBootDevices;
using platform::WriteStatus;

// SetUp hands this table to the updater. It names firmware.sb, while the bytes that the boot
// downloads send are those of updater.sb, which Image() writes.
const std::vector<std::string> kTable = {",Data,0,0x0A,0", "firmware.sb,Firmware,1,0x50,0"};

class BootDownload : public ::testing::Test {
protected:
    void SetUp() override { rig.MakeUpdater(kTable, log, progress); }
    // Has to run before a device's Open(), which already refuses a missing image. The copy kept in
    // `image` is what the written packets are compared with.
    void Image(std::size_t size) { testing::WriteFile("updater.sb", image = testing::UpdaterImageBytes(size)); }
    // The options hold a pointer to the fixture's bus, so a test steers a device by changing `bus`
    // before Open().
    KvBootOptions Options(int osClass = 9) { return {&bus, osClass}; }
    // The image bytes at [offset, offset + length), 0xFF past its end.
    std::vector<std::uint8_t> Span(std::size_t offset, std::size_t length) {
        // Starting from 0xFF makes whatever lies past the image's end compare as padding. For a
        // 3000-byte image, Span(2048, 1024) is 952 image bytes and then 72 bytes of 0xFF.
        std::vector<std::uint8_t> out(length, 0xFF);
        for (std::size_t i = 0; i < length && offset + i < image.size(); ++i)
            out[i] = image[offset + i];
        return out;
    }

    // Declared before the rig, so the folder is made first and destroyed after everything below
    // it.
    testing::ScratchFolder cwd;
    testing::UpdaterRig rig;
    testing::LogLines log;
    testing::ProgressCalls progress;
    FakeBootDevices bus;
    std::vector<std::uint8_t> image;
};

TEST_F(BootDownload, RecoveryPacketsAreTheImageInFourKilobyteSlices) {
    // Two full packets, two full packets and one of a single byte, and one short packet alone.
    for (std::size_t size : {8192u, 8193u, 100u}) {
        Image(size);
        // The bus outlives each device, so packets of the previous size would otherwise end up in
        // `joined`.
        bus.writes = {};
        CKvRecoveryDev dev(rig.updater.get(), Options());
        ASSERT_EQ(dev.Open(), 0) << size;
        EXPECT_EQ(dev.DevicePath(), "usb:001:007");
        ASSERT_EQ(dev.Download(), 0);
        std::vector<std::uint8_t> joined;
        for (const auto& p : bus.writes.packets) {
            EXPECT_LE(p.size(), 4096u);
            joined.insert(joined.end(), p.begin(), p.end());
        }
        EXPECT_EQ(joined, image) << size;
        // Rounds up: 8193 + 4095 is 12288, which gives 3 packets, while 8192 + 4095 still gives 2.
        EXPECT_EQ(bus.writes.packets.size(), (size + 4095) / 4096);
        // The last packet is as short as the rest of the image; unlike the HID reports it isn't
        // padded.
        EXPECT_EQ(bus.writes.packets.back().size(), size % 4096 ? size % 4096 : 4096u);
        for (long long t : bus.writes.timeouts)
            EXPECT_EQ(t, 1000);
    }
}

TEST_F(BootDownload, RecoveryDeviceBySystemClass) {
    Image(5000);
    // Class 3 knows only the numbered names; the fourth one opens.
    CKvRecoveryDev numbered(rig.updater.get(), Options(3));
    // The fake refuses numbers 0, 1 and 2 with system error 2, so each refusal has to lead on to
    // the next number.
    ASSERT_EQ(numbered.Open(), 0);
    EXPECT_EQ(numbered.DevicePath(), "\\\\.\\QrNx3RecDevice3");
    EXPECT_EQ(bus.opened.size(), 4u);
    bus.opened.clear();
    // Class 9 only through the class enumeration.
    bus.numbered = 0;
    // This empties the enumeration. The fake records a path before it refuses it, so the empty
    // list below shows that no numbered name was even tried.
    bus.recoveryPresent = false;
    CKvRecoveryDev byClass(rig.updater.get(), Options(9));
    EXPECT_EQ(byClass.Open(), -14);
    EXPECT_TRUE(bus.opened.empty());
}

TEST_F(BootDownload, HidReportsOfTheExamples) {
    struct Case {
        std::size_t image;
        std::size_t length;
        std::size_t dataReports;
    };
    // The report length counts the id byte, so 65 carries 64 image bytes and 1025 carries 1024.
    // 128 and 1024 fill their last report exactly, while 129 and 3000 need one that is partly
    // filled.
    for (const Case& c : {Case{128, 65, 2}, Case{129, 65, 3}, Case{3000, 1025, 3}, Case{1024, 1025, 1}}) {
        Image(std::max<std::size_t>(c.image, 64));
        image.resize(c.image);
        testing::WriteFile("updater.sb", image);
        bus.writes = {};
        bus.reportLength = c.length;
        // The first interface has other ids and must be passed over. The second matches although
        // its vendor part is in upper case.
        bus.hids = {{"/dev/hidraw0", "hid#vid_1234&pid_0001"}, {"/dev/hidraw4", "HID#VID_2A7B&pid_6400"}};
        CKvHidDevice dev(rig.updater.get(), Options());
        ASSERT_EQ(dev.Open(), 0) << c.image;
        EXPECT_EQ(dev.DevicePath(), "/dev/hidraw4");
        EXPECT_EQ(dev.OutputReportLength(), c.length);
        ASSERT_EQ(dev.Download(), 0);
        ASSERT_EQ(bus.writes.packets.size(), 1 + c.dataReports) << c.image;
        const auto& command = bus.writes.packets[0];
        EXPECT_EQ(command[0], 1);
        // The image length is sent low byte first: 3000 is 0x0BB8, so byte 9 is 0xB8 and byte 10
        // is 0x0B.
        EXPECT_EQ(command[9] | command[10] << 8, int(c.image & 0xFFFF));
        for (std::size_t k = 0; k < c.dataReports; ++k) {
            const auto& r = bus.writes.packets[1 + k];
            ASSERT_EQ(r.size(), c.length);
            EXPECT_EQ(r[0], 2);
            // Byte 0 is the report id, so the image bytes are compared from byte 1 on.
            EXPECT_EQ(std::vector<std::uint8_t>(r.begin() + 1, r.end()), Span((c.length - 1) * k, c.length - 1))
                << c.image << " report " << k;
        }
        for (long long t : bus.writes.timeouts)
            EXPECT_EQ(t, 5000);
    }
    // 129 bytes in 65-byte reports: the third holds one image byte, then 63 bytes of 0xFF.
}

TEST_F(BootDownload, HidDeviceRefusals) {
    Image(4096);
    // No matching interface: -70, nothing opened.
    bus.hids = {{"/dev/hidraw0", "hid#vid_2a7b&Pid_6400"}};
    // The ids are right, but the mixed case of "Pid_" is enough for no match.
    CKvHidDevice none(rig.updater.get(), Options());
    EXPECT_EQ(none.Open(), -70);
    EXPECT_TRUE(bus.opened.empty());
    // A match that cannot be opened: -14 with the system error.
    bus.hids = {{"/dev/hidraw1", "hid#vid_2a7b&pid_6480"}};
    bus.hidOpenFails = true;
    CKvHidDevice locked(rig.updater.get(), Options());
    EXPECT_EQ(locked.Open(), -14);
    EXPECT_EQ(locked.GetLastOsError(), 13);
    // An output report too short for the command block: refused before any write.
    bus.hidOpenFails = false;
    bus.reportLength = 31;
    CKvHidDevice shortReports(rig.updater.get(), Options());
    // The fake does open the port here, so -14 comes from the length found in the descriptor and
    // not from a failed open.
    EXPECT_EQ(shortReports.Open(), -14);
    EXPECT_EQ(shortReports.Download(), -11);
    EXPECT_TRUE(bus.writes.packets.empty());
    bus.reportLength = 32;
    CKvHidDevice smallest(rig.updater.get(), Options());
    EXPECT_EQ(smallest.Open(), 0);
}

TEST_F(BootDownload, ImagesThatCannotBeDownloaded) {
    // A matching interface is present, so the -11 results below can only come from the image.
    bus.hids = {{"/dev/hidraw4", "hid#vid_2a7b&pid_6470"}};
    // No file at all, a text file, an empty file: -11 and nothing written.
    for (const char* content : {(const char*)nullptr, "Product Version: 1.2.3\n", ""}) {
        std::filesystem::remove("updater.sb");
        if (content)
            std::ofstream("updater.sb") << content;
        CKvRecoveryDev rec(rig.updater.get(), Options());
        EXPECT_EQ(rec.Open(), -11);
        EXPECT_EQ(rec.Download(), -11);
        CKvHidDevice hid(rig.updater.get(), Options());
        EXPECT_EQ(hid.Open(), -11);
        EXPECT_EQ(hid.Download(), -11);
        EXPECT_TRUE(bus.writes.packets.empty());
    }
}

TEST_F(BootDownload, FailedWritesStopTheDownload) {
    Image(20000);
    bus.hids = {{"/dev/hidraw4", "hid#vid_2a7b&pid_6400"}};
    struct Case {
        WriteStatus failure;
        int code;
    };
    for (const Case& c : {Case{WriteStatus::Failed, -13}, Case{WriteStatus::Short, -13}, Case{WriteStatus::TimedOut, -16}}) {
        bus.writes = {};
        // The index counts from 0, so the third of the five packets that 20000 bytes need is the
        // one that fails.
        bus.writes.failFrom = 2;
        bus.writes.failure = c.failure;
        CKvRecoveryDev rec(rig.updater.get(), Options());
        ASSERT_EQ(rec.Open(), 0);
        EXPECT_EQ(rec.Download(), c.code);
        // The fake notes the time limit of failed writes too, but keeps only the packets that went
        // through.
        EXPECT_EQ(bus.writes.timeouts.size(), 3u);  // nothing after the failed write
        // The fake numbers writes by the size of `timeouts`, so the count has to start again for
        // the HID device.
        bus.writes = {};
        bus.writes.failFrom = 0;  // the command report itself
        bus.writes.failure = c.failure;
        CKvHidDevice hid(rig.updater.get(), Options());
        ASSERT_EQ(hid.Open(), 0);
        EXPECT_EQ(hid.Download(), c.code);
        EXPECT_EQ(bus.writes.timeouts.size(), 1u);
    }
}

}  // namespace
}  // namespace hvx::updater
