// The Windows disk layer without a device: the pass-through request block
// and how its answer is read, the MBR layout in the system's form, the USB
// identity from an instance id, and sector I/O through a raw-disk handle on
// a plain file (64-bit offsets, short reads, writes that did not happen).

#include "platform/windows/windows_disk_queries.h"
#include "platform/windows/windows_pass_through.h"
#include "platform/windows/windows_raw_disk.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using namespace hvx::platform;

namespace {

// Checks request blocks, answers and error codes that are filled in by hand, so no driver is
// called for them. It then turns a partition layout into the system's bytes and back, and parses
// instance ids. The sector tests open a sparse 6 GiB temporary file, which a fixture creates
// before each test and deletes after it, and read back both the place written and the places a
// truncated offset would have hit. Case tables keep the expected values beside the input, so a new
// case is one more row.
TEST(WindowsPassThrough, RequestNamesTheCommandDataAndSense) {
    std::vector<std::uint8_t> data(96);
    struct Case {
        DataDirection direction;
        std::size_t data_bytes;
        UCHAR data_in;
        ULONG length;
    } cases[] = {
        {DataDirection::FromDevice, 96, SCSI_IOCTL_DATA_IN, 96},
        {DataDirection::ToDevice, 96, SCSI_IOCTL_DATA_OUT, 96},
        {DataDirection::None, 0, SCSI_IOCTL_DATA_UNSPECIFIED, 0},
        // A direction without a buffer has no data phase at all.
        {DataDirection::FromDevice, 0, SCSI_IOCTL_DATA_UNSPECIFIED, 0},
    };
    // The span points into the same vector even when it is empty, so its pointer is not null in
    // the zero-byte cases. DataBuffer must still be null there, which means the length decides and
    // not the pointer.
    for (const auto& c : cases) {
        ScsiCommand command;
        command.cdb = {0xC0, 0x42, 0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        command.direction = c.direction;
        command.timeout_seconds = 7;
        windows_spt::Request request;
        ASSERT_TRUE(windows_spt::pack_request(command, std::span(data.data(), c.data_bytes), request));
        EXPECT_EQ(request.header.Length, sizeof(SCSI_PASS_THROUGH_DIRECT));
        EXPECT_EQ(request.header.CdbLength, 12);
        EXPECT_EQ(request.header.DataIn, c.data_in);
        EXPECT_EQ(request.header.DataTransferLength, c.length);
        EXPECT_EQ(request.header.DataBuffer, c.length ? data.data() : nullptr);
        EXPECT_EQ(request.header.TimeOutValue, 7u);
        EXPECT_EQ(request.header.SenseInfoLength, windows_spt::kSenseRoom);
        // The sense buffer lies inside the block the driver gets, after the header.
        EXPECT_EQ(request.header.SenseInfoOffset, offsetof(windows_spt::Request, sense));
        // The offset counts from the start of the header. A value below the header's size would
        // let the driver write sense bytes over the header fields.
        EXPECT_GE(request.header.SenseInfoOffset, sizeof(SCSI_PASS_THROUGH_DIRECT));
        EXPECT_EQ(request.header.Cdb[0], 0xC0);
        EXPECT_EQ(request.header.Cdb[2], 0x09);
        // The command is 12 bytes long and the header's Cdb array holds 16, so index 12 is the
        // first unused byte and must be zero.
        EXPECT_EQ(request.header.Cdb[12], 0);
    }
    ScsiCommand bad;
    windows_spt::Request request;
    EXPECT_FALSE(windows_spt::pack_request(bad, {}, request));  // no CDB
    // 17 bytes is one more than Cdb can hold. The command must be refused, since cutting it to 16
    // would send a different one.
    bad.cdb.assign(17, 0);
    EXPECT_FALSE(windows_spt::pack_request(bad, {}, request));
}

TEST(WindowsPassThrough, AnswerKeepsStatusSenseAndResidualApart) {
    // Builds the block as a driver would leave it after the call. std::copy checks no bounds, so a
    // case's sense bytes must fit the block's sense array; the longest here is 32.
    auto answer = [](UCHAR status, UCHAR sense_length, std::vector<UCHAR> sense, ULONG moved) {
        windows_spt::Request r{};
        r.header.ScsiStatus = status;
        r.header.SenseInfoLength = sense_length;
        r.header.DataTransferLength = moved;
        std::copy(sense.begin(), sense.end(), r.sense);
        return r;
    };
    // Fixed-format sense with 10 additional bytes: 18 bytes in all.
    std::vector<UCHAR> fixed(18, 0);
    // Byte 7 counts the bytes that follow the first eight, so 8 + 10 = 18. Bytes 2, 12 and 13 get
    // distinct values so that the loop below can tell they arrived at their own places.
    fixed[0] = 0x70;
    fixed[2] = 0x09;
    fixed[7] = 10;
    fixed[12] = 0x12;
    fixed[13] = 0x34;
    struct Case {
        const char* what;
        windows_spt::Request request;
        std::size_t requested;
        std::uint8_t status;
        std::size_t sense_bytes;
        std::size_t residual;
    } cases[] = {
        {"good, all moved", answer(0, 0, {}, 96), 96, 0, 0, 0},
        {"good, short", answer(0, 0, {}, 40), 96, 0, 0, 56},
        {"check condition, driver says 18", answer(2, 18, fixed, 0), 96, 2, 18, 96},
        // Drivers that leave the requested size: the sense data's own length counts.
        {"check condition, driver left 32", answer(2, 32, fixed, 0), 96, 2, 18, 96},
        {"check condition, no sense", answer(2, 0, {}, 0), 0, 2, 0, 0},
        {"check condition, not sense data", answer(2, 32, std::vector<UCHAR>(32, 0), 0), 0, 2, 0, 0},
        {"good with stale sense bytes", answer(0, 32, fixed, 8), 8, 0, 0, 0},
        {"driver claims more than asked", answer(0, 0, {}, 200), 96, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // The residual is the requested size less the bytes moved: 96 - 40 = 56. With 200 reported
        // for 96 asked, the unsigned subtraction would wrap to a huge number, so the expected
        // residual is 0. Sense bytes count only with a check condition, and 32 zero bytes are not
        // accepted as sense.
        ScsiResult r = windows_spt::read_result(c.request, c.requested);
        // Transport stays Ok even for a check condition: the call itself went through, and the
        // device's complaint is carried by status and sense.
        EXPECT_EQ(r.transport, TransportResult::Ok) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.sense.size(), c.sense_bytes) << c.what;
        EXPECT_EQ(r.residual, c.residual) << c.what;
        if (c.sense_bytes == 18) {
            EXPECT_EQ(r.sense[2], 0x09) << c.what;
            EXPECT_EQ(r.sense[12], 0x12) << c.what;
            EXPECT_EQ(r.sense[13], 0x34) << c.what;
        }
    }
}

TEST(WindowsPassThrough, FailedCallsSayWhatFailed) {
    // Each system error maps to two values, a coarse transport result and an errno. They are
    // independent: a disconnected device and a missing file are both NoDevice, yet give ENODEV and
    // ENOENT.
    struct Case {
        unsigned long error;
        TransportResult transport;
        int os_error;
    } cases[] = {
        {ERROR_INVALID_FUNCTION, TransportResult::NotSupported, ENOTSUP},
        {ERROR_NOT_SUPPORTED, TransportResult::NotSupported, ENOTSUP},
        {ERROR_SEM_TIMEOUT, TransportResult::Timeout, ETIMEDOUT},
        {ERROR_DEVICE_NOT_CONNECTED, TransportResult::NoDevice, ENODEV},
        {ERROR_FILE_NOT_FOUND, TransportResult::NoDevice, ENOENT},
        {ERROR_ACCESS_DENIED, TransportResult::IoError, EACCES},
        {ERROR_CRC, TransportResult::IoError, EIO},
    };
    for (const auto& c : cases) {
        ScsiResult r = windows_spt::failed_call(c.error);
        EXPECT_EQ(r.transport, c.transport) << c.error;
        EXPECT_EQ(r.os_error, c.os_error) << c.error;
        EXPECT_FALSE(r.good()) << c.error;
    }
}

TEST(WindowsDriveLayout, MbrSlotsSurviveTheSystemForm) {
    PartitionLayout layout;
    layout.signature = 0xA1B2C3D4;
    // A data partition after 63 hidden sectors, as the formatter lays it out.
    layout.partitions[0] = {63 * 512, 1000000ull * 512, 63, 1, 6, false, true};
    // Start (4 GiB) and length (6 GiB) both need more than 32 bits, so a conversion through a
    // 32-bit field would show. The sector count agrees with the start: 8388608 * 512 =
    // 0x100000000.
    layout.partitions[1] = {0x100000000ull, 0x180000000ull, 8388608, 2, 0x0C, true, true};
    std::vector<std::uint8_t> bytes = windows::layout_to_system(layout);
    auto back = windows::layout_from_system(bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, layout);

    const auto* top = reinterpret_cast<const DRIVE_LAYOUT_INFORMATION_EX*>(bytes.data());
    EXPECT_EQ(top->PartitionStyle, DWORD(PARTITION_STYLE_MBR));
    // An MBR has four primary slots, and all four are passed on although only two are filled here.
    EXPECT_EQ(top->PartitionCount, 4u);
    // The system declares PartitionEntry with a single element, so the third entry is reached by
    // offset, and memcpy avoids relying on the alignment of the bytes.
    PARTITION_INFORMATION_EX third{};
    std::memcpy(&third, bytes.data() + offsetof(DRIVE_LAYOUT_INFORMATION_EX, PartitionEntry) + 2 * sizeof third,
                sizeof third);
    // Unused slots are rewritten too, so no stale entry survives.
    EXPECT_EQ(third.RewritePartition, TRUE);
    // Type 0 is how an MBR marks an entry as unused.
    EXPECT_EQ(third.Mbr.PartitionType, 0);

    // Cut short, or another partition style: no layout rather than a guessed one.
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + 60);
    // 60 bytes end inside the first entry while the count in the head still says 4, so the reader
    // has to check the count against the bytes it was given.
    EXPECT_FALSE(windows::layout_from_system(cut).has_value());
    // Only the style changes and the length stays valid, so the refusal can come from nothing but
    // the style.
    std::vector<std::uint8_t> gpt = bytes;
    reinterpret_cast<DRIVE_LAYOUT_INFORMATION_EX*>(gpt.data())->PartitionStyle = PARTITION_STYLE_GPT;
    EXPECT_FALSE(windows::layout_from_system(gpt).has_value());
}

TEST(WindowsUsbIdentity, FromInstanceIds) {
    // The prefix must be exactly the USB enumerator, in either case, followed by four hex digits
    // for each id. More parts such as MI_00 may follow, and the serial part may be absent. PID_64
    // is too short, PID_640012 too long, and 2A7G is not hex. A HID id is refused even though it
    // carries both numbers.
    struct Case {
        const char* id;
        bool found;
        std::uint16_t vendor, product;
    } cases[] = {
        {"USB\\VID_2A7B&PID_6400\\0123456789", true, 0x2A7B, 0x6400},
        {"usb\\vid_2a7b&pid_64a0\\5&1b2c", true, 0x2A7B, 0x64A0},
        {"USB\\VID_0781&PID_5567&MI_00\\6&2d3e", true, 0x0781, 0x5567},
        {"USB\\VID_0781&PID_5567", true, 0x0781, 0x5567},
        {"USBSTOR\\DISK&VEN_HVX&PROD_DVR&REV_0100\\7&1&0", false, 0, 0},
        {"HID\\VID_2A7B&PID_6400\\7&1", false, 0, 0},
        {"USB\\VID_2A7B&PID_64\\1", false, 0, 0},
        {"USB\\VID_2A7G&PID_6400\\1", false, 0, 0},
        {"USB\\VID_2A7B&PID_640012\\1", false, 0, 0},
        {"USB\\ROOT_HUB30\\4&1", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const auto& c : cases) {
        auto identity = windows::usb_identity_from_instance_id(c.id);
        // This has to be an ASSERT, because the lines below dereference the identity when one is
        // expected.
        ASSERT_EQ(identity.has_value(), c.found) << c.id;
        if (c.found) {
            EXPECT_EQ(identity->vendor_id, c.vendor) << c.id;
            EXPECT_EQ(identity->product_id, c.product) << c.id;
        }
    }
}

// Gives each test a zero-filled file to open as a raw disk. The process id in the name keeps
// parallel runs apart; tests within one process reuse the name, so each file is deleted before the
// next is made.
class RawDiskOnFile : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t folder[MAX_PATH];
        ::GetTempPathW(MAX_PATH, folder);
        // GetTempPathW returns the folder with its trailing backslash, so the file name follows
        // directly.
        path = std::wstring(folder) + L"hvx-raw-disk-" + std::to_wstring(::GetCurrentProcessId()) + L".img";
        // Share mode 0 keeps others out while this handle is open, so it must be closed before a
        // test opens the path.
        HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        // Sparse storage keeps the 6 GiB from taking real disk space. The result is ignored
        // because the file works without it, only larger on disk.
        DWORD returned = 0;
        ::DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
        LARGE_INTEGER size;
        size.QuadPart = kSize;
        // SetEndOfFile sets the size at the current file pointer, so the pointer has to move
        // first.
        ASSERT_TRUE(::SetFilePointerEx(file, size, nullptr, FILE_BEGIN));
        ASSERT_TRUE(::SetEndOfFile(file));
        ::CloseHandle(file);
    }
    void TearDown() override { ::DeleteFileW(path.c_str()); }
    static constexpr std::uint64_t kSize = 6ull << 30;  // past every 32-bit offset
    std::wstring path;
};

