/*
 * Turns a ScsiCommand into the kernel's sg_io_hdr_t and the completed header back into a
 * ScsiResult, checked mostly without a device. The tests call pack_header, write the fields a
 * driver would fill in, and pass the header to read_result; failed_call covers the case where the
 * system call itself fails. The header holds bare pointers to the command block, the data and the
 * sense buffer, so these must outlive it and must not be resized in between. The last test runs
 * execute on a real descriptor.
 */
#include "platform/linux/linux_sg_io.h"

#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace hvx::platform {
namespace {

using namespace linux_sg;

TEST(LinuxSgIo, HeaderPointsAtCommandDataAndSense) {
    struct Case {
        const char* what;
        DataDirection direction;
        std::size_t data_bytes;
        int expected_direction;
    };
    // The last row asks for a read but gives no buffer: the direction then drops to SG_DXFER_NONE,
    // with a null pointer and zero length.
    const Case cases[] = {
        {"read", DataDirection::FromDevice, 63, SG_DXFER_FROM_DEV},
        {"write", DataDirection::ToDevice, 63, SG_DXFER_TO_DEV},
        {"no data phase", DataDirection::None, 0, SG_DXFER_NONE},
        {"direction without a buffer", DataDirection::FromDevice, 0, SG_DXFER_NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> data(c.data_bytes);
        ScsiCommand command;
        command.cdb = {0x1A, 0, 0x27, 0, 63, 0};
        command.direction = c.direction;
        command.data = data;
        command.timeout_seconds = 30;
        std::array<std::uint8_t, kSenseRoom> sense{};

        sg_io_hdr_t h = pack_header(command, sense);
        EXPECT_EQ(h.interface_id, 'S');
        EXPECT_EQ(h.dxfer_direction, c.expected_direction);
        EXPECT_EQ(h.cmd_len, 6);
        EXPECT_EQ(h.cmdp, command.cdb.data());
        EXPECT_EQ(h.sbp, sense.data());
        EXPECT_EQ(h.mx_sb_len, kSenseRoom);
        // The command counts in seconds and the header in milliseconds: 30 becomes 30000.
        EXPECT_EQ(h.timeout, 30000u) << "milliseconds";
        EXPECT_EQ(h.dxfer_len, c.expected_direction == SG_DXFER_NONE ? 0u : c.data_bytes);
        EXPECT_EQ(h.dxferp, c.expected_direction == SG_DXFER_NONE ? nullptr : data.data());
        EXPECT_EQ(h.flags, 0u);
    }
}

TEST(LinuxSgIo, HugeTimeoutIsCappedNotWrapped) {
    ScsiCommand command;
    command.cdb = {0x00, 0, 0, 0, 0, 0};
    // UINT_MAX / 100 is 42949672 seconds, or 42949672000 milliseconds, ten times what the 32-bit
    // field holds. A plain multiplication would wrap to some arbitrary shorter timeout.
    command.timeout_seconds = UINT_MAX / 100;
    std::array<std::uint8_t, kSenseRoom> sense{};
    EXPECT_EQ(pack_header(command, sense).timeout, UINT_MAX);
}

// Transport and SCSI status are separate answers: a busy or check condition status still has
// transport Ok, since the device did reply, but good() is false. kDriverSense alone is no
// transport error, and bits above the low four of the driver status do not count. The residual is
// held between 0 and the 63 bytes of the buffer, so -4 becomes 0 and 500 becomes 63.
TEST(LinuxSgIo, CompletedCallMapsHostDriverAndScsiStatus) {
    struct Case {
        const char* what;
        std::uint16_t host, driver;
        std::uint8_t status;
        std::uint8_t sense_written;
        int resid;
        TransportResult transport;
        bool good;
        std::size_t residual;
    };
    const Case cases[] = {
        {"good", kHostOk, kDriverOk, kStatusGood, 0, 0, TransportResult::Ok, true, 0},
        {"short read", kHostOk, kDriverOk, kStatusGood, 0, 27, TransportResult::Ok, true, 27},
        {"check condition with sense", kHostOk, kDriverSense, kStatusCheckCondition, 18, 63, TransportResult::Ok,
         false, 63},
        {"busy", kHostOk, kDriverOk, 0x08, 0, 0, TransportResult::Ok, false, 0},
        {"device unplugged", kHostNoConnect, kDriverOk, 0, 0, 0, TransportResult::NoDevice, false, 0},
        {"bad target", kHostBadTarget, kDriverOk, 0, 0, 0, TransportResult::NoDevice, false, 0},
        {"host timeout", kHostTimeOut, kDriverOk, 0, 0, 0, TransportResult::Timeout, false, 0},
        {"driver timeout", kHostOk, kDriverTimeout, 0, 0, 0, TransportResult::Timeout, false, 0},
        {"bus reset", kHostReset, kDriverOk, 0, 0, 0, TransportResult::IoError, false, 0},
        {"driver error", kHostOk, kDriverError, 0, 0, 0, TransportResult::IoError, false, 0},
        {"old suggestion bits are ignored", kHostOk, 0x10 | kDriverSense, kStatusCheckCondition, 18, 0,
         TransportResult::Ok, false, 0},
        {"negative residual", kHostOk, kDriverOk, kStatusGood, 0, -4, TransportResult::Ok, true, 0},
        {"residual beyond the buffer", kHostOk, kDriverOk, kStatusGood, 0, 500, TransportResult::Ok, true, 63},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::array<std::uint8_t, kSenseRoom> sense{};
        // Gives each sense byte its own value, so that a result starting anywhere but at the first
        // byte of the buffer shows up as something other than 0x70.
        for (std::size_t i = 0; i < sense.size(); ++i)
            sense[i] = std::uint8_t(0x70 + i);
        std::vector<std::uint8_t> data(63);
        ScsiCommand command;
        command.cdb = {0x12, 0, 0, 0, 63, 0};
        command.direction = DataDirection::FromDevice;
        command.data = data;
        sg_io_hdr_t h = pack_header(command, sense);
        // From here on the header is filled in as the kernel would leave it after the call.
        h.host_status = c.host;
        h.driver_status = c.driver;
        h.status = c.status;
        h.sb_len_wr = c.sense_written;
        h.resid = c.resid;

        ScsiResult r = read_result(h);
        EXPECT_EQ(r.transport, c.transport);
        EXPECT_EQ(r.good(), c.good);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.residual, c.residual);
        // An os_error is set exactly when the transport failed; a bad SCSI status alone leaves it
        // zero.
        EXPECT_EQ(r.os_error != 0, c.transport != TransportResult::Ok);
        // The size has to match before front() is read, because front() on an empty sequence is
        // undefined.
        ASSERT_EQ(r.sense.size(), c.sense_written);
        if (c.sense_written) {
            EXPECT_EQ(r.sense.front(), 0x70);
        }
    }
}

TEST(LinuxSgIo, SenseLengthNeverExceedsTheBuffer) {
    // The buffer has 18 bytes and pack_header records that size, so read_result can cut the
    // claimed 96 down to 18 instead of reading past the end.
    std::array<std::uint8_t, 18> sense{};
    ScsiCommand command;
    command.cdb = {0x03, 0, 0, 0, 18, 0};
    sg_io_hdr_t h = pack_header(command, sense);
    h.status = kStatusCheckCondition;
    h.sb_len_wr = 96;  // a driver claiming more than it was given
    EXPECT_EQ(read_result(h).sense.size(), 18u);
}

// The errno is sorted into a transport result but also kept as it was, so a caller can still tell
// EACCES from EIO although both become IoError.
TEST(LinuxSgIo, FailedCallsKeepTheSystemError) {
    struct Case {
        int error;
        TransportResult transport;
    };
    const Case cases[] = {
        {ENOTTY, TransportResult::NotSupported}, {EINVAL, TransportResult::NotSupported},
        {ENODEV, TransportResult::NoDevice},     {ENXIO, TransportResult::NoDevice},
        {ETIMEDOUT, TransportResult::Timeout},   {EACCES, TransportResult::IoError},
        {EPERM, TransportResult::IoError},       {EIO, TransportResult::IoError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        ScsiResult r = failed_call(c.error);
        EXPECT_EQ(r.transport, c.transport);
        EXPECT_EQ(r.os_error, c.error);
        EXPECT_FALSE(r.good());
    }
}

TEST(LinuxSgIo, ExecuteOnSomethingThatIsNotAScsiDevice) {
    testing::temp_folder folder;
    std::ofstream(folder.path() / "plain") << "not a disk";
    // A regular file opens normally but has no SG_IO request, so the ioctl fails with ENOTTY.
    int fd = ::open((folder.path() / "plain").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::vector<std::uint8_t> data(63);
    ScsiCommand command;
    command.cdb = {0x12, 0, 0, 0, 63, 0};
    command.direction = DataDirection::FromDevice;
    command.data = data;
    ScsiResult r = execute(fd, command);
    EXPECT_EQ(r.transport, TransportResult::NotSupported);
    EXPECT_EQ(r.os_error, ENOTTY);

    // The same descriptor gave ENOTTY above. Getting EINVAL now shows that the length of the
    // command block is checked before the ioctl; 17 bytes are refused just as an empty block is.
    command.cdb.clear();
    EXPECT_EQ(execute(fd, command).os_error, EINVAL) << "an empty command block never reaches the kernel";
    command.cdb.assign(17, 0);
    EXPECT_EQ(execute(fd, command).os_error, EINVAL);
    ::close(fd);
}

}  // namespace
}  // namespace hvx::platform