TEST_F(RawDiskOnFile, SectorsAt64BitOffsetsAndShortReadsAreErrors) {
    // Starts at -1 so that the check for 0 proves a successful open writes the value.
    int error = -1;
    auto disk = windows::open_raw_disk(path, windows::RawDiskKind::Volume, std::nullopt, error);
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(error, 0);
    // A chunk larger than the I/O buffer, far beyond 4 GiB and at its edge.
    std::vector<std::uint8_t> pattern((1 << 20) + 4096);
    // 131 is odd, so every run of 256 bytes holds each byte value once. No sector of the pattern
    // is all zero, and none can pass for an untouched part of the file.
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = std::uint8_t(i * 131 + 7);
    // The first write puts one sector below 4 GiB and the remaining 1052160 bytes above it, so it
    // crosses the 32-bit edge within a single call.
    for (std::uint64_t offset : {(4ull << 30) - 512, 5ull << 30}) {
        ASSERT_EQ(disk->write(offset, pattern), 0) << offset;
        std::vector<std::uint8_t> back(pattern.size());
        ASSERT_EQ(disk->read(offset, back), 0) << offset;
        EXPECT_EQ(back, pattern) << offset;
    }
    // Nothing landed where offsets cut to 32 bits would have put it: 5 GiB
    // at 1 GiB, the part of the edge write past 4 GiB at the very start.
    for (std::uint64_t offset : {1ull << 30, 0ull, (4ull << 30) - 1024}) {
        std::vector<std::uint8_t> low(512);
        ASSERT_EQ(disk->read(offset, low), 0) << offset;
        EXPECT_EQ(low, std::vector<std::uint8_t>(512, 0)) << offset;
    }
    // Reading across the end gives an error, never part of the data.
    std::vector<std::uint8_t> tail(1024, 0xAA);
    // Only 512 of the 1024 bytes exist. ReadFile reports such a read as a success with a smaller
    // count, so the count has to be turned into an error.
    EXPECT_NE(disk->read(kSize - 512, tail), 0);
}

TEST_F(RawDiskOnFile, VolumeOperationsOnSomethingElseFailInsteadOfPretending) {
    int error = 0;
    // The open succeeds on a plain file even with the Volume kind; the refusals come from the
    // calls that follow.
    auto disk = windows::open_raw_disk(path, windows::RawDiskKind::Volume, std::nullopt, error);
    ASSERT_NE(disk, nullptr);
    DiskGeometry geometry;
    EXPECT_NE(disk->geometry(geometry), 0);
    PartitionLayout layout;
    EXPECT_NE(disk->get_layout(layout), 0);
    EXPECT_NE(disk->set_layout(layout), 0);
    EXPECT_FALSE(disk->usb_identity().has_value());
    ScsiCommand inquiry;
    // The fifth byte is the allocation length, 36, and matches the buffer below.
    inquiry.cdb = {0x12, 0, 0, 0, 36, 0};
    std::vector<std::uint8_t> data(36);
    inquiry.data = data;
    inquiry.direction = DataDirection::FromDevice;
    EXPECT_FALSE(disk->pass_through(inquiry).good());

    int missing_error = 0;
    EXPECT_EQ(windows::open_raw_disk(path + L".missing", windows::RawDiskKind::Volume, std::nullopt, missing_error),
              nullptr);
    // A failed open reports its reason only through this argument, since the returned pointer is
    // just null.
    EXPECT_EQ(missing_error, ENOENT);
}

// The letter is raised to upper case and no backslash follows the colon, because with one the path
// would name the root folder instead of the volume. Anything but a letter gives an empty path.
TEST(WindowsDrivePaths, LettersAndNumbers) {
    EXPECT_EQ(windows::volume_device_path('e'), L"\\\\.\\E:");
    EXPECT_EQ(windows::volume_device_path('Z'), L"\\\\.\\Z:");
    EXPECT_EQ(windows::volume_device_path('1'), L"");
    EXPECT_EQ(windows::volume_device_path('\\'), L"");
    EXPECT_EQ(windows::physical_drive_path(3), L"\\\\.\\PhysicalDrive3");
}

}  // namespace
